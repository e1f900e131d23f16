#pragma once
// The headless audio device: nothing is heard, and every playing voice moves by exactly
// frame time x pitch x sample rate at each audio step, so runs are deterministic.
#include <vector>

#include "engine/audio/AudioDevice.hpp"

namespace engine {

class VirtualAudioDevice : public AudioDevice {
public:
    Kind kind() const override { return Kind::Virtual; }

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

    void setPitch(int voice, float pitch) override;
    void setGain(int voice, float gain) override;
    float gain(int voice) const;

    void step(double now, double dt) override;

private:
    enum class State { Stopped, Playing, Paused };
    struct Voice {
        bool used = false;
        std::shared_ptr<AudioClip> clip;
        State state = State::Stopped;
        // Kept in double and never rounded, so 10 minutes of 1/60 s frames still land on the
        // exact sample.
        double position = 0; // sample frames
        float pitch = 1;
        float gain = 1;
    };
    Voice* find(int voice);
    const Voice* find(int voice) const;

    std::vector<Voice> voices_;
};

} // namespace engine
