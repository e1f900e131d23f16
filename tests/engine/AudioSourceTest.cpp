// Audio sources on the virtual device, driven through the audio step as the frame loop does.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "AudioFixtures.hpp"
#include "engine/Scene.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/audio/AudioSystem.hpp"
#include "engine/audio/VirtualAudioDevice.hpp"

using namespace engine;

namespace {

constexpr float FRAME = 1.0f / 60.0f;

struct Rig {
    Scene scene;
    AudioSource& source = scene.createObject("music").add<AudioSource>();

    explicit Rig(double seconds = 12.0, int rate = 44100) {
        source.setClip(AudioClip::fromPcm(audiofixtures::makeSignal(rate, 2, seconds), rate, 2, "signal"));
    }
    void frames(int n, float dt = FRAME) {
        for (int i = 0; i < n; ++i) {
            scene.time().beginFrame(dt);
            scene.stepServices(FramePhase::Audio);
            scene.startAndUpdateComponents();
        }
    }
    VirtualAudioDevice& device() { return dynamic_cast<VirtualAudioDevice&>(scene.service<AudioSystem>().device()); }
};

} // namespace

TEST(AudioSource, BareSceneUsesTheVirtualDevice) {
    Rig rig;
    EXPECT_EQ(rig.scene.service<AudioSystem>().device().kind(), AudioDevice::Kind::Virtual);
}

TEST(AudioSource, PlayedToTheEndStopsAtTimeZero) {
    Rig rig(1.0); // 44100 frames: the 60th frame of 735 reaches the end
    rig.source.play();
    rig.frames(59);
    EXPECT_TRUE(rig.source.isPlaying());
    EXPECT_EQ(rig.source.timeSamples(), 59 * 735);
    rig.frames(1);
    EXPECT_FALSE(rig.source.isPlaying());
    EXPECT_EQ(rig.source.timeSamples(), 0);
    EXPECT_EQ(rig.source.time(), 0.0f);
    rig.frames(10);
    EXPECT_EQ(rig.source.timeSamples(), 0);
    // It can be played again from the start.
    rig.source.play();
    rig.frames(2);
    EXPECT_EQ(rig.source.timeSamples(), 2 * 735);
}

TEST(AudioSource, PauseKeepsThePositionAndBothResumesContinue) {
    Rig rig;
    rig.source.play();
    rig.frames(30);
    rig.source.pause();
    EXPECT_FALSE(rig.source.isPlaying());
    rig.frames(30);
    EXPECT_EQ(rig.source.timeSamples(), 30 * 735);
    rig.source.unPause();
    rig.frames(10);
    EXPECT_EQ(rig.source.timeSamples(), 40 * 735);
    // play() on a paused source continues too, it does not restart.
    rig.source.pause();
    rig.frames(5);
    rig.source.play();
    rig.frames(1);
    EXPECT_EQ(rig.source.timeSamples(), 41 * 735);
    // unPause() does nothing to a stopped source.
    rig.source.stop();
    rig.source.unPause();
    rig.frames(3);
    EXPECT_FALSE(rig.source.isPlaying());
    EXPECT_EQ(rig.source.timeSamples(), 0);
}

TEST(AudioSource, TimeSetWhileNotPlayingTakesEffectAtTheNextPlay) {
    struct Case {
        const char* name;
        bool pauseFirst; // paused (after some play) rather than stopped
        bool useSeconds; // setTime rather than setTimeSamples
    };
    for (const Case c : {Case{"stopped, seconds", false, true}, Case{"stopped, samples", false, false},
                         Case{"paused, seconds", true, true}, Case{"paused, samples", true, false}}) {
        SCOPED_TRACE(c.name);
        Rig rig;
        if (c.pauseFirst) {
            rig.source.play();
            rig.frames(7);
            rig.source.pause();
        }
        if (c.useSeconds)
            rig.source.setTime(2.5f);
        else
            rig.source.setTimeSamples(110250);
        EXPECT_EQ(rig.source.timeSamples(), 110250);
        EXPECT_FLOAT_EQ(rig.source.time(), 2.5f);
        rig.frames(20);
        EXPECT_EQ(rig.source.timeSamples(), 110250) << "moved before play";
        rig.source.play();
        rig.frames(4);
        EXPECT_EQ(rig.source.timeSamples(), 110250 + 4 * 735);
    }
}

TEST(AudioSource, StopRewindsAndSeekWhilePlayingActsAtOnce) {
    Rig rig;
    rig.source.play();
    rig.frames(10);
    rig.source.setTime(1.0f);
    EXPECT_EQ(rig.source.timeSamples(), 44100);
    rig.frames(1);
    EXPECT_EQ(rig.source.timeSamples(), 44100 + 735);
    rig.source.stop();
    EXPECT_EQ(rig.source.timeSamples(), 0);
    rig.source.play();
    rig.frames(1);
    EXPECT_EQ(rig.source.timeSamples(), 735);
    // Times outside the clip are held to it.
    rig.source.setTime(-3.0f);
    EXPECT_EQ(rig.source.timeSamples(), 0);
    rig.source.setTime(99.0f);
    EXPECT_EQ(rig.source.timeSamples(), rig.source.clip()->samples());
}

TEST(AudioSource, PlayOnScheduleStartsAsFarInAsTheCallIsLate) {
    // The call comes `lateFrames` frames after the time it was due; the music then stands where it
    // would had it started on time, in clip samples at the source's pitch.
    struct Case {
        const char* name;
        int lateFrames;
        float pitch;
        bool pausedFirst; // a resume rather than a first start
    };
    for (const Case c : {Case{"on time", 0, 1.0f, false}, Case{"a frame late", 1, 1.0f, false},
                         Case{"three frames late, faster", 3, 1.2f, false}, Case{"a resume", 2, 1.0f, true}}) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.source.setPitch(c.pitch);
        std::int64_t from = 22050;
        if (c.pausedFirst) {
            rig.source.play();
            rig.frames(6);
            rig.source.pause();
            from = rig.source.timeSamples();
        } else {
            rig.source.setTimeSamples(from);
        }
        rig.frames(1);
        const double due = rig.scene.time().unscaledTime;
        rig.frames(c.lateFrames);
        rig.source.playOnSchedule(due);
        const double expected = static_cast<double>(from) + c.lateFrames * 735.0 * c.pitch;
        EXPECT_NEAR(static_cast<double>(rig.source.timeSamples()), expected, 1.0);
        rig.frames(2);
        EXPECT_NEAR(static_cast<double>(rig.source.timeSamples()), expected + 2 * 735.0 * c.pitch, 1.0);
    }
    // Playing already: the call leaves the music alone.
    Rig rig;
    rig.source.play();
    rig.frames(3);
    rig.source.playOnSchedule(0.0);
    EXPECT_EQ(rig.source.timeSamples(), 3 * 735);
    // So late that the clip is over: it stays ended, not started again from the top.
    Rig ending;
    ending.source.setTimeSamples(ending.source.clip()->samples() - 100);
    ending.frames(1);
    const double due = ending.scene.time().unscaledTime;
    ending.frames(3); // 2205 samples late, past the end
    ending.source.playOnSchedule(due);
    ending.frames(1);
    EXPECT_FALSE(ending.source.isPlaying());
    EXPECT_EQ(ending.source.timeSamples(), 0);
    EXPECT_FALSE(ending.source.scheduledTime().has_value());
}

namespace {

// An output that is heard late: a voice started on it stands still for its first few audio steps,
// as the first buffers of a real output queue do before they reach the speaker.
class LateOutput : public VirtualAudioDevice {
public:
    explicit LateOutput(int heldSteps) : heldSteps_(heldSteps) {}
    void play(int voice) override {
        if (!isPlaying(voice)) held_ = heldSteps_;
        VirtualAudioDevice::play(voice);
    }
    void step(double now, double dt) override {
        if (held_ > 0) {
            --held_;
            return;
        }
        VirtualAudioDevice::step(now, dt);
    }

private:
    int heldSteps_;
    int held_ = 0;
};

} // namespace

TEST(AudioSource, TheScheduleIsKeptApartFromWhereALateOutputHasGot) {
    // What the music was laid out for (the schedule) and what is heard (time()) part by as much as
    // the output is late; the schedule is only told while it still holds.
    struct Case {
        const char* name;
        int lateSteps;
        float pitch;
        const char* thenDo; // "": keep playing; otherwise what ends the schedule
    };
    for (const Case c : {Case{"on time", 0, 1.0f, ""}, Case{"two frames late", 2, 1.0f, ""},
                         Case{"late and faster", 3, 1.25f, ""}, Case{"then played again", 2, 1.0f, "play"},
                         Case{"then a seek", 2, 1.0f, "seek"}, Case{"then a new pitch", 2, 1.0f, "pitch"},
                         Case{"then paused", 2, 1.0f, "pause"}, Case{"then paused and resumed", 2, 1.0f, "unpause"}}) {
        SCOPED_TRACE(c.name);
        Scene scene;
        scene.provideService(std::make_unique<AudioSystem>(scene, std::make_unique<LateOutput>(c.lateSteps)));
        AudioSource& source = scene.createObject("music").add<AudioSource>();
        source.setClip(AudioClip::fromPcm(audiofixtures::makeSignal(44100, 2, 12.0), 44100, 2, "signal"));
        source.setPitch(c.pitch);
        source.setTime(1.0f);
        auto frame = [&] {
            scene.time().beginFrame(FRAME);
            scene.stepServices(FramePhase::Audio);
        };
        frame();
        EXPECT_FALSE(source.scheduledTime()) << "nothing is scheduled yet";
        source.playOnSchedule(scene.time().unscaledTime);
        for (int n = 1; n <= 10; ++n) frame();
        const double scheduled = 1.0 + std::round(10 * 735.0 * c.pitch) / 44100.0; // in whole samples
        ASSERT_TRUE(source.scheduledTime());
        EXPECT_DOUBLE_EQ(*source.scheduledTime(), scheduled);
        EXPECT_NEAR(source.time(), 1.0 + (10 - c.lateSteps) * 735.0 * c.pitch / 44100.0, 1e-6);
        if (std::string(c.thenDo).empty()) continue;
        if (std::string(c.thenDo) == "play") source.play();
        if (std::string(c.thenDo) == "seek") source.setTime(2.0f);
        if (std::string(c.thenDo) == "pitch") source.setPitch(1.5f);
        if (std::string(c.thenDo) == "pause") source.pause();
        if (std::string(c.thenDo) == "unpause") {
            source.pause();
            frame();
            source.unPause();
        }
        frame();
        EXPECT_FALSE(source.scheduledTime());
    }
}

TEST(AudioSource, PitchAdvancesExactlyToTheSampleOverTenSeconds) {
    struct Case {
        int rate;
        int pitchTenths;
    };
    for (const Case c : {Case{44100, 12}, Case{48000, 12}, Case{44100, 10}, Case{48000, 5}, Case{44100, 15}}) {
        const float pitch = static_cast<float>(c.pitchTenths) / 10.0f;
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, pitch " + std::to_string(pitch));
        Rig rig(20.0, c.rate);
        rig.source.setPitch(pitch);
        rig.source.play();
        int mismatches = 0;
        for (int n = 1; n <= 600; ++n) {
            rig.frames(1);
            // n/60 s x pitch x rate, rounded down: 1.5 x 44100 / 60 = 1102.5 keeps its half sample.
            const std::int64_t expected = static_cast<std::int64_t>(c.rate) * c.pitchTenths * n / 600;
            if (rig.source.timeSamples() != expected) ++mismatches;
        }
        EXPECT_EQ(mismatches, 0);
        EXPECT_EQ(rig.source.timeSamples(), static_cast<std::int64_t>(c.rate) * c.pitchTenths);
        EXPECT_NEAR(rig.source.time(), 10.0f * pitch, 1e-4f);
    }
}

TEST(AudioSource, VolumeAndMuteAreKeptAndReachTheDevice) {
    Rig rig;
    const int voice = rig.source.voiceId();
    rig.source.setVolume(0.5f);
    rig.source.setMute(true);
    EXPECT_FLOAT_EQ(rig.source.volume(), 0.5f);
    EXPECT_TRUE(rig.source.mute());
    EXPECT_FLOAT_EQ(rig.device().gain(voice), 0.0f);
    // Playing, stopping and changing the clip leave both alone.
    rig.source.play();
    rig.frames(3);
    rig.source.stop();
    rig.source.setClip(AudioClip::fromPcm(audiofixtures::makeSignal(48000, 1, 1.0), 48000, 1));
    EXPECT_FLOAT_EQ(rig.source.volume(), 0.5f);
    EXPECT_TRUE(rig.source.mute());
    rig.source.setMute(false);
    EXPECT_FLOAT_EQ(rig.device().gain(voice), 0.5f);
    // Above 1 the value is kept (the game's ducking tests it) but the output is capped.
    rig.source.setVolume(1.5f);
    EXPECT_FLOAT_EQ(rig.source.volume(), 1.5f);
    EXPECT_FLOAT_EQ(rig.device().gain(voice), 1.0f);
}

TEST(AudioSource, NewClipStopsAndRewinds) {
    Rig rig;
    rig.source.play();
    rig.frames(10);
    auto other = AudioClip::fromPcm(audiofixtures::makeSignal(44100, 1, 2.0), 44100, 1);
    rig.source.setClip(other);
    EXPECT_EQ(rig.source.clip(), other);
    EXPECT_FALSE(rig.source.isPlaying());
    EXPECT_EQ(rig.source.timeSamples(), 0);
    rig.source.setClip(nullptr);
    rig.source.play();
    EXPECT_FALSE(rig.source.isPlaying());
    EXPECT_EQ(rig.source.time(), 0.0f);
}

TEST(AudioSource, UnloadedClipStillRunsItsLengthInSilence) {
    Rig rig(1.0);
    rig.source.clip()->unloadAudioData();
    rig.source.play();
    rig.frames(59);
    EXPECT_TRUE(rig.source.isPlaying());
    rig.frames(1);
    EXPECT_FALSE(rig.source.isPlaying());
}

TEST(AudioSource, SourcesOfDestroyedObjectsLeaveOthersAlone) {
    Rig rig;
    Object& other = rig.scene.createObject("effect");
    AudioSource& effect = other.add<AudioSource>();
    effect.setClip(AudioClip::fromPcm(audiofixtures::makeSignal(44100, 1, 5.0), 44100, 1));
    effect.play();
    rig.source.play();
    rig.frames(5);
    rig.scene.destroy(other);
    rig.scene.flushDestroys();
    AudioSource& later = rig.scene.createObject("later").add<AudioSource>();
    EXPECT_FALSE(later.isPlaying());
    EXPECT_EQ(later.timeSamples(), 0);
    rig.frames(5);
    EXPECT_EQ(rig.source.timeSamples(), 10 * 735);
}
