// The notes cross the crosshair line with their music in every mode, whatever the frames' length:
// the waits before the music starts (a second) and resumes (after a lost run) seldom end on a
// frame's edge, and the notes on the field were laid out for music that starts on time.
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>

#include "app/RunReport.hpp"
#include "app/SongLaunch.hpp"

#include "SessionHarness.hpp"

using sessiontest::Session;

namespace {

struct SyncCase {
    GameMode mode;
    float fps; // frames per second of game time
};
void PrintTo(const SyncCase& k, std::ostream* os) { *os << app::SongLaunch::modeWord(k.mode) << " at " << k.fps; }

class MusicSync : public ::testing::TestWithParam<SyncCase> {
protected:
    void SetUp() override {
        if (!sessiontest::haveResources()) GTEST_SKIP() << "build the tamberlit_resources target first";
    }
};

// A crossing is interpolated between two frames, so it is exact only to a fraction of a frame's
// music; the mean of many is far closer. Milliseconds.
constexpr double MEAN_LIMIT_MS = 1.0;
constexpr double MAX_LIMIT_MS = 3.0;

// Many notes crossed from the start and after the resume, each time within the limits.
void expectNotesInTime(const app::RunReport& report) {
    ASSERT_GT(report.syncErrors().size(), 10u);
    ASSERT_GT(report.resumedSyncErrors().size(), 10u);
    for (const auto* errors : {&report.syncErrors(), &report.resumedSyncErrors()}) {
        SCOPED_TRACE(errors == &report.syncErrors() ? "from the start" : "after the resume");
        EXPECT_LE(std::fabs(app::RunReport::meanMs(*errors)), MEAN_LIMIT_MS);
        EXPECT_LE(app::RunReport::maxAbsMs(*errors), MAX_LIMIT_MS);
    }
}

TEST_P(MusicSync, NotesCrossTheLineWithTheirMusicAtTheStartAndAfterAResume) {
    const SyncCase& k = GetParam();
    Session s({{"adsLoadDelaySeconds", "0.5"}, {"adsVideoSeconds", "1"}});
    s.frameSeconds = 1.0f / k.fps;
    s.launch(5, k.mode);
    auto& report = s.scene().createObject("RunReport").add<app::RunReport>();
    report.controller = s.c;
    report.screen = s.gc;
    s.bot->enabled = true;
    s.startRun();
    s.seconds(20.0f); // the notes laid out before the music started among them
    ASSERT_TRUE(s.loseRun());
    s.tap("LevelScene/GamePlayScreen/Gameplay/Canvas/ResumeOffer/Offer/WatchVideo");
    ASSERT_TRUE(s.watchAd(1.5f));
    ASSERT_TRUE(s.runUntil([&] { return s.c->flagGameState == GameState::ISPLAYING; }, 5.0f));
    s.bot->enabled = true;
    s.seconds(20.0f);
    expectNotesInTime(report);
    // The virtual output reports the clock's own position: the second measure sees the same.
    const auto& output = report.outputSyncErrors();
    ASSERT_EQ(output.size(), report.syncErrors().size());
    for (std::size_t i = 0; i < output.size(); ++i) EXPECT_NEAR(output[i], report.syncErrors()[i], 1e-5) << i;
}

// 60 fps ends both waits on a frame's edge; the others end them part of the way into a frame.
INSTANTIATE_TEST_SUITE_P(ModesAndFrameRates, MusicSync,
                         ::testing::Values(SyncCase{GameMode::NORMAL, 60.0f}, SyncCase{GameMode::NORMAL, 57.3f},
                                           SyncCase{GameMode::NORMAL, 61.7f}, SyncCase{GameMode::HARD, 60.0f},
                                           SyncCase{GameMode::HARD, 57.3f}, SyncCase{GameMode::EXPERT, 60.0f},
                                           SyncCase{GameMode::EXPERT, 61.7f}),
                         [](const auto& info) {
                             return std::string(app::SongLaunch::modeWord(info.param.mode)) + "_" +
                                    std::to_string(static_cast<int>(std::lround(info.param.fps * 10.0f)));
                         });

// A pause while the music is still due (the second before it starts, the moment before it
// resumes) holds the field still, and the music waits as long: the notes still cross with it.
TEST(MusicSyncPaused, APauseWhileTheMusicIsDueKeepsTheNotesWithIt) {
    if (!sessiontest::haveResources()) GTEST_SKIP() << "build the tamberlit_resources target first";
    Session s({{"adsLoadDelaySeconds", "0.5"}, {"adsVideoSeconds", "1"}});
    s.frameSeconds = 1.0f / 57.3f; // the waits end part of the way into a frame
    s.launch(5, GameMode::NORMAL);
    auto& report = s.scene().createObject("RunReport").add<app::RunReport>();
    report.controller = s.c;
    report.screen = s.gc;
    const auto pauseFor = [&](float seconds) {
        s.pressKey(engine::Key::Back);
        ASSERT_EQ(s.c->flagGameState, GameState::PAUSE);
        s.seconds(seconds);
        s.pressKey(engine::Key::Back);
        ASSERT_EQ(s.c->flagGameState, GameState::ISPLAYING);
    };
    s.bot->enabled = true;
    s.startRun();
    s.seconds(0.4f); // of the second before the music starts
    pauseFor(1.3f);
    s.seconds(20.0f);
    ASSERT_TRUE(s.loseRun());
    s.tap("LevelScene/GamePlayScreen/Gameplay/Canvas/ResumeOffer/Offer/WatchVideo");
    ASSERT_TRUE(s.watchAd(1.5f));
    ASSERT_TRUE(s.runUntil([&] { return s.c->flagGameState == GameState::ISPLAYING; }, 5.0f));
    s.seconds(0.1f); // of the 0.4 s before the music resumes
    pauseFor(0.7f);
    s.bot->enabled = true;
    s.seconds(20.0f);
    expectNotesInTime(report);
}

} // namespace
