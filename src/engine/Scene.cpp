#include "engine/Scene.hpp"

#include <algorithm>

namespace engine {

Scene::Scene() : root_(std::make_unique<Object>(*this, "Root")) {}

Scene::~Scene() {
    for (auto& c : root_->children_) destroy(*c);
    flushDestroys();
    // Services go first: they may hold pointers into objects but never the reverse.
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
    unstarted_.push_back(&c);
}

void Scene::markDestroyed(Object& o) {
    if (o.destroyed_) return;
    o.destroyed_ = true;
    for (auto& c : o.components_) {
        c->destroyed_ = true;
        scheduler_.cancelOwnedBy(c.get());
    }
    for (auto& [phase, s] : servicePhases_) s->objectDestroyed(o);
    for (auto& ch : o.children_) markDestroyed(*ch);
}

void Scene::destroy(Object& object) {
    if (&object == root_.get() || object.destroyed_) return;
    markDestroyed(object);
    pendingDestroy_.push_back(&object);
}

void Scene::startAndUpdateComponents() {
    // Components added during this step take part from the next frame. Only components still
    // waiting to start are looked at for start(), and only those with an update of their own are
    // walked for update(): a scene of many still parts costs little per frame.
    const std::size_t count = components_.size();
    const std::size_t waiting = unstarted_.size();
    bool someStarted = false;
    for (std::size_t i = 0; i < waiting; ++i) {
        Component* c = unstarted_[i];
        if (!c->started_ && c->isActiveAndEnabled()) {
            c->started_ = true;
            someStarted = true;
            c->start();
        }
    }
    // start() may add components (appended) or destroy some (flagged): keep the waiting ones.
    if (someStarted) std::erase_if(unstarted_, [](const Component* c) { return c->started_; });
    for (std::size_t i = 0; i < count; ++i) {
        Component* c = components_[i];
        if (c->updates_ && c->started_ && c->isActiveAndEnabled()) c->update();
    }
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
            std::function<void(Object&)> gather = [&](Object& x) {
                for (auto& c : x.components_) comps.push_back(c.get());
                for (auto& ch : x.children_) gather(*ch);
            };
            gather(*o);
            for (Component* c : comps) c->onDestroy();
            auto gone = [&](Component* c) { return std::find(comps.begin(), comps.end(), c) != comps.end(); };
            std::erase_if(components_, gone);
            std::erase_if(unstarted_, gone);
            auto& siblings = o->parent_->children_;
            auto it = std::find_if(siblings.begin(), siblings.end(), [o](auto& c) { return c.get() == o; });
            if (it != siblings.end()) siblings.erase(it);
        }
    }
}

} // namespace engine
