/*
 * Models playback as arithmetic: a voice is a record in a reusable slot with a state and a place
 * in sample frames, and step() moves the playing ones. A clip must be set before play() or seek()
 * has any effect, and setting one stops and rewinds the voice.
 */
#include "engine/audio/VirtualAudioDevice.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

int VirtualAudioDevice::createVoice() {
    for (std::size_t i = 0; i < voices_.size(); ++i)
        if (!voices_[i].used) {
            voices_[i] = Voice{};
            voices_[i].used = true;
            return static_cast<int>(i);
        }
    voices_.push_back(Voice{});
    voices_.back().used = true;
    return static_cast<int>(voices_.size() - 1);
}

void VirtualAudioDevice::destroyVoice(int voice) {
    if (Voice* v = find(voice)) *v = Voice{};
}

VirtualAudioDevice::Voice* VirtualAudioDevice::find(int voice) {
    if (voice < 0 || static_cast<std::size_t>(voice) >= voices_.size() || !voices_[voice].used) return nullptr;
    return &voices_[voice];
}

const VirtualAudioDevice::Voice* VirtualAudioDevice::find(int voice) const {
    return const_cast<VirtualAudioDevice*>(this)->find(voice);
}

void VirtualAudioDevice::setClip(int voice, std::shared_ptr<AudioClip> clip) {
    if (Voice* v = find(voice)) {
        v->clip = std::move(clip);
        v->state = State::Stopped;
        // The old place counted frames of the old clip. A caller restoring a place therefore seeks
        // after setClip().
        v->position = 0;
    }
}

void VirtualAudioDevice::play(int voice) {
    Voice* v = find(voice);
    if (!v || !v->clip) return;
    // seek() may leave the place at samples() itself, where nothing is left to play. Otherwise the
    // place is kept, so a paused voice resumes.
    if (v->position >= static_cast<double>(v->clip->samples())) v->position = 0;
    v->state = State::Playing;
}

void VirtualAudioDevice::pause(int voice) {
    if (Voice* v = find(voice); v && v->state == State::Playing) v->state = State::Paused;
}

void VirtualAudioDevice::stop(int voice) {
    if (Voice* v = find(voice)) {
        v->state = State::Stopped;
        v->position = 0;
    }
}

bool VirtualAudioDevice::isPlaying(int voice) const {
    const Voice* v = find(voice);
    return v && v->state == State::Playing;
}

bool VirtualAudioDevice::isPaused(int voice) const {
    const Voice* v = find(voice);
    return v && v->state == State::Paused;
}

void VirtualAudioDevice::seek(int voice, std::int64_t sampleFrame) {
    Voice* v = find(voice);
    if (!v || !v->clip) return;
    v->position = static_cast<double>(std::clamp<std::int64_t>(sampleFrame, 0, v->clip->samples()));
}

double VirtualAudioDevice::position(int voice) const {
    const Voice* v = find(voice);
    return v ? v->position : 0.0;
}

void VirtualAudioDevice::setPitch(int voice, float pitch) {
    // step() checks only for the clip's end, so a negative pitch would run the place below 0.
    if (Voice* v = find(voice)) v->pitch = std::max(0.0f, pitch);
}

void VirtualAudioDevice::setGain(int voice, float gain) {
    if (Voice* v = find(voice)) v->gain = gain;
}

float VirtualAudioDevice::gain(int voice) const {
    const Voice* v = find(voice);
    return v ? v->gain : 0.0f;
}

void VirtualAudioDevice::step(double, double dt) {
    for (Voice& v : voices_) {
        if (!v.used || v.state != State::Playing || !v.clip) continue;
        // At 44100 Hz and pitch 1, a dt of 1/60 s adds 735 frames; pitch 0 holds the place while
        // the voice still counts as playing.
        v.position += dt * static_cast<double>(v.pitch) * static_cast<double>(v.clip->frequency());
        if (v.position >= static_cast<double>(v.clip->samples())) {
            // Leaves the voice as stop() does: the overshoot is dropped and the next play() starts
            // from 0.
            v.state = State::Stopped;
            v.position = 0;
        }
    }
}

} // namespace engine
