#pragma once
// Plays a chart's audio on an AudioSource and keeps the chart's processed position in step with
// it: in every frame's audio step, while the source plays the chart's clip, its position is copied
// into the chart. A position set while paused or stopped reaches the chart once playing resumes.
#include <cstdint>
#include <memory>

#include "engine/Component.hpp"
#include "engine/timeline/Chart.hpp"

namespace engine {

class AudioSource;
class TimelineService;

class MusicPlayer : public Component {
public:
    void awake() override;
    void onDestroy() override;

    // Loads the chart into the scene's timeline (unloading the one this player had; the player
    // owns it and unloads it when destroyed), gives the
    // source its clip at `startSample`, and plays only when `autoPlay` is set.
    void loadChart(std::shared_ptr<Chart> chart, std::int64_t startSample = 0, bool autoPlay = false);
    const std::shared_ptr<Chart>& chart() const { return chart_; }

    // The source defaults to the AudioSource on this object.
    AudioSource* source();
    void setSource(AudioSource* source) { source_ = source; }

    void play();
    void pause();
    bool isPlaying();

    // The hand-over of one frame; run by TimelineService in the audio step.
    void advance();

private:
    friend class TimelineService;
    std::shared_ptr<Chart> chart_;
    AudioSource* source_ = nullptr;
    TimelineService* timeline_ = nullptr;
};

} // namespace engine
