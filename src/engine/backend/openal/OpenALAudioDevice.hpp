#pragma once
// The window build's audio device: OpenAL Soft, one AL source per voice.
//
// OpenAL moves a source's offset in whole mixer periods (about 23 ms), so a position read
// straight from it jitters by a period. While a voice plays, position() is a smoothed clock
// instead: it runs on the engine clock x pitch, is pulled a fraction of its error each frame
// toward the latency-compensated device position, never runs backwards, and snaps on play,
// pause and seek (see SmoothedClock). A play or a seek snaps it to the sample that will be heard
// at the frame's time, the new position less the start delay, so it has nothing to catch up.
//
// A clip that fits in the stream's queue is uploaded whole to one AL buffer, shared by its voices;
// a longer one (music) streams: each voice decodes it into a few AL buffers queued on its source,
// refilled at every step, so its PCM is never held whole. The device position of a streaming
// voice is the clip frame at the head of its queue plus OpenAL's offset into the queue.
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioDevice.hpp"
#include "engine/audio/SmoothedClock.hpp"

namespace engine {

class OpenALAudioDevice : public AudioDevice {
public:
    struct Context; // the shared ALC device and context, and the clip buffers uploaded to it
    struct Stream;  // a streaming voice's decoder and queue of AL buffers

    // The process's OpenAL device being opened on a worker thread: OpenAL's start takes a few
    // milliseconds, which a window spends starting SDL meanwhile. Handed to open(); one never
    // handed over closes its device when it goes.
    class Opening {
    public:
        Opening() = default; // nothing being opened
        Opening(Opening&&) noexcept = default;
        Opening& operator=(Opening&&) noexcept = default;
        ~Opening();

        // Still opening: taking it over now would wait.
        bool underWay() const;

    private:
        friend class OpenALAudioDevice;
        struct Result {
            std::shared_ptr<Context> context; // nullptr when it did not open
            std::string error;                // why, for the log line
        };
        std::future<Result> result_;
    };

    // Chooses OpenAL's driver for the process, once: the default output when it opens (tried in a
    // child process), else the null output. It may set the environment, so it runs on the main
    // thread before other threads start; the first open does it when nobody did before.
    static void chooseDriver();
    // Starts opening the process's OpenAL device unless one is open already. The driver is chosen
    // first, on the calling thread, before the worker starts.
    [[nodiscard]] static Opening openInBackground();
    // `now` gives the engine clock in seconds. Opens the process's OpenAL device (shared by every
    // OpenALAudioDevice alive), or takes over `opening` (waiting for it); falls back to OpenAL's
    // null driver on machines without a sound card. nullptr, with a log line, when no device
    // opens at all.
    [[nodiscard]] static std::unique_ptr<OpenALAudioDevice> open(std::function<double()> now, Opening opening = {});
    // The device closes on a worker thread when its last OpenALAudioDevice goes (closing waits for
    // OpenAL's mixer); this waits until it has. A new device, and the process's end, wait anyway.
    static void waitForClose();
    ~OpenALAudioDevice() override;

    Kind kind() const override { return Kind::OpenAL; }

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

    // The smoothed clock at any engine time `nowSeconds` at or after the last step (for polling
    // between frames), in seconds of the clip; the frozen position when not playing.
    double smoothedSeconds(int voice, double nowSeconds) const;
    // What the device reports right now, latency-compensated (the sample being heard), in sample
    // frames; may lie before the play position just after a play.
    double devicePosition(int voice) const;
    std::string deviceName() const;
    double mixerPeriodSeconds() const;

private:
    OpenALAudioDevice(std::shared_ptr<Context> context, std::function<double()> now);

    enum class State { Stopped, Playing, Paused };
    struct Voice {
        bool used = false;
        unsigned source = 0; // AL source name
        std::shared_ptr<AudioClip> clip;
        unsigned buffer = 0;            // the clip's AL buffer, from the first play on
        std::unique_ptr<Stream> stream; // instead of `buffer`, for a clip longer than the queue
        State state = State::Stopped;
        double position = 0; // sample frames while not playing (where the next play starts)
        float pitch = 1;
        float gain = 1;
        SmoothedClock clock; // while playing
        double reported = 0; // sample frames, the device's latency-compensated position at the last step
    };
    Voice* find(int voice);
    const Voice* find(int voice) const;
    double nominalRate(const Voice& v) const; // clip sample frames per engine second
    double clamp(const Voice& v, double samples) const;
    double readDevice(const Voice& v) const;
    double startDelay(const Voice& v) const; // seconds
    double queueStart(const Voice& v) const; // sample frames: the clip frame OpenAL's offset counts from
    void startStream(Voice& v, double samples);
    bool refillStream(Voice& v);
    void dropStream(Voice& v);
    void snap(Voice& v, double samples);
    void attachBuffer(Voice& v);
    void releaseBuffer(Voice& v);

    std::shared_ptr<Context> context_;
    std::function<double()> now_;
    std::vector<Voice> voices_;
    // When the last step ran: the engine's clock stands still through a frame, the mixer does not.
    std::chrono::steady_clock::time_point stepped_{};
};

} // namespace engine
