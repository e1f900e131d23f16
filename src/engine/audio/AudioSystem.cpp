#include "engine/audio/AudioSystem.hpp"

#include "engine/audio/VirtualAudioDevice.hpp"

namespace engine {

AudioSystem::AudioSystem(Scene& scene) : AudioSystem(scene, nullptr) {}

AudioSystem::AudioSystem(Scene& scene, std::unique_ptr<AudioDevice> device)
    : scene_(scene), device_(std::move(device)) {
    if (!device_) device_ = std::make_unique<VirtualAudioDevice>();
}

AudioSystem::~AudioSystem() = default;

void AudioSystem::step(FramePhase) {
    // Sound hardware plays in real time whatever the game's time scale, and the virtual device
    // stands in for it, so both move by the unscaled frame time.
    const Time& t = scene_.time();
    device_->step(t.unscaledTime, t.unscaledDeltaTime);
}

} // namespace engine
