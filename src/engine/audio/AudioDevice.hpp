#pragma once
// Where audio sources play: a set of voices, each playing one clip. The virtual device (headless)
// and the OpenAL device (window build) sit behind this interface; the back-end picks one.
//
// Shared rules: positions are in sample frames of the voice's clip; a clip that plays to its end
// stops the voice at position 0; a seek on a voice that is not playing takes effect at the next
// play; play on a paused voice continues where it paused.
#include <cstdint>
#include <memory>

#include "engine/audio/AudioClip.hpp"

namespace engine {

class AudioDevice {
public:
    enum class Kind { Virtual, OpenAL };

    virtual ~AudioDevice() = default;
    virtual Kind kind() const = 0;

    virtual int createVoice() = 0;
    virtual void destroyVoice(int voice) = 0;

    // Stops the voice and puts it at position 0 of the new clip (nullptr: no clip).
    virtual void setClip(int voice, std::shared_ptr<AudioClip> clip) = 0;
    virtual void play(int voice) = 0;
    virtual void pause(int voice) = 0;
    virtual void stop(int voice) = 0;
    virtual bool isPlaying(int voice) const = 0;
    virtual bool isPaused(int voice) const = 0;

    virtual void seek(int voice, std::int64_t sampleFrame) = 0;
    // The voice's position as every update of the current frame sees it, in sample frames
    // (fractional while playing).
    virtual double position(int voice) const = 0;

    // Seconds from the frame's time until a sample that starts playing now is heard: the output's
    // latency plus the part of the frame already run. Nothing is queued on the virtual device.
    virtual double startDelay(int voice) const {
        (void)voice;
        return 0.0;
    }

    // What the output itself said at the frame's audio step, in sample frames: the position()
    // that the smoothed clock was pulled toward, standing still between two mixes. For measuring
    // the clock against the output; the virtual device's position is exact.
    virtual double reportedPosition(int voice) const { return position(voice); }

    virtual void setPitch(int voice, float pitch) = 0; // playback speed, >= 0
    virtual void setGain(int voice, float gain) = 0;   // 0..1, mute already applied

    // The audio step of a frame: `now` is the engine clock at the frame's start and `dt` the
    // frame's duration, both in seconds.
    virtual void step(double now, double dt) = 0;
};

} // namespace engine
