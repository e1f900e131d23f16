#include "engine/tween/TweenManager.hpp"

#include <algorithm>
#include <iterator>

#include "engine/tween/Tweener.hpp"

namespace engine {

TweenManager& tweens(Scene& scene) { return scene.service<TweenManager>(); }

TweenManager::~TweenManager() {
    for (auto* list : {&tweeners_, &added_, &parked_})
        for (auto& t : *list) {
            t->killed_ = true;
            t->parkedIn_ = nullptr;
        }
    for (auto* list : {&tweeners_, &added_, &parked_})
        for (auto& t : *list) t->release();
}

void TweenManager::add(std::shared_ptr<Tweener> t) {
    if (!t) return;
    t->addedAt_ = ++addedCount_;
    (stepping_ ? added_ : tweeners_).push_back(std::move(t));
}

void TweenManager::step(FramePhase) {
    if (parkedChanged_) unpark();
    const Time& time = scene_.time();
    stepping_ = true;
    // Indexing, not iterators: callbacks may kill tweeners (only flags change), create new ones
    // (they wait in added_) or play waiting ones, which join the list at once and move the index.
    for (std::size_t i = 0; i < tweeners_.size(); ++i) {
        Tweener& t = *tweeners_[i];
        if (t.killed_ || t.parent_) continue;
        t.advance(t.unscaled_ ? time.unscaledDeltaTime : time.deltaTime);
        if (parkedChanged_) {
            // A callback played a waiting one: those added after this one still step this frame.
            const std::uint64_t at = t.addedAt_;
            unpark();
            i = static_cast<std::size_t>(std::ranges::lower_bound(tweeners_, at, {}, &Tweener::addedAt_) -
                                         tweeners_.begin());
        }
    }
    stepping_ = false;
    compact();
}

void TweenManager::mergeInto(std::vector<std::shared_ptr<Tweener>>& list, std::vector<std::shared_ptr<Tweener>>& more) {
    if (more.empty()) return;
    scratch_.clear();
    std::merge(
        std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()),
        std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()), std::back_inserter(scratch_),
        [](const std::shared_ptr<Tweener>& a, const std::shared_ptr<Tweener>& b) { return a->addedAt_ < b->addedAt_; });
    // Moved back rather than swapped: each list keeps a buffer of its own, so once they have
    // grown no frame allocates.
    list.clear();
    std::move(scratch_.begin(), scratch_.end(), std::back_inserter(list));
    scratch_.clear();
    more.clear();
}

void TweenManager::compact() {
    // A paused or complete tweener is kept aside until something may make it play again (play,
    // restart, a replay) or ends it: a song's pooled notes keep a hundred paused fades for their
    // presses, which cost every frame's walk when they sat in it.
    std::erase_if(tweeners_, [this](const std::shared_ptr<Tweener>& t) {
        if (t->parent_) return true; // its sequence steps it now
        if (t->killed_) {
            t->release();
            return true;
        }
        if (t->playing_ && !t->complete_) return false;
        t->parkedIn_ = this;
        moving_.push_back(t);
        return true;
    });
    mergeInto(parked_, moving_);
    if (!added_.empty()) {
        for (auto& t : added_) tweeners_.push_back(std::move(t));
        added_.clear();
    }
}

void TweenManager::unpark() {
    // Before the step: a tweener played again during the frame steps in it, in its place.
    parkedChanged_ = false;
    std::erase_if(parked_, [this](const std::shared_ptr<Tweener>& t) {
        if (t->killed_ || t->parent_) {
            t->parkedIn_ = nullptr;
            if (t->killed_ && !t->parent_) t->release();
            return true;
        }
        if (!t->playing_ || t->complete_) return false;
        t->parkedIn_ = nullptr;
        moving_.push_back(t);
        return true;
    });
    mergeInto(tweeners_, moving_);
}

void TweenManager::objectDestroyed(Object& object) {
    for (auto* list : {&tweeners_, &added_, &parked_})
        for (auto& t : *list)
            if (!t->killed_) t->killTargeting(object);
}

void TweenManager::everyObjectDestroyed(Object&) {
    // One walk of the tweens instead of one per object.
    for (auto* list : {&tweeners_, &added_, &parked_})
        for (auto& t : *list)
            if (!t->killed_) t->killTargetingAny();
}

int TweenManager::killTarget(Object& object, bool complete) {
    int n = 0;
    // A copy of the handles, in the order of adding: completing runs callbacks, which may add tweeners.
    for (auto& t : inAddingOrder())
        if (!t->killed_ && !t->parent_ && t->target_ == &object) {
            t->kill(complete);
            ++n;
        }
    return n;
}

void TweenManager::killAll(bool complete) {
    for (auto& t : inAddingOrder())
        if (!t->parent_) t->kill(complete);
}

std::vector<std::shared_ptr<Tweener>> TweenManager::inAddingOrder() const {
    std::vector<std::shared_ptr<Tweener>> all = tweeners_;
    all.insert(all.end(), parked_.begin(), parked_.end());
    std::ranges::sort(all, {}, &Tweener::addedAt_);
    all.insert(all.end(), added_.begin(), added_.end()); // added last, in order
    return all;
}

std::size_t TweenManager::activeCount() const {
    std::size_t n = 0;
    for (auto* list : {&tweeners_, &added_, &parked_})
        for (auto& t : *list)
            if (!t->killed_ && !t->parent_) ++n;
    return n;
}

} // namespace engine
