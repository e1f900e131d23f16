#pragma once
// The scene's audio bookkeeping: owns the audio device and steps it in the audio phase of every
// frame, so each update of a frame sees one position per source. Audio sources find it with
// scene().service<AudioSystem>(). The engine installs it with its back-end's device (OpenAL in
// the window, the virtual device headless); one made on first use in a bare scene plays on the
// virtual device.
#include <memory>

#include "engine/Scene.hpp"
#include "engine/audio/AudioDevice.hpp"

namespace engine {

class AudioSystem : public SceneService {
public:
    static constexpr FramePhase PHASE = FramePhase::Audio;

    explicit AudioSystem(Scene& scene);
    // Plays on `device`; the virtual device when it is nullptr.
    AudioSystem(Scene& scene, std::unique_ptr<AudioDevice> device);
    ~AudioSystem() override;

    AudioDevice& device() { return *device_; }
    void step(FramePhase phase) override;

private:
    Scene& scene_;
    std::unique_ptr<AudioDevice> device_;
};

} // namespace engine
