/*
 * Moves a play head, kept as a loop index plus seconds into that loop, and turns each move into
 * applyRange calls and callbacks. A frame enters through advance, which uses up the delay and
 * hands the remaining time to goTo; that walks forward loop by loop and ends in finish. Calls to
 * rewind and complete go through goTo too, with callbacks off. A callback may kill or reposition
 * the very tweener running it, so a Step remembers the root's generation, and a false return tells
 * the callers to stop without touching the play head again.
 */
#include "engine/tween/Tweener.hpp"

#include <cmath>
#include <limits>

#include "engine/tween/Sequence.hpp"
#include "engine/tween/TweenManager.hpp"

namespace engine {

namespace {

// A step that would cross more loops than this (a tiny loop after a long hitch) skips the
// middle ones without their callbacks instead of stalling the frame.
constexpr int MAX_LOOPS_PER_STEP = 1000;

} // namespace

// Looks at the root only: a nested tweener killed by its own callback does not abort the step,
// which is why the walks below test killed_ separately and return true.
bool Tweener::Step::aborted() const { return root->killed_ || root->generation_ != generation; }

Tweener* Tweener::root() {
    Tweener* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

Tweener::Step Tweener::makeStep(bool fireCallbacks) {
    Tweener* r = root();
    Step s;
    s.root = r;
    s.generation = r->generation_;
    s.fire = fireCallbacks;
    return s;
}

bool Tweener::isPlaying() const {
    if (killed_) return false;
    if (parent_) return parent_->isPlaying();
    return playing_ && !complete_;
}

// Zero length wins over endless loops, so the result is 0 there and never infinity times zero.
double Tweener::fullDuration() const {
    const float d = duration();
    if (d <= 0) return 0;
    if (loops_ < 0) return std::numeric_limits<double>::infinity();
    return static_cast<double>(d) * loops_;
}

double Tweener::elapsed() const { return static_cast<double>(loop_) * duration() + pos_; }

// In a Yoyo, odd loops run mirrored: with d = 2, loop 1 at pos 0.5 shows time 1.5.
float Tweener::appliedTime(int loop, float pos, float d) const {
    return loopType_ == LoopType::Yoyo && loop % 2 == 1 ? d - pos : pos;
}

void Tweener::changedWhileParked() {
    if (parkedIn_) parkedIn_->parkedChanged_ = true;
}

void Tweener::play() {
    if (killed_ || parent_ || complete_) return;
    playing_ = true;
    changedWhileParked();
}

void Tweener::pause() {
    if (killed_ || parent_) return;
    playing_ = false;
}

void Tweener::rewind() {
    if (killed_ || parent_) return;
    auto keep = shared_from_this();
    // Bumped before makeStep, so this move carries the new number while a step already in progress
    // sees a mismatch and stops.
    ++generation_;
    Step s = makeStep(false);
    s.backward = true;
    goTo(0, s);
    // goTo leaves the delay alone and returns early if nothing was ever applied, so the whole play
    // head is reset here.
    resetPlayHead();
    playing_ = false;
}

void Tweener::restart() {
    if (killed_ || parent_) return;
    rewind();
    playing_ = true;
    changedWhileParked();
}

void Tweener::resetPlayHead() {
    loop_ = 0;
    pos_ = 0;
    elapsedDelay_ = 0;
    delayDone_ = false;
    started_ = false;
    complete_ = false;
    fresh_ = true;
}

void Tweener::resetAsNew() {
    ++generation_;
    resetPlayHead();
    everApplied_ = false;
    playing_ = true;
    changedWhileParked();
}

void Tweener::complete() {
    if (killed_ || parent_ || complete_ || loops_ < 0) return;
    auto keep = shared_from_this();
    ++generation_;
    goTo(fullDuration(), makeStep(false));
    // A quiet goTo never marks completion, so the flags are set by hand, before onComplete can
    // look at them or restart the tweener.
    delayDone_ = true;
    started_ = true;
    complete_ = true;
    playing_ = false;
    const Step s = makeStep(true);
    fire(onComplete_, s);
    // A restart inside onComplete changes the generation, which spares the tweener from autoKill.
    if (!killed_ && autoKill_ && complete_ && generation_ == s.generation) killed_ = true;
    changedWhileParked();
}

void Tweener::kill(bool andComplete) {
    if (killed_) return;
    if (andComplete) complete();
    killed_ = true;
    changedWhileParked();
}

void Tweener::killTargeting(const Object& object) {
    if (target_ == &object) kill();
}

void Tweener::killTargetingAny() {
    if (target_) kill();
}

void Tweener::release() {
    onStart_ = nullptr;
    onUpdate_ = nullptr;
    onStepComplete_ = nullptr;
    onComplete_ = nullptr;
}

bool Tweener::fire(const Callback& cb, const Step& step) {
    if (cb && step.fire) {
        // A copy: the callback may replace itself (or drop this tweener's last handle) while it runs.
        Callback run = cb;
        run();
    }
    return !step.aborted();
}

void Tweener::advance(float dt) {
    if (killed_ || !playing_ || complete_ || parent_) return;
    auto keep = shared_from_this();
    if (!delayDone_) {
        elapsedDelay_ += dt;
        if (elapsedDelay_ < delay_) return;
        // Time beyond the delay is not lost: delay 0.3, 0.25 already waited and dt 0.1 leave 0.05
        // to play this frame.
        dt = elapsedDelay_ - delay_;
        delayDone_ = true;
    }
    goTo(elapsed() + dt, makeStep(true));
}

bool Tweener::goTo(double position, const Step& step) {
    if (killed_) return !step.aborted();
    const float d = duration();
    if (d <= 0) return goToZeroLength(step);

    const double full = fullDuration();
    if (position < 0) position = 0;
    if (position > full) position = full;
    int toLoop = 0;
    float toPos = 0;
    // The very end belongs to the last loop: 3 loops of 2 s at position 6 give loop 2, pos 2, not
    // loop 3, pos 0. Position 5 gives loop 2, pos 1.
    if (loops_ > 0 && position >= full) {
        toLoop = loops_ - 1;
        toPos = d;
    } else {
        const double whole = std::floor(position / d);
        toLoop = static_cast<int>(whole);
        toPos = static_cast<float>(position - whole * d);
        if (toPos > d) toPos = d;
    }
    const double current = elapsed();

    if (!step.fire || step.backward || position < current) {
        // Seeking and undoing: show the state at the new time directly, nothing fires.
        if (!everApplied_ && position <= 0) return !step.aborted();
        Step quiet = step;
        quiet.fire = false;
        quiet.backward = step.backward || position < current;
        const bool ok = applyRange(appliedTime(loop_, pos_, d), appliedTime(toLoop, toPos, d), false, quiet);
        loop_ = toLoop;
        pos_ = toPos;
        everApplied_ = true;
        if (position < full) complete_ = false;
        if (position <= 0) {
            started_ = false;
            fresh_ = true;
        }
        return ok;
    }

    // Nothing moved, so onUpdate stays silent. An unstarted tweener goes on even at position 0, so
    // that onStart fires.
    if (everApplied_ && started_ && position == current) return true;
    if (!started_) {
        started_ = true;
        if (!fire(onStart_, step)) return false;
        if (killed_) return true;
    }
    // One pass per loop touched: with d = 1, going from 0.8 to 2.3 applies 0.8 to 1, 0 to 1 and 0
    // to 0.3, with onStepComplete after the first two.
    int crossed = 0;
    while (true) {
        const bool last = loop_ == toLoop;
        const float endPos = last ? toPos : d;
        if (!applyRange(appliedTime(loop_, pos_, d), appliedTime(loop_, endPos, d), fresh_, step)) return false;
        fresh_ = false;
        pos_ = endPos;
        everApplied_ = true;
        if (killed_) return true;
        if (!fire(onUpdate_, step)) return false;
        if (killed_) return true;
        if (loops_ > 0 && loop_ == loops_ - 1 && pos_ >= d) return finish(step);
        if (last) return true;
        if (!fire(onStepComplete_, step)) return false;
        if (killed_) return true;
        ++loop_;
        pos_ = 0;
        fresh_ = true;
        if (++crossed > MAX_LOOPS_PER_STEP && loop_ < toLoop) loop_ = toLoop;
        // Undoes the finished loop quietly before the next begins. A Yoyo needs no undo, as its
        // next loop starts where this one ended.
        if (loopType_ == LoopType::Restart) {
            Step undo = step;
            undo.fire = false;
            undo.backward = true;
            if (!applyRange(d, 0, false, undo)) return false;
        }
    }
}

bool Tweener::goToZeroLength(const Step& step) {
    if (step.backward) {
        if (!everApplied_) return !step.aborted();
        const bool ok = applyRange(0, 0, false, step);
        loop_ = 0;
        pos_ = 0;
        started_ = false;
        complete_ = false;
        fresh_ = true;
        return ok;
    }
    if (!step.fire) {
        everApplied_ = true;
        return applyRange(0, 0, false, step);
    }
    if (complete_) return true;
    if (!started_) {
        started_ = true;
        if (!fire(onStart_, step)) return false;
        if (killed_) return true;
    }
    // Endless loops of no length would never finish, so they count as one play.
    const int plays = loops_ < 0 ? 1 : loops_;
    for (int i = 0; i < plays; ++i) {
        loop_ = i;
        if (!applyRange(0, 0, true, step)) return false;
        everApplied_ = true;
        if (killed_) return true;
        if (!fire(onUpdate_, step)) return false;
        if (killed_) return true;
        if (i + 1 < plays) {
            if (!fire(onStepComplete_, step)) return false;
            if (killed_) return true;
        }
    }
    return finish(step);
}

bool Tweener::finish(const Step& step) {
    complete_ = true;
    // A nested tweener keeps playing_ and is not auto-killed, so its sequence can run it again.
    if (isRoot()) playing_ = false;
    const std::uint64_t generation = generation_;
    if (!fire(onStepComplete_, step)) return false;
    if (killed_) return true;
    if (!fire(onComplete_, step)) return false;
    if (killed_) return true;
    if (isRoot() && autoKill_ && complete_ && generation_ == generation) killed_ = true;
    return true;
}

} // namespace engine
