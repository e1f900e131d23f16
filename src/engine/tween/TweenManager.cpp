#include "engine/tween/TweenManager.hpp"

#include <algorithm>

#include "engine/tween/Tweener.hpp"

namespace engine {

TweenManager& tweens(Scene& scene) { return scene.service<TweenManager>(); }

TweenManager::~TweenManager() {
    for (auto& t : tweeners_) t->killed_ = true;
    for (auto& t : added_) t->killed_ = true;
    for (auto& t : tweeners_) t->release();
    for (auto& t : added_) t->release();
}

void TweenManager::add(std::shared_ptr<Tweener> t) {
    if (!t) return;
    (stepping_ ? added_ : tweeners_).push_back(std::move(t));
}

void TweenManager::step(FramePhase) {
    const Time& time = scene_.time();
    stepping_ = true;
    // Indexing, not iterators: callbacks may kill tweeners (only flags change) or create new
    // ones (they wait in added_), so the vector itself stays put during the loop.
    for (std::size_t i = 0; i < tweeners_.size(); ++i) {
        Tweener& t = *tweeners_[i];
        if (t.killed_ || t.parent_) continue;
        t.advance(t.unscaled_ ? time.unscaledDeltaTime : time.deltaTime);
    }
    stepping_ = false;
    compact();
}

void TweenManager::compact() {
    std::erase_if(tweeners_, [](const std::shared_ptr<Tweener>& t) {
        if (t->parent_) return true; // its sequence steps it now
        if (!t->killed_) return false;
        t->release();
        return true;
    });
    if (!added_.empty()) {
        for (auto& t : added_) tweeners_.push_back(std::move(t));
        added_.clear();
    }
}

void TweenManager::objectDestroyed(Object& object) {
    for (auto& t : tweeners_)
        if (!t->killed_) t->killTargeting(object);
    for (auto& t : added_)
        if (!t->killed_) t->killTargeting(object);
}

void TweenManager::everyObjectDestroyed(Object&) {
    // One walk of the tweens instead of one per object.
    for (auto& t : tweeners_)
        if (!t->killed_) t->killTargetingAny();
    for (auto& t : added_)
        if (!t->killed_) t->killTargetingAny();
}

int TweenManager::killTarget(Object& object, bool complete) {
    int n = 0;
    auto visit = [&](std::vector<std::shared_ptr<Tweener>>& list) {
        // A copy of the handles: completing runs callbacks, which may add tweeners.
        auto snapshot = list;
        for (auto& t : snapshot)
            if (!t->killed_ && !t->parent_ && t->target_ == &object) {
                t->kill(complete);
                ++n;
            }
    };
    visit(tweeners_);
    visit(added_);
    return n;
}

void TweenManager::killAll(bool complete) {
    auto snapshot = tweeners_;
    snapshot.insert(snapshot.end(), added_.begin(), added_.end());
    for (auto& t : snapshot)
        if (!t->parent_) t->kill(complete);
}

std::size_t TweenManager::activeCount() const {
    std::size_t n = 0;
    for (auto& t : tweeners_)
        if (!t->killed_ && !t->parent_) ++n;
    for (auto& t : added_)
        if (!t->killed_ && !t->parent_) ++n;
    return n;
}

} // namespace engine
