#pragma once
// The scene's tween service: advances every top-level tween and sequence once a frame, in the
// tweens phase, by the scene's scaled frame time (or unscaled for tweeners that ask), and kills
// every tweener whose target object is destroyed, so no tween callback reaches it afterwards.
// Tweens run whether or not their object is active, as a hidden label must still finish fading.
// Usage is shown in engine/tween/Tweens.hpp.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Scene.hpp"

namespace engine {

class Tweener;

class TweenManager : public SceneService {
public:
    static constexpr FramePhase PHASE = FramePhase::Tweens;

    explicit TweenManager(Scene& scene) : scene_(scene) {}
    // Kills what is left, so handles kept past the scene report inactive and never run.
    ~TweenManager() override;

    void step(FramePhase phase) override;
    void objectDestroyed(Object& object) override;
    void everyObjectDestroyed(Object& root) override;

    // Called by the factories. A tweener added while the tweens step runs starts with the next one.
    void add(std::shared_ptr<Tweener> t);
    // Kills every tweener targeting `object` (completing them first when asked); returns how many.
    int killTarget(Object& object, bool complete = false);
    void killAll(bool complete = false);
    // Top-level tweeners that are alive (playing, paused or kept after completion).
    std::size_t activeCount() const;

private:
    friend class Tweener; // sets parkedChanged_
    void compact();
    void unpark();
    // Every tweener held, in the order they were added.
    std::vector<std::shared_ptr<Tweener>> inAddingOrder() const;
    // Merges `more` into `list`, both in the order the tweeners were added; empties `more`.
    void mergeInto(std::vector<std::shared_ptr<Tweener>>& list, std::vector<std::shared_ptr<Tweener>>& more);

    Scene& scene_;
    // Each list in the order its tweeners were added.
    std::vector<std::shared_ptr<Tweener>> tweeners_; // stepped each frame
    std::vector<std::shared_ptr<Tweener>> added_;    // while stepping
    std::vector<std::shared_ptr<Tweener>> parked_;   // paused or complete: stepping them does nothing
    bool parkedChanged_ = false;                     // one of the parked may play again, or has ended
    std::uint64_t addedCount_ = 0;
    std::vector<std::shared_ptr<Tweener>> moving_, scratch_; // kept for their capacity
    bool stepping_ = false;
};

// The scene's tween service (created on first use).
TweenManager& tweens(Scene& scene);

} // namespace engine
