#pragma once
// An audio device whose output opens late: its voices play on the virtual device until the real
// one has opened, then move over to it as they stand (clip, pitch, gain, playing or paused, and
// the place reached). The window shows its first picture without waiting for OpenAL, whose start
// takes 5-10 ms of page faults and a mixer thread; the sound starts a frame or two later.
//
// The place of a playing voice carries on: the real voice is sought ahead by its start delay, so
// the first sample heard is the one the game's clock has reached when it is heard, and position()
// does not step back. The first start delay's worth of sound (tens of milliseconds) goes unheard.
//
// Voice numbers are this device's own and stay valid across the move.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/audio/AudioDevice.hpp"
#include "engine/audio/VirtualAudioDevice.hpp"

namespace engine {

class DeferredAudioDevice : public AudioDevice {
public:
    // Asked at the start of each audio step until it has an answer: nullopt while the output is
    // still opening; then the device, or nullptr when none opened (the voices stay virtual).
    using Arrival = std::function<std::optional<std::unique_ptr<AudioDevice>>()>;

    explicit DeferredAudioDevice(Arrival arrival);

    // The kind of device the voices play on now.
    Kind kind() const override { return active().kind(); }

    int createVoice() override;
    void destroyVoice(int voice) override;

    void setClip(int voice, std::shared_ptr<AudioClip> clip) override;
    void play(int voice) override;
    void pause(int voice) override;
    void stop(int voice) override;
    bool isPlaying(int voice) const override;
    bool isPaused(int voice) const override;

    void seek(int voice, std::int64_t sampleFrame) override;
    double position(int voice) const override;
    double startDelay(int voice) const override;
    double reportedPosition(int voice) const override;

    void setPitch(int voice, float pitch) override;
    void setGain(int voice, float gain) override;

    void step(double now, double dt) override;

private:
    // What a voice was told that the device it plays on cannot be asked for.
    struct Voice {
        bool used = false;
        int inner = -1; // the voice on the active device
        std::shared_ptr<AudioClip> clip;
        float pitch = 1;
        float gain = 1;
    };

    AudioDevice& active() { return late_ ? *late_ : static_cast<AudioDevice&>(early_); }
    const AudioDevice& active() const { return late_ ? *late_ : static_cast<const AudioDevice&>(early_); }
    Voice* find(int voice); // nullptr when the voice is not in use
    const Voice* find(int voice) const;
    void moveTo(std::unique_ptr<AudioDevice> device);

    Arrival arrival_; // empty once answered
    VirtualAudioDevice early_;
    std::unique_ptr<AudioDevice> late_;
    std::vector<Voice> voices_;
};

} // namespace engine
