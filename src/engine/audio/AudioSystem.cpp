#include "engine/audio/AudioSystem.hpp"

#include <atomic>

#include "engine/Log.hpp"
#include "engine/audio/OpenALAudioDevice.hpp"
#include "engine/audio/VirtualAudioDevice.hpp"

namespace engine {
namespace {
std::atomic<AudioDevice::Kind> defaultKind{AudioDevice::Kind::Virtual};
}

void AudioSystem::setDefaultDeviceKind(DeviceKind kind) { defaultKind = kind; }
AudioSystem::DeviceKind AudioSystem::defaultDeviceKind() { return defaultKind; }

AudioSystem::AudioSystem(Scene& scene) : scene_(scene) {
    if (defaultKind == DeviceKind::OpenAL) {
        const Time* time = &scene_.time();
        device_ = OpenALAudioDevice::open([time] { return time->unscaledTime; });
        if (!device_) Log::warn("no audio output: sources run on the virtual device");
    }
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
