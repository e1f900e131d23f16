#pragma once
// What tweens and sequences share: delay, loops, play state, callbacks, the owning object, and
// the play head that walks through loops. A tweener is always held by std::shared_ptr; the scene's
// TweenManager advances every top-level one, a Sequence advances the ones nested in it.
#include <cstdint>
#include <functional>
#include <memory>

namespace engine {

class Object;
class Sequence;
class TweenManager;

enum class LoopType {
    Restart, // every loop plays from the start values again
    Yoyo,    // every other loop plays backwards
};

class Tweener : public std::enable_shared_from_this<Tweener> {
public:
    using Callback = std::function<void()>;

    virtual ~Tweener() = default;
    Tweener(const Tweener&) = delete;
    Tweener& operator=(const Tweener&) = delete;

    // Control. Only top-level tweeners are controlled; a tweener nested in a sequence follows the
    // sequence and ignores these (except kill).
    void play(); // resumes; does nothing once complete (use restart)
    void pause();
    // Back to time 0 with the delay still to wait, start values applied (in reverse order for a
    // sequence), paused. Nothing fires. A tweener that never started is left alone.
    void rewind();
    void restart(); // rewind, then play
    // Jumps to the end of the last loop and fires onComplete (only that callback). Infinite loops
    // cannot complete: nothing happens.
    void complete();
    // Stops for good: no more updates or callbacks. With `andComplete` it first completes.
    void kill(bool andComplete = false);

    bool isActive() const { return !killed_; } // not killed
    bool isPlaying() const;                    // active, playing and not complete
    bool isComplete() const { return complete_; }
    bool isNested() const { return parent_ != nullptr; }
    float delay() const { return delay_; } // seconds
    int loops() const { return loops_; }
    // One loop, seconds (without the delay).
    virtual float duration() const = 0;
    // All loops, seconds; infinite with infinite loops.
    double fullDuration() const;
    // Play head within all loops, seconds (without the delay).
    double elapsed() const;
    int completedLoops() const { return loop_; }
    Object* target() const { return target_; }

protected:
    struct PassKey {};
    Tweener() = default;

    // The play of one step: who runs it (the top-level tweener) and whether callbacks fire.
    struct Step {
        Tweener* root = nullptr;
        std::uint64_t generation = 0;
        bool fire = true;      // callbacks fire (only ever on forward moves)
        bool backward = false; // undoing: rewind, or a loop going back to its start
        bool aborted() const;
    };

    // Shows the state at loop-local time `to` (seconds), coming from `from`. Returns false when a
    // callback killed, rewound or restarted the top-level tweener: the step must stop at once.
    // `includeFrom` also fires what sits exactly at `from` (the first pass of a loop).
    virtual bool applyRange(float from, float to, bool includeFrom, const Step& step) = 0;
    // Kills this tweener if `object` is its target, and the nested ones that target it.
    virtual void killTargeting(const Object& object);
    // The same for every target at once (the whole scene is going): kills this tweener and the
    // nested ones if they have a target object.
    virtual void killTargetingAny();
    // Drops callbacks and accessors once killed, so closures holding handles cannot leak.
    virtual void release();
    // True once the time layout may no longer change (a sequence locks itself once started).
    bool hasStarted() const { return everApplied_; }
    // Puts the play head back where a just-created tweener has it, playing, without applying any
    // value or firing anything. A step in progress stops.
    void resetAsNew();
    // Play head back to the start, before any delay, loop or callback.
    void resetPlayHead();

    // Moves the play head to `position` (seconds within all loops).
    bool goTo(double position, const Step& step);
    bool fire(const Callback& cb, const Step& step);
    Step makeStep(bool fire);
    // Called by the manager each frame for a top-level tweener.
    void advance(float dt);
    bool isRoot() const { return parent_ == nullptr; }

    Object* target_ = nullptr;
    float delay_ = 0; // seconds
    int loops_ = 1;   // -1: infinite
    LoopType loopType_ = LoopType::Restart;
    bool autoKill_ = true;
    bool unscaled_ = false;
    Callback onStart_, onUpdate_, onStepComplete_, onComplete_;

private:
    friend class Sequence;
    friend class TweenManager;
    template <class Self>
    friend class TweenerSettings;

    float appliedTime(int loop, float pos, float d) const;
    // What may make a tweener the manager keeps aside play again, or end it: the manager hears.
    void changedWhileParked();
    bool goToZeroLength(const Step& step);
    bool finish(const Step& step);
    Tweener* root();

    Sequence* parent_ = nullptr;
    // The manager that keeps this tweener aside while stepping it would do nothing (paused or
    // complete), and the tweener's place in that manager's order of adding.
    TweenManager* parkedIn_ = nullptr;
    std::uint64_t addedAt_ = 0;
    // Play head: the loop being played and the seconds into it.
    int loop_ = 0;
    float pos_ = 0;
    float elapsedDelay_ = 0; // seconds
    bool delayDone_ = false;
    bool playing_ = true;  // tweeners play as soon as they are created
    bool started_ = false; // onStart fired since the last rewind
    bool complete_ = false;
    bool killed_ = false;
    bool fresh_ = true; // the current loop has not been entered yet
    bool everApplied_ = false;
    // Bumped by rewind, restart and complete, so a step in progress notices that its callback
    // moved the play head and stops.
    std::uint64_t generation_ = 0;
};

// Chainable settings shared by Tween and Sequence (each returns its own type, so
// `seq->setLoops(3).append(...)` reads as one statement).
template <class Self>
class TweenerSettings : public Tweener {
public:
    // Waits this long before the first loop; inside a sequence it shifts the tweener's place in it.
    // Set it before adding the tweener to a sequence.
    Self& setDelay(float seconds) {
        delay_ = seconds < 0 ? 0 : seconds;
        return self();
    }
    // count: number of plays, -1 for endless (counted as 1 inside a sequence).
    Self& setLoops(int count, LoopType type = LoopType::Restart) {
        loops_ = count == 0 ? 1 : count;
        loopType_ = type;
        return self();
    }
    // With autoKill (the default) a completed top-level tweener is killed. Turn it off for
    // tweeners that are kept and replayed with restart().
    Self& setAutoKill(bool on) {
        autoKill_ = on;
        return self();
    }
    // Advances by unscaled frame time (keeps running while the game's time scale is 0).
    Self& setUnscaled(bool on = true) {
        unscaled_ = on;
        return self();
    }
    // The object whose destruction kills this tweener. Factory tweens already target their object.
    Self& setTarget(Object* object) {
        target_ = object;
        return self();
    }
    Self& onStart(Callback cb) { // first frame of play, after the delay; again after a rewind
        onStart_ = std::move(cb);
        return self();
    }
    Self& onUpdate(Callback cb) { // every step that moved the play head
        onUpdate_ = std::move(cb);
        return self();
    }
    Self& onStepComplete(Callback cb) { // end of every loop
        onStepComplete_ = std::move(cb);
        return self();
    }
    Self& onComplete(Callback cb) { // end of the last loop, once per play
        onComplete_ = std::move(cb);
        return self();
    }

    std::shared_ptr<Self> handle() { return std::static_pointer_cast<Self>(shared_from_this()); }

protected:
    TweenerSettings() = default;
    Self& self() { return static_cast<Self&>(*this); }
};

} // namespace engine
