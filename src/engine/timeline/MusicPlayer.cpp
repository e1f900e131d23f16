/*
 * Links one scene AudioSource to one chart. On awake the player registers with TimelineService,
 * whose audio step then calls advance() on it; loadChart() hands the clip to the source, and
 * onDestroy() undoes both links. The timeline pointer is null before awake and after destruction,
 * so uses of it are guarded.
 */
#include "engine/timeline/MusicPlayer.hpp"

#include "engine/Object.hpp"
#include "engine/Scene.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/timeline/TimelineService.hpp"

namespace engine {

void MusicPlayer::awake() {
    timeline_ = &scene().service<TimelineService>();
    timeline_->addPlayer(this);
}

void MusicPlayer::onDestroy() {
    // The player owns the chart it loaded: a chart left in the scene's timeline would outlive the
    // screen that played it.
    if (timeline_ && chart_) timeline_->unloadChart(chart_.get());
    chart_.reset();
    if (timeline_) timeline_->removePlayer(this);
    timeline_ = nullptr;
}

// Looked up on first use and cached. TimelineService::objectDestroyed clears the cache when the
// source's object goes, so a later call searches again.
AudioSource* MusicPlayer::source() {
    if (!source_ && !isDestroyed()) source_ = object().get<AudioSource>();
    return source_;
}

void MusicPlayer::loadChart(std::shared_ptr<Chart> chart, std::int64_t startSample, bool autoPlay) {
    if (chart_ && chart_ != chart && timeline_) timeline_->unloadChart(chart_.get());
    chart_ = std::move(chart);
    if (!chart_) return;
    if (timeline_) timeline_->loadChart(chart_);
    if (AudioSource* src = source()) {
        src->setClip(chart_->audioClip());
        src->setTimeSamples(startSample);
        if (autoPlay) src->play();
    }
}

void MusicPlayer::play() {
    if (AudioSource* src = source()) src->play();
}

void MusicPlayer::pause() {
    if (AudioSource* src = source()) src->pause();
}

bool MusicPlayer::isPlaying() {
    AudioSource* src = source();
    return src && src->isPlaying();
}

void MusicPlayer::advance() {
    if (!chart_ || isDestroyed()) return;
    AudioSource* src = source();
    // A position in some other clip would mean nothing in this chart.
    if (!src || src->isDestroyed() || !src->isPlaying() || src->clip() != chart_->audioClip()) return;
    chart_->setLatestProcessedSample(src->timeSamples());
}

} // namespace engine
