// Priming, delayed start, fade-out, volume ducking and pitch of the music, on the virtual audio
// device with a real decoded MP3.
#include <gtest/gtest.h>

#include "TimelineFixture.hpp"
#include "engine/Log.hpp"

using namespace timeline_test;

namespace {

// Runs the controller's music transport against a source that really decodes and plays: loading
// and priming, the delayed start, pause and resume, fades, ducking, pitch and unloading. Nothing
// moves on its own. Each test calls the controller, steps frames of a sixtieth of a second, then
// reads the source and the controller's public state. The target's playing flag matters as much as
// the calls, since the controller consults it when the one-second start delay runs out.
constexpr int RATE = 44100;

class MusicPlayback : public TimelineFixture {
protected:
    void SetUp() override {
        TimelineFixture::SetUp();
        // The last of the eight events lies at 3.5 s, inside the 4 s of audio; a chart that
        // outlasts its audio is refused.
        writeSong("Tune", 4.0f, evenlySpaced(8, RATE / 2));
    }
    // Loaded, section set and the music playing for a moment.
    void startMusic() {
        loadSection(song("Tune"));
        target.playing = true;
        mgc->StartPlaying();
        // Sixty frames use up the start delay and six more let the music get going.
        frames(60 + 6);
        ASSERT_TRUE(source->isPlaying());
    }
};

} // namespace

TEST_F(MusicPlayback, PrimingPlaysSilentlyForOneSecondThenLeavesTheMusicPausedAtZero) {
    writeSong("Prime", 3.0f, evenlySpaced(4, RATE));
    int calls = 0;
    mgc->Setup(song("Prime"), [&] { ++calls; });
    frame(); // the load sequence waits one frame, then loads and primes
    ASSERT_NE(mgc->playingChart, nullptr);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_TRUE(source->mute());
    frames(30);
    EXPECT_GT(mgc->playingChart->latestProcessedSample(), 0) << "the muted audio really plays";

    // One frame loaded the song and thirty followed, so these 29 make 59 since the load.
    frames(29);
    EXPECT_EQ(calls, 0) << "59 frames after the load, the second is not over";
    frame();
    EXPECT_EQ(calls, 1) << "one second after priming began";
    EXPECT_FALSE(source->isPlaying());
    EXPECT_FALSE(source->mute());
    EXPECT_EQ(source->time(), 0.0f);
    EXPECT_EQ(mgc->playingChart->latestProcessedSample(), 0) << "timing state reset";
    frames(30);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(source->timeSamples(), 0) << "left paused";
}

TEST_F(MusicPlayback, DelayedStartHappensOnlyIfPlayIsStillOnAfterOneSecond) {
    struct Row {
        int stopPlayAfterFrames; // -1: never
        bool musicStarts;
    };
    // The stop is applied before frame f runs, so 59 pauses with one frame of the delay left. The
    // -1 never equals f, and 70 frames outlast the delay.
    for (const Row& r : {Row{-1, true}, Row{1, false}, Row{30, false}, Row{59, false}}) {
        SCOPED_TRACE(r.stopPlayAfterFrames);
        loadSection(song("Tune"));
        target.playing = true;
        mgc->StartPlaying();
        for (int f = 0; f < 70; ++f) {
            if (f == r.stopPlayAfterFrames) {
                target.playing = false; // the player paused the run
                mgc->Pause();
            }
            frame();
        }
        EXPECT_EQ(source->isPlaying(), r.musicStarts);
        if (!r.musicStarts) {
            EXPECT_EQ(source->timeSamples(), 0) << "never started";
        }
        // The rows share one controller, so each must hand over a stopped one.
        mgc->Restart();
    }
}

TEST_F(MusicPlayback, StartPlayingRewindsToTheSectionStart) {
    loadSection(song("Tune", 1.5f, 3.0f));
    source->setTime(2.2f);
    target.playing = true;
    mgc->StartPlaying();
    // Checked before any frame runs: the rewind belongs to the call, not to the end of the delay.
    EXPECT_FLOAT_EQ(source->time(), 1.5f);
    frames(61);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_GE(source->time(), 1.5f);
}

TEST_F(MusicPlayback, SecondFadeoutIsIgnoredAndTheVolumeComesBack) {
    startMusic();
    int first = 0, second = 0;
    mgc->fadeout([&] { ++first; });
    mgc->fadeout([&] { ++second; });
    EXPECT_TRUE(mgc->isVolumeFadingOut);
    EXPECT_LT(source->volume(), 1.0f) << "the first step happens at once";
    frames(2);
    EXPECT_GT(source->volume(), 0.0f);
    EXPECT_LT(source->volume(), 0.7f);
    EXPECT_TRUE(source->isPlaying());

    frames(6); // 0.1 s of game time in all, plus a frame or two of rounding
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_FALSE(mgc->isVolumeFadingOut);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->time(), 0.0f);
    EXPECT_EQ(source->volume(), 1.0f);

    frames(10);
    EXPECT_EQ(first, 1) << "called once";
    int third = 0;
    mgc->fadeout([&] { ++third; }); // a finished fade does not block the next one
    frames(8);
    EXPECT_EQ(third, 1);
}

TEST_F(MusicPlayback, MinVolumeOnlyFromFullVolumeAndStopRestoresIt) {
    struct Row {
        float volume;
        bool playing;
        float afterDuck;
        float afterStop;
    };
    for (const Row& r : {Row{1.0f, true, 0.0f, 1.0f}, Row{0.5f, true, 0.5f, 0.5f}, Row{1.0f, false, 1.0f, 1.0f}}) {
        SCOPED_TRACE(testing::Message() << "volume " << r.volume << (r.playing ? " playing" : " paused"));
        // Minus one means no volume is saved. Setting it by hand keeps one row's saved volume out
        // of the next.
        mgc->currVolume = -1.0f;
        startMusic();
        source->setVolume(r.volume);
        if (!r.playing) mgc->Pause();
        mgc->SetMinVolumeIfNeeded();
        EXPECT_EQ(source->volume(), r.afterDuck);
        // A duck that changes nothing must save nothing. From 1.0 while playing, the volume drops
        // to 0 and 1.0 is saved; from 0.5 it stays, and so does the -1.
        EXPECT_EQ(mgc->currVolume, r.afterDuck == r.volume ? -1.0f : r.volume);
        mgc->stop();
        EXPECT_FALSE(source->isPlaying());
        EXPECT_EQ(source->volume(), r.afterStop);
        mgc->Restart();
    }
}

TEST_F(MusicPlayback, RestoreWithNothingSavedLeavesTheVolume) {
    startMusic();
    source->setVolume(0.3f);
    mgc->RestoreToCurrVolume();
    EXPECT_EQ(source->volume(), 0.3f);
}

TEST_F(MusicPlayback, PitchTakesEffectAtTheNextStart) {
    startMusic();
    ASSERT_EQ(source->pitch(), 1.0f);
    mgc->setPitch(1.2f);
    frames(3);
    EXPECT_EQ(source->pitch(), 1.0f) << "music already playing keeps its speed";
    EXPECT_EQ(mgc->savedPitch, 1.2f);

    mgc->Pause();
    // A new start is what copies the saved pitch to the source, at once and before the delay.
    mgc->StartPlaying();
    EXPECT_EQ(source->pitch(), 1.2f);
    frames(60);
    const auto before = source->timeSamples();
    frames(30);
    // Thirty frames at pitch 1.2 should cover 26460 samples, give or take 441. At normal speed
    // they would cover 22050, far outside that margin.
    EXPECT_NEAR(static_cast<double>(source->timeSamples() - before), 1.2 * RATE / 2, RATE * 0.01)
        << "half a second of game time plays 0.6 s of music";

    // Unlike setPitch, this changes the playing source and the saved value together.
    mgc->ResetToOrginalSpeed();
    EXPECT_EQ(source->pitch(), 1.0f);
    EXPECT_EQ(mgc->savedPitch, 1.0f);
}

TEST_F(MusicPlayback, PauseLogsAndResumeContinues) {
    // Opened before the song loads, so the count of one below also covers the pause that ends
    // priming.
    engine::LogCapture log;
    startMusic();
    mgc->Pause();
    EXPECT_EQ(log.count("pause music"), 1);
    const auto at = source->timeSamples();
    frames(10);
    EXPECT_EQ(source->timeSamples(), at);
    mgc->ForcePause();
    EXPECT_EQ(log.count("pause music"), 1) << "ForcePause is silent";
    mgc->Resume();
    // Ten frames are far fewer than the start delay, so Resume has to continue without it.
    frames(10);
    EXPECT_GT(source->timeSamples(), at) << "continues from where it paused";
}

TEST_F(MusicPlayback, UnloadSoundFileDropsTheClipOnce) {
    engine::LogCapture log;
    loadSection(song("Tune"));
    // Kept so that the clip can still be asked whether it is loaded after the source has let go of
    // it.
    auto clip = source->clip();
    ASSERT_NE(clip, nullptr);
    mgc->UnloadSoundFile();
    EXPECT_EQ(source->clip(), nullptr);
    EXPECT_FALSE(clip->loaded());
    mgc->UnloadSoundFile();
    EXPECT_EQ(log.count("Unload sound file"), 1);
}
