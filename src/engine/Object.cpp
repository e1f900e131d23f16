/*
 * Keeps the tree's links, activation and component attachment in step with the scene. A parent
 * owns its children through unique_ptr while `parent_` is a plain pointer back, so a move must
 * hand over ownership and update both sides. Changes of activation or parent are reported to the
 * scene, whose change count tells when a cached activity answer is stale.
 */
#include "engine/Object.hpp"

#include <algorithm>

#include "engine/Scene.hpp"

namespace engine {

Object::Object(Scene& scene, std::string n) : name(std::move(n)), scene_(scene) {}

Object::~Object() = default;

void Object::setActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    scene_.activationChanged();
    if (active && !waiting_.empty() && !destroyed_) scene_.wake(*this);
}

// A stale answer is rebuilt from the parent's, which refreshes each ancestor it has to ask; an
// inactive object stops the climb at itself.
bool Object::activeInHierarchy() const {
    const std::uint64_t changes = scene_.activationChanges();
    if (activeCheckedAt_ != changes) {
        activeInHierarchy_ = active_ && (!parent_ || parent_->activeInHierarchy());
        activeCheckedAt_ = changes;
    }
    return activeInHierarchy_;
}

Object& Object::createChild(std::string childName) { return scene_.createObject(std::move(childName), this); }

void Object::setParent(Object* newParent, bool worldPositionStays) {
    if (!newParent) newParent = &scene_.root();
    if (newParent == parent_ || newParent == this) return;
    for (Object* p = newParent; p; p = p->parent_)
        if (p == this) return; // would make a cycle
    // Read before relinking, while the old ancestors still determine the world position and
    // rotation.
    Vec3 worldPos = transform.position();
    float worldRot = transform.rotation();
    std::unique_ptr<Object> self;
    if (parent_) {
        auto& siblings = parent_->children_;
        auto it = std::find_if(siblings.begin(), siblings.end(), [this](auto& c) { return c.get() == this; });
        // Ownership is taken out before the erase, which would otherwise destroy this object in
        // the middle of its own move.
        self = std::move(*it);
        siblings.erase(it);
    }
    parent_ = newParent;
    newParent->children_.push_back(std::move(self));
    scene_.reparented(*this); // the new parents may be active where the old were not
    if (worldPositionStays) {
        transform.setPosition(worldPos);
        transform.setRotation(worldRot);
    }
}

// Takes the first child of each name and never backtracks to a namesake. "A/" looks for a child of
// A with an empty name, as `begin` may equal the path's size.
Object* Object::find(const std::string& path) const {
    const Object* cur = this;
    std::size_t begin = 0;
    while (cur && begin <= path.size()) {
        std::size_t end = path.find('/', begin);
        std::string part = path.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        const Object* next = nullptr;
        for (auto& c : cur->children_)
            if (c->name == part) {
                next = c.get();
                break;
            }
        cur = next;
        if (end == std::string::npos) break;
        begin = end + 1;
    }
    return const_cast<Object*>(cur);
}

// The owner is set and the component stored and registered before awake() runs, so awake() can
// already use its object.
void Object::attach(std::unique_ptr<Component> c) {
    Component& ref = *c;
    ref.object_ = this;
    components_.push_back(std::move(c));
    scene_.registerComponent(ref);
    ref.awake();
}

} // namespace engine
