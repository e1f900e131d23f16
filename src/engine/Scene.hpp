#pragma once
// The scene: the object tree, the engine clock, the scheduler and the services that step in the
// frame (web transfers, audio, tweens). The frame order itself lives in Engine::frame.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/Concepts.hpp"
#include "engine/Input.hpp"
#include "engine/Object.hpp"
#include "engine/Scheduler.hpp"
#include "engine/Time.hpp"

namespace engine {

// The points of the frame at which services step (see Engine::frame).
enum class FramePhase { Input, Audio, Tweens };

// A per-scene subsystem (tweens, audio bookkeeping, ...): stepped at its phase, told about
// every destroyed object so it can drop what the object owns.
class SceneService {
public:
    virtual ~SceneService() = default;
    virtual void step(FramePhase) {}
    virtual void objectDestroyed(Object&) {}
    // The scene is going: every object below `root` is destroyed at once. By default, one
    // objectDestroyed for each of them.
    virtual void everyObjectDestroyed(Object& root);
};

class Scene {
public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    Object& root() { return *root_; }
    Time& time() { return time_; }
    const Time& time() const { return time_; }
    Scheduler& scheduler() { return scheduler_; }
    Input& input() { return input_; }

    Object& createObject(std::string name, Object* parent = nullptr);
    // Builds a template's subtree under a new object named `name` below `parent` (root if null).
    Object& instantiate(const Template& tmpl, Object* parent = nullptr, std::string name = "Instance");
    // Destroys an object and its subtree at the end of the frame; everything it owns (delayed
    // calls, sequences, tweens) is cancelled at once, so no callback reaches it again.
    void destroy(Object& object);

    // Frame steps.
    void startAndUpdateComponents();
    void stepServices(FramePhase phase);
    void flushDestroys();

    // The service of type T, created on first use with T(Scene&) and stepped at `T::PHASE`.
    template <SceneServiceClass T>
    T& service() {
        if (T* found = findService<T>()) return *found;
        return provideService(std::make_unique<T>(*this));
    }
    // Installs a service made elsewhere (an audio system on the back-end's device), before
    // anything asks for one of its type; a service of that type already there stays, and the
    // new one is dropped.
    template <class T>
    T& provideService(std::unique_ptr<T> service) {
        if (T* found = findService<T>()) return *found;
        T& ref = *service;
        servicePhases_.push_back({T::PHASE, &ref});
        services_.emplace(std::type_index(typeid(T)), std::move(service));
        return ref;
    }
    template <std::derived_from<SceneService> T>
    T* findService() {
        auto it = services_.find(std::type_index(typeid(T)));
        return it == services_.end() ? nullptr : static_cast<T*>(it->second.get());
    }

    // Called by Object when a component is attached.
    void registerComponent(Component& c);
    std::size_t componentCount() const { return components_.size(); }

    // How many times an object's active flag or parent changed: activeInHierarchy answers kept
    // from an earlier count are stale.
    std::uint64_t activationChanges() const { return activationChanges_; }

private:
    friend class Object;
    void activationChanged() { ++activationChanges_; }
    // The components that waited for `o` are looked at again at the next frame's start.
    void wake(Object& o);
    // `moved` has a new parent: what held its subtree's waiting components back may not any more.
    void reparented(Object& moved);
    void markDestroyed(Object& o);
    // Appends the components of `o` and its subtree, depth first.
    static void gatherComponents(Object& o, std::vector<Component*>& out);
    void startWaitingComponents();
    void track(Component* c); // a component that just started

    Time time_;
    Scheduler scheduler_{time_};
    Input input_;
    std::unique_ptr<Object> root_;
    std::vector<Component*> components_; // creation order
    // Unstarted components are in one of three places: in the waiting list of the inactive object
    // that holds them back (looked at only when it is activated), here to be looked at again at
    // the next frame's start (new ones, woken ones, moved ones), or, when they are disabled in an
    // active hierarchy, among the disabled ones, looked at every frame: nothing but their enabled
    // flag, a plain field, can start them.
    std::vector<Component*> toLookAt_;
    std::vector<Component*> disabledWaiting_; // creation order
    std::vector<Component*> looking_;         // the frame's look, kept for its capacity
    std::vector<Component*> updating_;        // creation order: started, with an update of their own
    std::vector<Component*> shown_;           // the updating ones under active objects, as of shownAt_
    std::uint64_t shownAt_ = 0;               // activationChanges_ when shown_ was made
    bool updatingChanged_ = false;            // updating_ gained components since shown_ was made
    std::uint64_t activationChanges_ = 1;
    std::uint64_t nextOrder_ = 1;
    std::vector<Object*> pendingDestroy_;
    std::unordered_map<std::type_index, std::unique_ptr<SceneService>> services_;
    std::vector<std::pair<FramePhase, SceneService*>> servicePhases_;
    bool componentsDirty_ = false;
    bool tearingDown_ = false; // in the destructor: services hear of all objects at once
};

} // namespace engine
