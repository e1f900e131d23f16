/*
 * Runs the clock of each animation track and writes the sampled result into a pose. An entry is
 * made from a clip, becomes current or waits in the queue, and on leaving its track may go to a
 * spare list for reuse. update() first moves all tracks forward and only gathers completions, then
 * runs the callbacks, so these can change tracks without disturbing the loop. apply() only reads
 * the current entries, so it can be called repeatedly between updates.
 */
#include "engine/anim/SkeletonAnimationState.hpp"

#include <algorithm>
#include <cmath>

#include "engine/Log.hpp"

namespace engine {

// With a duration of 2 and a trackTime of 5, a loop samples at 1 and a single play at 2. The early
// return keeps fmod from dividing by zero.
float TrackEntry::animationTime() const {
    const float d = duration();
    if (d <= 0) return 0.0f;
    return loop ? std::fmod(trackTime, d) : std::min(trackTime, d);
}

SkeletonAnimationState::SkeletonAnimationState(std::shared_ptr<const SkeletonData> data) : data_(std::move(data)) {}

// Entries hold raw pointers to clips inside the data, so they cannot stay on the tracks once it is
// replaced.
void SkeletonAnimationState::setData(std::shared_ptr<const SkeletonData> data) {
    data_ = std::move(data);
    clearTracks();
}

namespace {
// Enough for every track's current entry and a short queue each.
constexpr std::size_t MAX_SPARE_ENTRIES = 32;
} // namespace

bool SkeletonAnimationState::validTrack(int track, std::string_view what) const {
    if (track >= 0 && track < MAX_TRACKS) return true;
    Log::warn("skeleton: no track " + std::to_string(track) + " for " + std::string(what));
    return false;
}

// Needs an index that validTrack accepted. Growing the vector can move the tracks, so a Track
// reference must not be kept across a call; the entries themselves stay put on the heap.
SkeletonAnimationState::Track& SkeletonAnimationState::trackAt(int track) {
    if (tracks_.size() <= static_cast<std::size_t>(track)) tracks_.resize(static_cast<std::size_t>(track) + 1);
    return tracks_[static_cast<std::size_t>(track)];
}

// An entry waiting in the completion list has a second owner, so it is only released here and its
// callback still sees it unchanged.
void SkeletonAnimationState::retire(std::shared_ptr<TrackEntry>& e) {
    if (e && e.use_count() == 1 && spare_.size() < MAX_SPARE_ENTRIES) {
        e->onComplete = nullptr; // what it captured goes now, not at reuse
        spare_.push_back(std::move(e));
    }
    e.reset();
}

void SkeletonAnimationState::retireAll(Track& t) {
    retire(t.current);
    for (auto& e : t.queue) retire(e);
    t.queue.clear();
}

std::shared_ptr<TrackEntry> SkeletonAnimationState::newEntry(int track, std::string_view name, const SkeletonClip* clip,
                                                             bool loop) {
    std::shared_ptr<TrackEntry> e;
    if (spare_.empty()) {
        e = std::make_shared<TrackEntry>();
    } else {
        // Only fields that the common code below leaves alone need resetting; onComplete was
        // emptied on retirement.
        e = std::move(spare_.back());
        spare_.pop_back();
        e->delay = 0;
        e->trackTime = 0;
        e->timeScale = 1;
        e->complete = false;
    }
    e->animationName.assign(name); // a reused entry keeps its name's capacity
    e->animation = clip;
    e->track = track;
    e->loop = loop;
    return e;
}

std::shared_ptr<TrackEntry> SkeletonAnimationState::makeEntry(int track, std::string_view name, bool loop) {
    const SkeletonClip* clip = nullptr;
    if (data_)
        for (const SkeletonClip& a : data_->animations)
            if (a.name == name) {
                // Points into the vector owned by data_, so the entry relies on data_ staying in
                // place.
                clip = &a;
                break;
            }
    if (!clip) {
        Log::warn("skeleton " + (data_ ? data_->name : std::string("(none)")) + ": no animation " + std::string(name));
        return nullptr;
    }
    return newEntry(track, name, clip, loop);
}

TrackEntry* SkeletonAnimationState::setAnimation(int track, std::string_view name, bool loop) {
    if (!validTrack(track, name)) return nullptr;
    // Made before the track is touched, so an unknown name leaves the current animation playing.
    auto e = makeEntry(track, name, loop);
    if (!e) return nullptr;
    Track& t = trackAt(track);
    retireAll(t);
    t.current = std::move(e);
    return t.current.get();
}

TrackEntry* SkeletonAnimationState::addAnimation(int track, std::string_view name, bool loop, float delay) {
    if (!validTrack(track, name)) return nullptr;
    auto e = makeEntry(track, name, loop);
    if (!e) return nullptr;
    Track& t = trackAt(track);
    const std::shared_ptr<TrackEntry>& last = t.queue.empty() ? t.current : t.queue.back();
    if (!last) {
        e->delay = std::max(delay, 0.0f);
        t.current = e;
        return e.get();
    }
    // Delays are measured on the previous entry's trackTime. For a loop of 2 seconds at trackTime
    // 3, the current round ends at 2 * (1 + 1) = 4, so a delay of -0.5 becomes 3.5.
    if (delay <= 0) {
        const float d = last->duration();
        if (last->loop && d > 0)
            delay += d * (1.0f + std::floor(last->trackTime / d));
        else
            delay += std::max(d, last->trackTime);
    }
    e->delay = std::max(delay, 0.0f);
    t.queue.push_back(e);
    return e.get();
}

TrackEntry* SkeletonAnimationState::setEmptyAnimation(int track, float /*mixDuration*/) {
    if (!validTrack(track, EMPTY_ANIMATION)) return nullptr;
    // The empty clip is a member of this state and has zero duration, so the entry completes on
    // its first update.
    auto e = newEntry(track, EMPTY_ANIMATION, &empty_, false);
    Track& t = trackAt(track);
    retireAll(t);
    t.current = std::move(e);
    return t.current.get();
}

TrackEntry* SkeletonAnimationState::current(int track) const {
    if (track < 0 || static_cast<std::size_t>(track) >= tracks_.size()) return nullptr;
    return tracks_[static_cast<std::size_t>(track)].current.get();
}

void SkeletonAnimationState::clearTrack(int track) {
    if (track < 0 || static_cast<std::size_t>(track) >= tracks_.size()) return;
    retireAll(tracks_[static_cast<std::size_t>(track)]);
}

void SkeletonAnimationState::clearTracks() {
    for (Track& t : tracks_) retireAll(t);
}

// `before` is the trackTime ahead of the step. A loop completes when the step crosses a multiple
// of the duration: with d = 1, going from 0.9 to 1.1 does. Going from 0.5 to 3.2 reports one
// completion, not three. A single play reports once, guarded by `complete`.
void SkeletonAnimationState::advance(TrackEntry& e, float before) {
    const float d = e.duration();
    bool ended;
    if (e.loop && d > 0)
        ended = std::floor(e.trackTime / d) > std::floor(before / d);
    else
        ended = !e.complete && e.trackTime >= d;
    if (!ended) return;
    e.complete = true;
    // Keep the entry alive through its callbacks even if they replace it on its track.
    for (Track& t : tracks_)
        if (t.current.get() == &e) completed_.push_back(t.current);
}

void SkeletonAnimationState::update(float dt) {
    const float delta0 = std::max(dt, 0.0f) * timeScale;
    for (Track& t : tracks_) {
        if (!t.current) continue;
        float delta = delta0;
        TrackEntry* e = t.current.get();
        if (e->delay > 0) {
            e->delay -= delta;
            if (e->delay > 0) continue;
            // Carry the unused part of the step into playback: a delay of 0.3 and a step of 0.5
            // leave 0.2.
            delta = -e->delay;
            e->delay = 0;
        }
        const float before = e->trackTime;
        e->trackTime += delta * e->timeScale;
        advance(*e, before);
        // A loop, since one long step can pass through several short queued entries.
        while (!t.queue.empty() && t.current->trackTime >= t.queue.front()->delay) {
            std::shared_ptr<TrackEntry> next = t.queue.front();
            t.queue.pop_front();
            // The overshoot becomes the new entry's start time: a trackTime of 1.3 against a delay
            // of 1.0 starts it at 0.3, times its own timeScale.
            next->trackTime = (t.current->trackTime - next->delay) * next->timeScale;
            next->delay = 0;
            retire(t.current);
            t.current = next;
            advance(*next, 0.0f);
        }
    }
    if (completed_.empty()) return;
    std::vector<std::shared_ptr<TrackEntry>> fired;
    // Swapped out first, so a callback that calls update() fills a separate list instead of
    // changing the one being walked.
    fired.swap(completed_);
    for (auto& e : fired) {
        if (e->onComplete) e->onComplete(*e);
        if (onComplete) onComplete(*e);
    }
    fired.clear();
    if (completed_.empty()) completed_.swap(fired); // keep the capacity for the next frame
}

void SkeletonAnimationState::apply(std::vector<BoneLocal>& pose) const {
    if (!data_) return;
    // Rising track order is what lets a higher track overwrite a lower one.
    for (const Track& t : tracks_) {
        const TrackEntry* e = t.current.get();
        if (!e || e->delay > 0 || !e->animation) continue;
        const float time = e->animationTime();
        for (const BoneTimeline& tl : e->animation->timelines) {
            const std::size_t b = static_cast<std::size_t>(tl.bone);
            if (b >= pose.size()) continue;
            // Offsets are taken from the setup pose, not from `pose`, so tracks do not add up:
            // setup 10 with 20 on track 0 and 5 on track 1 gives 15. `pose` must not have more
            // bones than the data.
            const BoneData& setup = data_->bones[b];
            BoneLocal& p = pose[b];
            float x = 0, y = 0;
            tl.sample(time, x, y);
            switch (tl.property) {
            case BoneProperty::Rotate:
                p.rotation = setup.rotation + x;
                break;
            case BoneProperty::Translate:
                p.x = setup.x + x;
                p.y = setup.y + y;
                break;
            case BoneProperty::Scale:
                p.scaleX = setup.scaleX * x;
                p.scaleY = setup.scaleY * y;
                break;
            }
        }
    }
}

} // namespace engine
