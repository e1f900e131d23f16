// Audio sources on OpenAL (the null output on machines without a sound card), in real time.
// Sources are muted so a machine with speakers stays quiet.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

#include "AudioFixtures.hpp"
#include "engine/Scene.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/audio/AudioSystem.hpp"
#include "engine/backend/openal/OpenALAudioDevice.hpp"

using namespace engine;

namespace {

// Gives `scene` an audio system on OpenAL, before any source asks for one; nullptr (and the
// virtual device) when no OpenAL device opens.
OpenALAudioDevice* provideOpenAL(Scene& scene) {
    const Time* time = &scene.time();
    std::unique_ptr<OpenALAudioDevice> device = OpenALAudioDevice::open([time] { return time->unscaledTime; });
    OpenALAudioDevice* opened = device.get();
    scene.provideService(std::make_unique<AudioSystem>(scene, std::move(device)));
    return opened;
}

struct OpenALRig {
    Scene scene;
    OpenALAudioDevice* device = provideOpenAL(scene);
    AudioSource& source = scene.createObject("music").add<AudioSource>();
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
    float lowest = 0; // the smallest time() seen since the last reset
    int backwards = 0;

    void useClip(double seconds) {
        source.setClip(AudioClip::fromPcm(audiofixtures::makeSignal(44100, 2, seconds), 44100, 2, "signal"));
        source.setMute(true);
    }
    // Runs real-time frames at about 60 fps for `seconds` (or until the source stops).
    void run(double seconds, bool untilStopped = false) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        float previous = source.time();
        while (std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::microseconds(16667));
            const auto now = std::chrono::steady_clock::now();
            scene.time().beginFrame(std::chrono::duration<float>(now - last).count());
            last = now;
            scene.stepServices(FramePhase::Audio);
            scene.startAndUpdateComponents();
            if (source.isPlaying() && source.time() < previous) ++backwards;
            previous = source.time();
            if (untilStopped && !source.isPlaying()) return;
        }
    }
};

#define REQUIRE_OPENAL(rig)                                                                                            \
    if (!(rig).device) GTEST_SKIP() << "no OpenAL output on this machine"

} // namespace

TEST(AudioOpenAL, ClipPlayedToTheEndStopsAtTimeZero) {
    OpenALRig rig;
    REQUIRE_OPENAL(rig);
    rig.useClip(0.3);
    const auto start = std::chrono::steady_clock::now();
    rig.source.play();
    rig.run(0.15);
    EXPECT_TRUE(rig.source.isPlaying());
    EXPECT_GT(rig.source.time(), 0.0f);
    rig.run(3.0, true);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(rig.source.isPlaying());
    EXPECT_EQ(rig.source.time(), 0.0f);
    EXPECT_EQ(rig.source.timeSamples(), 0);
    EXPECT_GE(took, 0.28); // it did play in real time
    EXPECT_EQ(rig.backwards, 0);
}

TEST(AudioOpenAL, SeekWhileStoppedAppliesAtPlayAndPauseHoldsThePosition) {
    OpenALRig rig;
    REQUIRE_OPENAL(rig);
    rig.useClip(5.0);
    rig.source.setTime(2.0f);
    rig.run(0.1);
    EXPECT_FLOAT_EQ(rig.source.time(), 2.0f);
    rig.source.play();
    // The clock snaps to the sample heard at the frame's time: the play position, less the time
    // the output takes to be heard (a few mixer periods at most on the null output).
    const double delay = rig.device->startDelay(rig.source.voiceId());
    EXPECT_LT(std::abs(delay), 0.05);
    EXPECT_NEAR(rig.source.time(), 2.0 - delay, 1e-4);
    rig.run(0.4);
    const float playing = rig.source.time();
    EXPECT_GT(playing, 2.15f);
    EXPECT_LT(playing, 2.6f);
    EXPECT_GT(rig.device->devicePosition(rig.source.voiceId()), 2.0 * 44100);
    // What the output said at the last step is what the clock was pulled toward: close to it.
    EXPECT_NEAR(rig.source.reportedTime(), playing, 0.02);

    rig.source.pause();
    EXPECT_FALSE(rig.source.isPlaying());
    const float paused = rig.source.time();
    EXPECT_NEAR(paused, playing, 0.1f); // the mixer's position, at most a couple of periods on
    rig.run(0.3);
    EXPECT_FLOAT_EQ(rig.source.time(), paused);
    rig.source.unPause();
    rig.run(0.3);
    EXPECT_GT(rig.source.time(), paused + 0.1f);
    EXPECT_EQ(rig.backwards, 0);

    rig.source.stop();
    EXPECT_EQ(rig.source.time(), 0.0f);
}

TEST(AudioOpenAL, PitchSpeedsTheClockUp) {
    OpenALRig rig;
    REQUIRE_OPENAL(rig);
    rig.useClip(5.0);
    rig.source.setPitch(1.2f);
    rig.source.play();
    rig.run(0.3); // let the clock settle on the device
    const float from = rig.source.time();
    const double t0 = rig.scene.time().unscaledTime;
    rig.run(1.0);
    const double rate = (rig.source.time() - from) / (rig.scene.time().unscaledTime - t0);
    EXPECT_NEAR(rate, 1.2, 0.1);
    EXPECT_EQ(rig.backwards, 0);
}

// An MP3 clip reaches OpenAL at its first play, decoded straight into the buffer: a seek made
// before then still applies, and the whole decoded length plays.
TEST(AudioOpenAL, AnMp3ClipIsDecodedAtItsFirstPlayAndPlaysItsWholeLength) {
    OpenALRig rig;
    REQUIRE_OPENAL(rig);
    const auto fixture = audiofixtures::makeMp3(audiofixtures::tempDir("openal-mp3"), 44100, 2, 0.6);
    rig.source.setClip(AudioClip::loadMp3File(fixture.path));
    rig.source.setMute(true);
    ASSERT_NE(rig.source.clip(), nullptr);
    rig.source.setTime(0.2f);
    const auto start = std::chrono::steady_clock::now();
    rig.source.play();
    rig.run(0.15);
    ASSERT_TRUE(rig.source.isPlaying());
    EXPECT_GT(rig.device->devicePosition(rig.source.voiceId()), 0.2 * 44100) << "the seek held";
    rig.run(3.0, true);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(rig.source.isPlaying());
    EXPECT_GE(took, 0.38) << "the 0.4 s left after the seek played in real time";
    EXPECT_LT(took, 1.5);
    EXPECT_EQ(rig.backwards, 0);
}

// A clip longer than the voice's queue streams: its position counts on past the queue's length
// (the clip frame at the queue's head plus OpenAL's offset), a seek while playing, as the game's
// rewind after its muted warm-up second, starts exactly where it asks, a pause and a resume carry
// on from the mixer's position, and it still plays to its end and stops at time 0.
TEST(AudioOpenAL, AStreamedClipKeepsItsPositionThroughSeeksPausesAndToItsEnd) {
    OpenALRig rig;
    REQUIRE_OPENAL(rig);
    const auto fixture = audiofixtures::makeMp3(audiofixtures::tempDir("openal-stream"), 44100, 2, 3.0);
    rig.source.setClip(AudioClip::loadMp3File(fixture.path));
    rig.source.setMute(true);
    ASSERT_NE(rig.source.clip(), nullptr);
    const int voice = rig.source.voiceId();
    rig.source.play();
    rig.run(1.6); // past the queue: every buffer has been played and refilled at least once
    ASSERT_TRUE(rig.source.isPlaying());
    EXPECT_NEAR(rig.device->devicePosition(voice) / 44100.0, rig.source.time(), 0.1);
    EXPECT_GT(rig.device->devicePosition(voice), 1.4 * 44100);

    constexpr std::int64_t REWIND = 12345; // sample frames, inside an MPEG frame
    rig.source.setTimeSamples(REWIND);
    // Nothing has been mixed from the new queue yet, or at most a period or two of it.
    EXPECT_GE(rig.device->devicePosition(voice) + 0.05 * 44100, static_cast<double>(REWIND));
    EXPECT_LE(rig.device->devicePosition(voice), static_cast<double>(REWIND) + 0.05 * 44100);
    rig.run(0.5);
    const std::int64_t playing = rig.source.timeSamples();
    EXPECT_GT(playing, REWIND + static_cast<std::int64_t>(0.3 * 44100));
    EXPECT_LT(playing, REWIND + static_cast<std::int64_t>(0.7 * 44100));

    rig.source.pause();
    const std::int64_t paused = rig.source.timeSamples();
    EXPECT_NEAR(static_cast<double>(paused), static_cast<double>(playing), 0.1 * 44100);
    rig.run(0.3);
    EXPECT_EQ(rig.source.timeSamples(), paused);
    rig.source.unPause();
    EXPECT_GE(rig.device->devicePosition(voice) + 0.05 * 44100, static_cast<double>(paused));
    const auto start = std::chrono::steady_clock::now();
    rig.run(5.0, true);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double left = static_cast<double>(rig.source.clip()->samples() - paused) / 44100.0; // seconds
    EXPECT_FALSE(rig.source.isPlaying());
    EXPECT_EQ(rig.source.timeSamples(), 0);
    EXPECT_NEAR(took, left, 0.25) << "the rest played once, in real time";
    EXPECT_EQ(rig.backwards, 0);
}

// The device opens on a worker thread when asked ahead (the window does while SDL starts) and
// closes on one when its last user goes; whichever way it came and went, the next one opens at
// once, plays, and an opening nobody took closes by itself.
TEST(AudioOpenAL, TheDeviceOpensAndClosesOnWorkersAndReopensAtOnce) {
    struct Round {
        const char* how;
        bool ahead;        // through openInBackground
        bool waitForClose; // waits for the last one to have closed first
        bool dropOpening;  // one more opening started and never taken
    };
    const Round rounds[] = {{"directly", false, false, false},
                            {"ahead", true, false, false},
                            {"ahead after the close", true, true, false},
                            {"directly, an opening dropped", false, false, true},
                            {"ahead again", true, false, false}};
    for (const Round& r : rounds) {
        SCOPED_TRACE(r.how);
        if (r.waitForClose) OpenALAudioDevice::waitForClose();
        if (r.dropOpening) OpenALAudioDevice::Opening dropped = OpenALAudioDevice::openInBackground();
        OpenALAudioDevice::Opening opening;
        if (r.ahead) opening = OpenALAudioDevice::openInBackground();
        double clock = 0;
        std::unique_ptr<OpenALAudioDevice> device =
            OpenALAudioDevice::open([&clock] { return clock; }, std::move(opening));
        if (!device) GTEST_SKIP() << "no OpenAL output on this machine";
        EXPECT_FALSE(device->deviceName().empty());
        EXPECT_GT(device->mixerPeriodSeconds(), 0.0);
        const int voice = device->createVoice();
        ASSERT_GE(voice, 0);
        device->setClip(voice, AudioClip::fromPcm(audiofixtures::makeSignal(44100, 2, 0.2), 44100, 2, "signal"));
        device->setGain(voice, 0.0f);
        device->play(voice);
        EXPECT_TRUE(device->isPlaying(voice));
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        clock = 0.06;
        device->step(clock, 0.06);
        EXPECT_GT(device->reportedPosition(voice), 0.0) << "the mixer does not run";
        device->destroyVoice(voice);
    }
}
