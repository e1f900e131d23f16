/*
 * Stands between callers and whichever device is active: a call on a voice number looks up its
 * record in voices_, notes what a move will need, and goes on to active() under the inner number.
 * Until there is an answer, step() drives early_ and polls arrival_; when a device comes, moveTo()
 * rebuilds the voices in use on it and sets late_, which turns active() over to it. After that
 * step() only forwards.
 */
#include "engine/audio/DeferredAudioDevice.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

DeferredAudioDevice::DeferredAudioDevice(Arrival arrival) : arrival_(std::move(arrival)) {}

DeferredAudioDevice::Voice* DeferredAudioDevice::find(int voice) {
    // Covers freed slots as well as numbers out of range, so a call on a destroyed voice does
    // nothing, and a query gives false or 0.0.
    if (voice < 0 || static_cast<std::size_t>(voice) >= voices_.size() || !voices_[voice].used) return nullptr;
    return &voices_[static_cast<std::size_t>(voice)];
}

const DeferredAudioDevice::Voice* DeferredAudioDevice::find(int voice) const {
    return const_cast<DeferredAudioDevice*>(this)->find(voice);
}

int DeferredAudioDevice::createVoice() {
    // The lowest free slot is taken, so a destroyed voice's number can come back for a new voice.
    std::size_t i = 0;
    while (i < voices_.size() && voices_[i].used) ++i;
    if (i == voices_.size()) voices_.emplace_back();
    voices_[i] = Voice{true, active().createVoice(), nullptr, 1.0f, 1.0f};
    return static_cast<int>(i);
}

void DeferredAudioDevice::destroyVoice(int voice) {
    if (Voice* v = find(voice)) {
        active().destroyVoice(v->inner);
        *v = Voice{};
    }
}

void DeferredAudioDevice::setClip(int voice, std::shared_ptr<AudioClip> clip) {
    if (Voice* v = find(voice)) {
        // Copied before the move below, as moveTo() has to hand the clip to the new device.
        v->clip = clip;
        active().setClip(v->inner, std::move(clip));
    }
}

void DeferredAudioDevice::setPitch(int voice, float pitch) {
    if (Voice* v = find(voice)) {
        // Kept without negatives because moveTo() multiplies by it: a negative pitch would put the
        // starting place behind the one reached.
        v->pitch = std::max(0.0f, pitch);
        active().setPitch(v->inner, pitch);
    }
}

void DeferredAudioDevice::setGain(int voice, float gain) {
    if (Voice* v = find(voice)) {
        v->gain = gain;
        active().setGain(v->inner, gain);
    }
}

void DeferredAudioDevice::play(int voice) {
    if (const Voice* v = find(voice)) active().play(v->inner);
}

void DeferredAudioDevice::pause(int voice) {
    if (const Voice* v = find(voice)) active().pause(v->inner);
}

void DeferredAudioDevice::stop(int voice) {
    if (const Voice* v = find(voice)) active().stop(v->inner);
}

void DeferredAudioDevice::seek(int voice, std::int64_t sampleFrame) {
    if (const Voice* v = find(voice)) active().seek(v->inner, sampleFrame);
}

bool DeferredAudioDevice::isPlaying(int voice) const {
    const Voice* v = find(voice);
    return v && active().isPlaying(v->inner);
}

bool DeferredAudioDevice::isPaused(int voice) const {
    const Voice* v = find(voice);
    return v && active().isPaused(v->inner);
}

double DeferredAudioDevice::position(int voice) const {
    const Voice* v = find(voice);
    return v ? active().position(v->inner) : 0.0;
}

double DeferredAudioDevice::startDelay(int voice) const {
    const Voice* v = find(voice);
    return v ? active().startDelay(v->inner) : 0.0;
}

double DeferredAudioDevice::reportedPosition(int voice) const {
    const Voice* v = find(voice);
    return v ? active().reportedPosition(v->inner) : 0.0;
}

void DeferredAudioDevice::step(double now, double dt) {
    if (!arrival_) {
        active().step(now, dt);
        return;
    }
    // The voices reach this frame's place first, so the ones that move start from there; the
    // device they move to is not stepped again this frame.
    early_.step(now, dt);
    std::optional<std::unique_ptr<AudioDevice>> answer = arrival_();
    if (!answer) return;
    // Cleared for a nullptr answer too, so arrival_ is not asked again and the voices stay on
    // early_.
    arrival_ = nullptr;
    if (*answer) moveTo(std::move(*answer));
}

void DeferredAudioDevice::moveTo(std::unique_ptr<AudioDevice> device) {
    for (Voice& v : voices_) {
        if (!v.used) continue;
        const int old = v.inner;
        // Read before destroyVoice(), which wipes the slot: afterwards early_ would answer false
        // and 0.0.
        const bool playing = early_.isPlaying(old);
        const bool paused = early_.isPaused(old);
        const double at = early_.position(old); // sample frames
        early_.destroyVoice(old);
        v.inner = device->createVoice();
        device->setClip(v.inner, v.clip);
        device->setPitch(v.inner, v.pitch);
        device->setGain(v.inner, v.gain);
        if (!v.clip) continue;
        if (playing) {
            // What is played now is heard a start delay later, when the clock is that far on.
            const double ahead = std::max(0.0, device->startDelay(v.inner)) * v.clip->frequency() * v.pitch;
            // At frame 10000, with a delay of 0.05 s, 44100 Hz and pitch 1, ahead is 2205 and the
            // voice starts from 12205; at pitch 2 ahead is 4410, as the clip runs twice as fast.
            const double from = at + ahead;
            // The voice already has its new inner number, clip, pitch and gain, so a later play()
            // still reaches it.
            if (from >= static_cast<double>(v.clip->samples())) continue; // it ends before it would be heard
            device->seek(v.inner, std::llround(from));
            device->play(v.inner);
        } else if (paused) {
            // Played for an instant to be paused at its place: silently, in case the mixer runs between.
            device->setGain(v.inner, 0.0f);
            device->seek(v.inner, std::llround(at));
            device->play(v.inner);
            device->pause(v.inner);
            device->setGain(v.inner, v.gain);
        } else if (at > 0) {
            device->seek(v.inner, std::llround(at)); // taken at the next play
        }
    }
    // Set only once the loop is done, so active() switches to a device that already has the voices
    // in use.
    late_ = std::move(device);
}

} // namespace engine
