#pragma once
// Plays one clip. A clip that plays to its end stops and its time goes back to 0; a time set
// while paused or stopped takes effect at the next play. While playing, time() is a smoothed
// clock (see OpenALAudioDevice) so positions never run backwards or jitter by a mixer period; it
// tells the sample being heard, which trails the play position by the output's latency.
#include <cstdint>
#include <memory>
#include <optional>

#include "engine/Component.hpp"
#include "engine/audio/AudioClip.hpp"

namespace engine {

class AudioDevice;

class AudioSource : public Component {
public:
    void awake() override;
    void onDestroy() override;

    std::shared_ptr<AudioClip> clip() const;
    void setClip(std::shared_ptr<AudioClip> clip); // stops the source

    float time() const; // seconds
    void setTime(float seconds);
    std::int64_t timeSamples() const; // sample frames
    // What the output last reported, seconds: time() before smoothing (see AudioDevice).
    double reportedTime() const;
    void setTimeSamples(std::int64_t s);

    float pitch() const; // playback speed; 1 = normal
    void setPitch(float p);
    float volume() const; // 0..1 (values above 1 are kept but output is capped)
    void setVolume(float v);
    bool mute() const;
    void setMute(bool m);

    void play(); // from the current time (or the start after a stop)
    // Plays so that the current time is heard at engine time `dueTime` (unscaled seconds, at or
    // before now): a call that comes late, and an output heard late, start that much further into
    // the clip. For music whose picture was laid out in advance.
    void playOnSchedule(double dueTime);
    // While the source plays on the schedule of its last playOnSchedule: the time (seconds) that
    // schedule says is heard at this frame, where time() is where the output has actually got to.
    // Nullopt when it plays otherwise (play(), a seek or a pitch change since) or not at all.
    std::optional<double> scheduledTime() const;
    void pause();
    void unPause();
    void stop(); // time back to 0
    bool isPlaying() const;

    // The device-side voice behind this source (implementation detail of the audio devices).
    int voiceId() const { return voice_; }

private:
    void applyGain();

    AudioDevice* device_ = nullptr; // the scene's AudioSystem device; null after onDestroy
    int voice_ = -1;
    std::shared_ptr<AudioClip> clip_;
    float pitch_ = 1;
    float volume_ = 1;
    bool mute_ = false;
    // The last schedule: clip time scheduleFrom_ (seconds) heard at engine time scheduleDue_
    // (unscaled seconds); kept only while onSchedule_.
    bool onSchedule_ = false;
    double scheduleDue_ = 0.0;
    double scheduleFrom_ = 0.0;
};

} // namespace engine
