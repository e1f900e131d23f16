#pragma once
// A node of the scene tree: a name, an active flag, a transform, children and components.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Component.hpp"
#include "engine/Concepts.hpp"
#include "engine/Transform.hpp"

namespace engine {

class Scene;

class Object {
public:
    Object(Scene& scene, std::string name);
    ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    std::string name;
    Transform transform{*this};

    Scene& scene() const { return scene_; }

    // Activation. An object updates and draws only while it and all its ancestors are active.
    void setActive(bool active);
    bool activeSelf() const { return active_; }
    // Kept from one activation change in the scene to the next, so asking costs no walk up the tree.
    bool activeInHierarchy() const;

    // Tree.
    Object* parent() const { return parent_; }
    const std::vector<std::unique_ptr<Object>>& children() const { return children_; }
    std::size_t childCount() const { return children_.size(); }
    Object* child(std::size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
    Object& createChild(std::string childName);
    // Moves this object under `newParent` (nullptr: the scene root). With worldPositionStays the
    // world position is kept, otherwise the local one.
    void setParent(Object* newParent, bool worldPositionStays = false);
    // Finds a descendant by a slash-separated path of names ("Canvas/Score").
    Object* find(const std::string& path) const;
    bool isDestroyed() const { return destroyed_; }

    // Components.
    template <ComponentClass T, class... Args>
    T& add(Args&&... args) requires std::constructible_from<T, Args...> {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        attach(std::move(c));
        return ref;
    }
    template <ComponentLookup T>
    T* get() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->isDestroyed()) return t;
        return nullptr;
    }
    // This object first, then its parent, and so on up to the root.
    template <ComponentLookup T>
    T* findInAncestors() const {
        for (const Object* o = this; o; o = o->parent_)
            if (T* t = o->get<T>()) return t;
        return nullptr;
    }
    // This object and its descendants, depth first.
    template <ComponentLookup T>
    T* findInChildren() const {
        if (T* t = get<T>()) return t;
        for (auto& ch : children_)
            if (T* t = ch->findInChildren<T>()) return t;
        return nullptr;
    }
    template <ComponentLookup T>
    void collectInChildren(std::vector<T*>& out) const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->isDestroyed()) out.push_back(t);
        for (auto& ch : children_) ch->collectInChildren<T>(out);
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

private:
    friend class Scene;
    void attach(std::unique_ptr<Component> c);

    Scene& scene_;
    Object* parent_ = nullptr;
    std::vector<std::unique_ptr<Object>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    bool active_ = true;
    bool destroyed_ = false;
    // Unstarted components that wait for this object to be active: it is the nearest inactive
    // one above them (or their own). Handed back to the scene when it is activated.
    std::vector<Component*> waiting_;
    mutable std::uint64_t activeCheckedAt_ = 0; // the scene's activation count activeInHierarchy_ is of
    mutable bool activeInHierarchy_ = false;
};

// A template (prefab): a function that builds an object subtree under the given object.
using Template = std::function<void(Object&)>;

} // namespace engine
