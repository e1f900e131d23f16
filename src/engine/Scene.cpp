#include "engine/Scene.hpp"

#include <algorithm>
#include <utility>

namespace engine {

Scene::Scene() : root_(std::make_unique<Object>(*this, "Root")) {}

void Scene::gatherComponents(Object& o, std::vector<Component*>& out) {
    for (auto& c : o.components_) out.push_back(c.get());
    for (auto& ch : o.children_) gatherComponents(*ch, out);
}

void SceneService::everyObjectDestroyed(Object& root) {
    for (auto& child : root.children()) {
        objectDestroyed(*child);
        everyObjectDestroyed(*child);
    }
}

Scene::~Scene() {
    flushDestroys(); // what the last frame destroyed goes as usual
    // Then the whole tree at once, in the same steps as one destroyed object: flagged with its
    // routines cancelled, the services told, every component's onDestroy, then freed. The
    // services hear of all objects in one call: told object by object, the tweens were walked
    // once for every object, most of the time quitting took.
    tearingDown_ = true;
    for (auto& c : root_->children_) markDestroyed(*c);
    for (auto& [phase, s] : servicePhases_) s->everyObjectDestroyed(*root_);
    std::vector<Component*> comps;
    for (auto& c : root_->children_) gatherComponents(*c, comps);
    for (Component* c : comps) c->onDestroy();
    components_.clear();
    toLookAt_.clear();
    disabledWaiting_.clear();
    updating_.clear();
    shown_.clear();
    root_->children_.clear();
    pendingDestroy_.clear(); // what an onDestroy destroyed went with the tree
    // Services go last: they may hold pointers into objects but never the reverse.
    servicePhases_.clear();
    services_.clear();
}

Object& Scene::createObject(std::string name, Object* parent) {
    if (!parent) parent = root_.get();
    auto o = std::make_unique<Object>(*this, std::move(name));
    Object& ref = *o;
    ref.parent_ = parent;
    parent->children_.push_back(std::move(o));
    return ref;
}

Object& Scene::instantiate(const Template& tmpl, Object* parent, std::string name) {
    Object& o = createObject(std::move(name), parent);
    if (tmpl) tmpl(o);
    return o;
}

void Scene::registerComponent(Component& c) {
    c.order_ = nextOrder_++;
    components_.push_back(&c);
    toLookAt_.push_back(&c);
}

void Scene::markDestroyed(Object& o) {
    if (o.destroyed_) return;
    o.destroyed_ = true;
    for (auto& c : o.components_) {
        c->destroyed_ = true;
        scheduler_.cancelOwnedBy(c.get());
    }
    if (!tearingDown_)
        for (auto& [phase, s] : servicePhases_) s->objectDestroyed(o);
    for (auto& ch : o.children_) markDestroyed(*ch);
}

void Scene::destroy(Object& object) {
    if (&object == root_.get() || object.destroyed_) return;
    markDestroyed(object);
    pendingDestroy_.push_back(&object);
}

void Scene::startAndUpdateComponents() {
    // Components added during this step take part from the next frame. Only the started ones
    // with an update of their own, under active objects, are walked for update(): hidden screens
    // and still parts cost nothing per frame.
    startWaitingComponents();
    if (shownAt_ != activationChanges_ || updatingChanged_) {
        shown_.clear();
        for (Component* c : updating_)
            if (c->object_->activeInHierarchy()) shown_.push_back(c);
        shownAt_ = activationChanges_;
        updatingChanged_ = false;
    }
    bool someStopped = false;
    auto run = [&someStopped](Component* c) {
        if (!c->updates_ || !c->isActiveAndEnabled()) return;
        c->update();
        someStopped = someStopped || !c->updates_;
    };
    const std::uint64_t changes = activationChanges_;
    const std::size_t count = shown_.size();
    std::size_t i = 0;
    while (i < count && activationChanges_ == changes) run(shown_[i++]);
    if (activationChanges_ != changes) {
        // An update changed what is active: the rest of the frame walks every updating component
        // after it, so one it has just shown updates at once.
        const std::uint64_t last = shown_[i - 1]->order_;
        auto from = std::upper_bound(updating_.begin(), updating_.end(), last,
                                     [](std::uint64_t order, const Component* u) { return order < u->order_; });
        for (std::size_t j = static_cast<std::size_t>(from - updating_.begin()), n = updating_.size(); j < n; ++j)
            run(updating_[j]);
    }
    if (someStopped) {
        std::erase_if(updating_, [](const Component* c) { return !c->updates_; });
        std::erase_if(shown_, [](const Component* c) { return !c->updates_; });
    }
}

void Scene::startWaitingComponents() {
    // Looks only at the components that may have become ready: new ones, the ones whose holder
    // was activated or whose object moved, and the disabled ones in an active hierarchy. Most
    // waiting components sit in hidden screens, and a dense song changes what is active every few
    // frames: they were all looked through at every change. In creation order.
    if (toLookAt_.empty() && disabledWaiting_.empty()) return;
    looking_.swap(toLookAt_);
    const bool inOrder = looking_.empty(); // the disabled ones alone are
    looking_.insert(looking_.end(), disabledWaiting_.begin(), disabledWaiting_.end());
    disabledWaiting_.clear();
    if (!inOrder)
        std::sort(looking_.begin(), looking_.end(),
                  [](const Component* a, const Component* b) { return a->order_ < b->order_; });
    // start() may add components, wake or move objects (to toLookAt_, for the next frame) or
    // destroy some (flagged).
    for (Component* c : looking_) {
        if (c->started_ || c->destroyed_) continue;
        if (c->isActiveAndEnabled()) {
            c->started_ = true;
            c->start();
            if (c->updates_ && !c->destroyed_) track(c);
            continue;
        }
        Object* holder = c->object_;
        while (holder && holder->active_) holder = holder->parent_;
        if (holder) {
            c->heldBackBy_ = holder;
            holder->waiting_.push_back(c);
        } else {
            disabledWaiting_.push_back(c);
        }
    }
    looking_.clear();
}

void Scene::wake(Object& o) {
    for (Component* c : o.waiting_) c->heldBackBy_ = nullptr;
    toLookAt_.insert(toLookAt_.end(), o.waiting_.begin(), o.waiting_.end());
    o.waiting_.clear();
}

void Scene::reparented(Object& moved) {
    activationChanged();
    std::vector<Component*> comps;
    gatherComponents(moved, comps);
    for (Component* c : comps)
        if (Object* holder = std::exchange(c->heldBackBy_, nullptr)) {
            std::erase(holder->waiting_, c);
            toLookAt_.push_back(c);
        }
}

void Scene::track(Component* c) {
    auto at = std::upper_bound(updating_.begin(), updating_.end(), c->order_,
                               [](std::uint64_t order, const Component* u) { return order < u->order_; });
    updating_.insert(at, c);
    updatingChanged_ = true;
}

void Scene::stepServices(FramePhase phase) {
    for (std::size_t i = 0; i < servicePhases_.size(); ++i)
        if (servicePhases_[i].first == phase) servicePhases_[i].second->step(phase);
}

void Scene::flushDestroys() {
    while (!pendingDestroy_.empty()) {
        std::vector<Object*> batch;
        batch.swap(pendingDestroy_);
        // Skip objects whose ancestor is in the same batch: freeing the ancestor frees them.
        for (Object* o : batch) {
            bool ancestorPending = false;
            for (Object* p = o->parent_; p; p = p->parent_)
                if (std::find(batch.begin(), batch.end(), p) != batch.end()) ancestorPending = true;
            if (ancestorPending) continue;
            std::vector<Component*> comps;
            gatherComponents(*o, comps);
            for (Component* c : comps) c->onDestroy();
            // Sorted, so dropping a subtree from the lists costs a search per component, not a scan.
            std::sort(comps.begin(), comps.end(), std::less<Component*>());
            auto gone = [&](Component* c) {
                return std::binary_search(comps.begin(), comps.end(), c, std::less<Component*>());
            };
            std::erase_if(components_, gone);
            std::erase_if(toLookAt_, gone);
            std::erase_if(disabledWaiting_, gone);
            // A waiting one's holder is its object or an ancestor: freed with it, or left without it.
            std::vector<Object*> holders;
            for (Component* c : comps)
                if (c->heldBackBy_) holders.push_back(c->heldBackBy_);
            std::sort(holders.begin(), holders.end(), std::less<Object*>());
            holders.erase(std::unique(holders.begin(), holders.end()), holders.end());
            for (Object* holder : holders) std::erase_if(holder->waiting_, gone);
            std::erase_if(updating_, gone);
            std::erase_if(shown_, gone);
            auto& siblings = o->parent_->children_;
            auto it = std::find_if(siblings.begin(), siblings.end(), [o](auto& c) { return c.get() == o; });
            if (it != siblings.end()) siblings.erase(it);
        }
    }
}

} // namespace engine
