#include "engine/audio/DeferredAudioDevice.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

DeferredAudioDevice::DeferredAudioDevice(Arrival arrival) : arrival_(std::move(arrival)) {}

const DeferredAudioDevice::Voice* DeferredAudioDevice::find(int voice) const {
    if (voice < 0 || static_cast<std::size_t>(voice) >= voices_.size() || !voices_[voice].used) return nullptr;
    return &voices_[static_cast<std::size_t>(voice)];
}

int DeferredAudioDevice::inner(int voice) const {
    const Voice* v = find(voice);
    return v ? v->inner : -1;
}

int DeferredAudioDevice::createVoice() {
    std::size_t i = 0;
    while (i < voices_.size() && voices_[i].used) ++i;
    if (i == voices_.size()) voices_.emplace_back();
    voices_[i] = Voice{true, active().createVoice(), nullptr, 1.0f, 1.0f};
    return static_cast<int>(i);
}

void DeferredAudioDevice::destroyVoice(int voice) {
    if (!find(voice)) return;
    active().destroyVoice(inner(voice));
    voices_[static_cast<std::size_t>(voice)] = Voice{};
}

void DeferredAudioDevice::setClip(int voice, std::shared_ptr<AudioClip> clip) {
    if (!find(voice)) return;
    Voice& v = voices_[static_cast<std::size_t>(voice)];
    v.clip = clip;
    active().setClip(v.inner, std::move(clip));
}

void DeferredAudioDevice::setPitch(int voice, float pitch) {
    if (!find(voice)) return;
    Voice& v = voices_[static_cast<std::size_t>(voice)];
    v.pitch = std::max(0.0f, pitch);
    active().setPitch(v.inner, pitch);
}

void DeferredAudioDevice::setGain(int voice, float gain) {
    if (!find(voice)) return;
    Voice& v = voices_[static_cast<std::size_t>(voice)];
    v.gain = gain;
    active().setGain(v.inner, gain);
}

void DeferredAudioDevice::play(int voice) {
    if (find(voice)) active().play(inner(voice));
}

void DeferredAudioDevice::pause(int voice) {
    if (find(voice)) active().pause(inner(voice));
}

void DeferredAudioDevice::stop(int voice) {
    if (find(voice)) active().stop(inner(voice));
}

void DeferredAudioDevice::seek(int voice, std::int64_t sampleFrame) {
    if (find(voice)) active().seek(inner(voice), sampleFrame);
}

bool DeferredAudioDevice::isPlaying(int voice) const { return find(voice) && active().isPlaying(inner(voice)); }

bool DeferredAudioDevice::isPaused(int voice) const { return find(voice) && active().isPaused(inner(voice)); }

double DeferredAudioDevice::position(int voice) const { return find(voice) ? active().position(inner(voice)) : 0.0; }

double DeferredAudioDevice::startDelay(int voice) const {
    return find(voice) ? active().startDelay(inner(voice)) : 0.0;
}

double DeferredAudioDevice::reportedPosition(int voice) const {
    return find(voice) ? active().reportedPosition(inner(voice)) : 0.0;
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
    arrival_ = nullptr;
    if (*answer) moveTo(std::move(*answer));
}

void DeferredAudioDevice::moveTo(std::unique_ptr<AudioDevice> device) {
    for (Voice& v : voices_) {
        if (!v.used) continue;
        const int old = v.inner;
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
            const double from = at + ahead;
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
    late_ = std::move(device);
}

} // namespace engine
