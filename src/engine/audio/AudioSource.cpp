#include "engine/audio/AudioSource.hpp"

#include <algorithm>
#include <cmath>

#include "engine/Scene.hpp"
#include "engine/audio/AudioDevice.hpp"
#include "engine/audio/AudioSystem.hpp"

namespace engine {

void AudioSource::awake() {
    device_ = &scene().service<AudioSystem>().device();
    voice_ = device_->createVoice();
    device_->setPitch(voice_, pitch_);
    applyGain();
}

void AudioSource::onDestroy() {
    if (device_) device_->destroyVoice(voice_);
    device_ = nullptr;
    voice_ = -1;
}

std::shared_ptr<AudioClip> AudioSource::clip() const { return clip_; }

void AudioSource::setClip(std::shared_ptr<AudioClip> clip) {
    clip_ = std::move(clip);
    if (device_) device_->setClip(voice_, clip_);
}

float AudioSource::time() const {
    if (!device_ || !clip_ || clip_->frequency() <= 0) return 0.0f;
    return static_cast<float>(device_->position(voice_) / clip_->frequency());
}

double AudioSource::reportedTime() const {
    if (!device_ || !clip_ || clip_->frequency() <= 0) return 0.0;
    return device_->reportedPosition(voice_) / clip_->frequency();
}

void AudioSource::setTime(float seconds) {
    if (!clip_) return;
    setTimeSamples(std::llround(static_cast<double>(seconds) * clip_->frequency()));
}

std::int64_t AudioSource::timeSamples() const {
    if (!device_ || !clip_) return 0;
    return static_cast<std::int64_t>(std::floor(device_->position(voice_)));
}

void AudioSource::setTimeSamples(std::int64_t s) {
    onSchedule_ = false;
    if (device_ && clip_) device_->seek(voice_, s);
}

float AudioSource::pitch() const { return pitch_; }

void AudioSource::setPitch(float p) {
    onSchedule_ = false;
    pitch_ = std::max(0.0f, p);
    if (device_) device_->setPitch(voice_, pitch_);
}

float AudioSource::volume() const { return volume_; }

void AudioSource::setVolume(float v) {
    volume_ = std::max(0.0f, v);
    applyGain();
}

bool AudioSource::mute() const { return mute_; }

void AudioSource::setMute(bool m) {
    mute_ = m;
    applyGain();
}

void AudioSource::applyGain() {
    if (device_) device_->setGain(voice_, mute_ ? 0.0f : std::min(volume_, 1.0f));
}

void AudioSource::play() {
    onSchedule_ = false;
    if (device_ && clip_) device_->play(voice_);
}

void AudioSource::playOnSchedule(double dueTime) {
    if (!device_ || !clip_ || device_->isPlaying(voice_)) return;
    const double late = std::max(0.0, scene().time().unscaledTime - dueTime);
    const double at = device_->position(voice_); // sample frames; still while it does not play
    const double from = clip_->frequency() > 0 ? at / clip_->frequency() : 0.0;
    const double skip = (late + device_->startDelay(voice_)) * pitch_ * clip_->frequency(); // sample frames
    // Whole samples, so a call on time (a headless frame sum a hair past its due) moves nothing.
    if (std::llround(skip) > 0) {
        // So late that the clip is over by now: it ends, as it would have on time, rather than
        // starting again from the top (a seek to the end plays from 0).
        if (std::llround(at + skip) >= clip_->samples()) {
            device_->stop(voice_);
            return;
        }
        device_->seek(voice_, std::llround(at + skip));
    }
    device_->play(voice_);
    onSchedule_ = true;
    scheduleDue_ = dueTime;
    scheduleFrom_ = from;
}

std::optional<double> AudioSource::scheduledTime() const {
    if (!onSchedule_ || !isPlaying() || clip_->frequency() <= 0) return std::nullopt;
    // In whole samples, as the output counts them: engine time is a sum of frame steps that lands
    // a hair off the sample a device on time has reached.
    const double frequency = clip_->frequency();
    const double since =
        std::round(static_cast<double>(pitch_) * (scene().time().unscaledTime - scheduleDue_) * frequency);
    return scheduleFrom_ + since / frequency;
}

void AudioSource::pause() {
    onSchedule_ = false; // unPause() carries on from where it paused, off the schedule
    if (device_) device_->pause(voice_);
}

void AudioSource::unPause() {
    if (device_ && device_->isPaused(voice_)) device_->play(voice_);
}

void AudioSource::stop() {
    if (device_) device_->stop(voice_);
}

bool AudioSource::isPlaying() const { return device_ && device_->isPlaying(voice_); }

} // namespace engine
