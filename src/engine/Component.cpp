/*
 * Forwards a component's requests to its object, the object's scene and that scene's scheduler,
 * with the component itself passed as the owner of delayed calls and routines. Apart from
 * isActiveAndEnabled(), these methods need a component already attached to an object.
 */
#include "engine/Component.hpp"

#include "engine/Object.hpp"
#include "engine/Scene.hpp"

namespace engine {

Transform& Component::transform() const { return object_->transform; }
Scene& Component::scene() const { return object_->scene(); }
const Time& Component::time() const { return object_->scene().time(); }

// object_ is tested before use, so an unattached component simply counts as inactive.
bool Component::isActiveAndEnabled() const { return enabled && !destroyed_ && object_ && object_->activeInHierarchy(); }

void Component::invokeFn(std::function<void()> fn, float seconds) {
    if (destroyed_) return;
    scene().scheduler().invoke(this, std::move(fn), seconds);
}

RoutineId Component::startRoutine(Routine routine, const std::string& tag) {
    if (destroyed_) return 0;
    return scene().scheduler().start(this, std::move(routine), tag);
}

void Component::stopRoutine(RoutineId id) { scene().scheduler().stop(id); }
void Component::cancelTag(const std::string& tag) { scene().scheduler().cancelTag(tag); }
bool Component::isRoutineRunning(RoutineId id) const { return scene().scheduler().isRunning(id); }

} // namespace engine
