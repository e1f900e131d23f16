#pragma once
// Which skeleton animations play: numbered tracks, each with a current entry and a queue of
// entries that follow it. When several tracks animate the same bone property, the highest track
// wins; a bone property no track animates stays in the setup pose. Changes are immediate (no
// cross-fades).
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/SkeletonData.hpp"

namespace engine {

struct TrackEntry {
    std::string animationName;
    const SkeletonClip* animation = nullptr; // never null for a started entry
    int track = 0;
    bool loop = false;
    float delay = 0;     // seconds: queued entries start this long after the previous entry started
    float trackTime = 0; // seconds played
    float timeScale = 1;
    bool complete = false; // it has played to its end at least once (a loop: once round)
    // Runs each time the entry reaches its end (every loop of a looping entry), before the
    // state's onComplete. It may set animations, also on its own track.
    std::function<void(TrackEntry&)> onComplete;

    float duration() const { return animation ? animation->duration : 0.0f; }
    // The time sampled from the animation: wrapped for a loop, held at the end otherwise.
    float animationTime() const;
};

// One bone's pose in its parent's frame.
struct BoneLocal {
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
};

class SkeletonAnimationState {
public:
    static constexpr int MAX_TRACKS = 16;
    static constexpr const char* EMPTY_ANIMATION = "<empty>";

    explicit SkeletonAnimationState(std::shared_ptr<const SkeletonData> data = nullptr);
    SkeletonAnimationState(const SkeletonAnimationState&) = delete; // entries point into it
    SkeletonAnimationState& operator=(const SkeletonAnimationState&) = delete;
    void setData(std::shared_ptr<const SkeletonData> data); // clears the tracks

    float timeScale = 1;
    // Runs for every entry that reaches its end, after the entry's own callback.
    std::function<void(TrackEntry&)> onComplete;

    // Replaces the track's current entry and queue. nullptr (and a warning) when the skeleton has
    // no such animation or the track number is out of range; the track is then left as it was.
    // The entry stays valid until it is replaced or cleared (its object is then reused for a
    // later entry).
    TrackEntry* setAnimation(int track, std::string_view name, bool loop);
    // Queues an entry after the last one of the track. `delay` > 0: it starts that many seconds
    // after the previous entry started; <= 0: at the previous entry's end (its current loop's end
    // for a loop) plus `delay`. On an empty track it starts after `delay` seconds.
    TrackEntry* addAnimation(int track, std::string_view name, bool loop, float delay = 0);
    // An entry of no timelines: the track stops animating and its bones go back to what lower
    // tracks (or the setup pose) give. There are no cross-fades, so `mixDuration` is ignored.
    TrackEntry* setEmptyAnimation(int track, float mixDuration = 0);
    TrackEntry* current(int track) const;
    void clearTrack(int track);
    void clearTracks();
    int trackCount() const { return static_cast<int>(tracks_.size()); }

    // Advances every track by `dt` seconds, starts queued entries that are due and runs the
    // completion callbacks.
    void update(float dt);
    // Writes the animated bone properties over `pose` (which holds the setup pose).
    void apply(std::vector<BoneLocal>& pose) const;

private:
    struct Track {
        std::shared_ptr<TrackEntry> current;
        std::deque<std::shared_ptr<TrackEntry>> queue;
    };

    std::shared_ptr<TrackEntry> makeEntry(int track, std::string_view name, bool loop);
    std::shared_ptr<TrackEntry> newEntry(int track, std::string_view name, const SkeletonClip* clip, bool loop);
    bool validTrack(int track, std::string_view what) const;
    Track& trackAt(int track);
    void advance(TrackEntry& e, float before);
    // Drops the state's hold on an entry; one that nothing else holds (no callback in progress)
    // is kept for reuse, so a character changing pose on every hit allocates nothing.
    void retire(std::shared_ptr<TrackEntry>& e);
    void retireAll(Track& t);

    std::shared_ptr<const SkeletonData> data_;
    std::vector<Track> tracks_;
    std::vector<std::shared_ptr<TrackEntry>> completed_; // this update's completions
    std::vector<std::shared_ptr<TrackEntry>> spare_;     // retired entries, for reuse
    SkeletonClip empty_{EMPTY_ANIMATION, 0.0f, {}};
};

} // namespace engine
