/*
 * Keeps tweens and callbacks in a list sorted by start time and turns each move of the sequence's
 * play head into moves of its items. The building calls work out a start time and pass through
 * place() or insertCallback(), which refuse changes once the sequence has started. applyRange()
 * then converts sequence time to each item's own time. Killing by target and releasing are passed
 * down to the nested tweeners.
 */
#include "engine/tween/Sequence.hpp"

#include <algorithm>

#include "engine/Log.hpp"
#include "engine/Object.hpp"
#include "engine/Scene.hpp"
#include "engine/tween/TweenManager.hpp"

namespace engine {

Sequence::Ptr Sequence::create(Scene& scene) {
    auto s = std::make_shared<Sequence>(PassKey{});
    tweens(scene).add(s);
    return s;
}

// An owner already destroyed still yields a sequence, not null, but a killed one; later building
// calls on it only log a warning.
Sequence::Ptr Sequence::create(Object& owner) {
    auto s = create(owner.scene());
    s->target_ = &owner;
    if (owner.isDestroyed()) s->kill();
    return s;
}

bool Sequence::lockedOrWarn(const char* what) const {
    if (!hasStarted() && isActive()) return false;
    Log::warn(std::string("tween: ") + what + " ignored, the sequence has already started or was killed");
    return true;
}

// upper_bound stops after equal starts: adding 1 to starts 0, 1, 1, 2 puts it just before the 2.
void Sequence::placeItem(Item item) {
    auto at =
        std::upper_bound(items_.begin(), items_.end(), item.start, [](float s, const Item& i) { return s < i.start; });
    items_.insert(at, std::move(item));
}

// Both root() tests prevent cycles, where a sequence would end up inside itself through nesting.
void Sequence::place(float at, const std::shared_ptr<Tweener>& t) {
    if (lockedOrWarn("adding a tween")) return;
    if (!t || t.get() == this || t->parent_ || t->root() == this || root() == t.get() || t->hasStarted()) {
        Log::warn("tween: only a fresh tweener outside any sequence can be added to a sequence");
        return;
    }
    // The nested tweener is stepped by this sequence from now on; its delay becomes its place.
    t->parent_ = this;
    // Placed at 0.5 with a delay of 0.3 and a full duration of 0.2, the item starts at 0.8 and
    // ends at 1.0.
    const float start = std::max(0.0f, at) + t->delay_;
    t->delay_ = 0;
    t->delayDone_ = true;
    t->playing_ = true;
    t->changedWhileParked();
    // Must come before fullDuration() is read below, so the end is worked out from a single loop.
    if (t->loops_ < 0) t->loops_ = 1;
    if (!target_ && t->target_) target_ = t->target_;
    // Leaves the delay out: a join after a tween placed at 1.0 with a delay of 0.3 lands at 1.0,
    // not 1.3.
    lastPlaced_ = std::max(0.0f, at);
    end_ = std::max(end_, start + static_cast<float>(t->fullDuration()));
    placeItem({start, t, {}});
}

Sequence& Sequence::append(const std::shared_ptr<Tweener>& t) {
    place(duration(), t);
    return *this;
}

Sequence& Sequence::join(const std::shared_ptr<Tweener>& t) {
    place(lastPlaced_, t);
    return *this;
}

Sequence& Sequence::insert(float atTime, const std::shared_ptr<Tweener>& t) {
    place(atTime, t);
    return *this;
}

// Leaves lastPlaced_ alone, so a join after an interval still goes beside the previous tween.
// Negative lengths count as 0.
Sequence& Sequence::appendInterval(float seconds) {
    if (lockedOrWarn("an interval")) return *this;
    end_ = duration() + std::max(0.0f, seconds);
    return *this;
}

// Every start moves by the same amount, so the list stays sorted.
Sequence& Sequence::prependInterval(float seconds) {
    if (lockedOrWarn("an interval")) return *this;
    const float d = std::max(0.0f, seconds);
    for (auto& i : items_) i.start += d;
    end_ += d;
    lastPlaced_ += d;
    return *this;
}

Sequence& Sequence::appendCallback(Callback cb) { return insertCallback(duration(), std::move(cb)); }

// A callback later than the current end lengthens the sequence, but join ignores callbacks.
Sequence& Sequence::insertCallback(float atTime, Callback cb) {
    if (lockedOrWarn("a callback")) return *this;
    const float at = std::max(0.0f, atTime);
    end_ = std::max(end_, at);
    placeItem({at, nullptr, std::move(cb)});
    return *this;
}

float Sequence::duration() const {
    // Computed rather than cached: a nested sequence may still grow until this one starts.
    float d = end_;
    for (const auto& i : items_)
        if (i.tweener) d = std::max(d, i.start + static_cast<float>(i.tweener->fullDuration()));
    return d;
}

// Returns false as soon as a nested tweener or callback does, leaving the remaining items
// untouched. A move of zero length takes its direction from the step.
bool Sequence::applyRange(float from, float to, bool includeFrom, const Step& step) {
    const bool forward = to > from || (to == from && !step.backward);
    Step inner = step;
    inner.backward = !forward;
    inner.fire = step.fire && forward;
    // The layout is locked once started, so the items cannot move while callbacks run.
    if (forward) {
        for (std::size_t k = 0; k < items_.size(); ++k) {
            const Item& it = items_[k];
            if (it.tweener) {
                Tweener& t = *it.tweener;
                const double len = t.fullDuration();
                // Items that only touch the range are still visited. For one that was jumped over,
                // the clamp below gives its full length: start 0.4, length 0.3 and a move to 1.0
                // give 0.3, its final value.
                if (t.killed_ || it.start > to || it.start + len < from) continue;
                if (!t.goTo(std::clamp<double>(to - it.start, 0.0, len), inner)) return false;
            } else if (inner.fire && ((it.start > from && it.start <= to) || (includeFrom && it.start == from))) {
                if (!fire(it.callback, inner)) return false;
            }
        }
        return !step.aborted();
    }
    // Undo in reverse, so where several tweens drove one value the earliest one's start wins.
    for (std::size_t k = items_.size(); k-- > 0;) {
        const Item& it = items_[k];
        if (!it.tweener) continue;
        Tweener& t = *it.tweener;
        const double len = t.fullDuration();
        // Here the clamp brings an item that lies wholly after the new position back to its own
        // time 0.
        if (t.killed_ || it.start > from || it.start + len < to) continue;
        if (!t.goTo(std::clamp<double>(to - it.start, 0.0, len), inner)) return false;
    }
    return !step.aborted();
}

// Nested tweens can have targets other than the sequence's, so each one is asked as well.
void Sequence::killTargeting(const Object& object) {
    Tweener::killTargeting(object);
    for (auto& i : items_)
        if (i.tweener) i.tweener->killTargeting(object);
}

void Sequence::killTargetingAny() {
    Tweener::killTargetingAny();
    for (auto& i : items_)
        if (i.tweener) i.tweener->killTargetingAny();
}

// Nested tweeners are released explicitly because callers may still hold pointers to them;
// clearing the list alone would not free what their functions captured.
void Sequence::release() {
    Tweener::release();
    for (auto& i : items_)
        if (i.tweener) i.tweener->release();
    items_.clear();
}

} // namespace engine
