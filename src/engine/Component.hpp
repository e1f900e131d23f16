#pragma once
// Base of everything that lives on an object and takes part in the frame.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/Concepts.hpp"
#include "engine/Routine.hpp"

namespace engine {

class Object;
class Scene;
class Transform;
struct Time;

class Component {
public:
    Component() = default;
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    // Called once when the component is added to its object.
    virtual void awake() {}
    // Called once before the first update, in the first frame its object is active.
    virtual void start() {}
    // Called each frame while the component is enabled and its object active in the hierarchy.
    // A component that does not override it is called once and then left out of the frame's walk.
    virtual void update() { updates_ = false; }
    // Called when the object (or the component) is destroyed, before it is freed.
    virtual void onDestroy() {}

    Object& object() const { return *object_; }
    Transform& transform() const;
    Scene& scene() const;
    const Time& time() const;

    bool enabled = true;
    bool isActiveAndEnabled() const;
    bool hasStarted() const { return started_; }
    bool isDestroyed() const { return destroyed_; }

    // Calls this component's own operation after `seconds` of game time. Only destroying the
    // owner cancels it.
    template <ComponentOperation Op>
    void invoke(Op op, float seconds) {
        auto* self = static_cast<OwnerOf<Op>*>(this);
        invokeFn([self, op] { (self->*op)(); }, seconds);
    }
    void invokeFn(std::function<void()> fn, float seconds);

    // Starts a timed sequence owned by this component; it runs at once up to its first wait.
    // With a tag, cancelTag(tag) stops it together with every other pending sequence of that tag.
    RoutineId startRoutine(Routine routine, const std::string& tag = {});
    void stopRoutine(RoutineId id);
    void cancelTag(const std::string& tag);
    bool isRoutineRunning(RoutineId id) const;

private:
    friend class Object;
    friend class Scene;
    Object* object_ = nullptr;
    std::uint64_t order_ = 0; // creation order: update order
    bool started_ = false;
    bool updates_ = true; // false once the base update() ran: nothing to call each frame
    bool destroyed_ = false;
    // Waiting to start: the nearest inactive object (its own or an ancestor) that holds it back,
    // in whose waiting list it is; null while it is not in one.
    Object* heldBackBy_ = nullptr;
};

} // namespace engine
