#pragma once
// The scene's audio bookkeeping: owns the audio device and steps it in the audio phase of every
// frame, so each update of a frame sees one position per source. Audio sources find it with
// scene().service<AudioSystem>().
#include <memory>

#include "engine/Scene.hpp"
#include "engine/audio/AudioDevice.hpp"

namespace engine {

class AudioSystem : public SceneService {
public:
    static constexpr FramePhase PHASE = FramePhase::Audio;
    using DeviceKind = AudioDevice::Kind;

    // The device kind that new audio systems open: the engine picks Virtual for headless runs and
    // OpenAL for the window; Virtual when nothing was chosen.
    static void setDefaultDeviceKind(DeviceKind kind);
    static DeviceKind defaultDeviceKind();

    explicit AudioSystem(Scene& scene);
    ~AudioSystem() override;

    AudioDevice& device() { return *device_; }
    void step(FramePhase phase) override;

private:
    Scene& scene_;
    std::unique_ptr<AudioDevice> device_;
};

} // namespace engine
