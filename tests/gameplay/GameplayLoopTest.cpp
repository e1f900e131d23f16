// The run on a real screen with generated songs: the mode table and camera speed, misses and
// game over per mode, level completion, and the restart.
#include <gtest/gtest.h>

#include "app/SongLaunch.hpp"
#include "engine/render/Text.hpp"
#include "gameplay/CountdownView.hpp"
#include "gameplay/GameplayTestSupport.hpp"

using gameplaytest::Screen;

namespace {

// Plays generated songs through Screen and checks the controller's state, the scene and the
// screens that open. The usual path is to wait for isSongReady, call startGame, run until
// flagGameState changes, then step on in fractions of a second to see what follows. PerMode
// repeats its tests for each row of the mode table, while WithContent holds those that need one
// set mode; both are skipped when the resources have not been built. The tiles are a fixed set of
// 30 that moves between trackedNotes and tilesPool, which several tests use as a check that none
// is lost.
struct ModeCase {
    GameMode mode;
    // The three are tied: in each row speed is 15.4 * pitch * scaleDistance. NORMAL gives 15.4 *
    // 1.0 * 0.7 = 10.78 and EXPERT 15.4 * 1.2 * 1.0 = 18.48, so changing one means working out the
    // speed again.
    float pitch, scaleDistance, speed; // speed: world units per second
    // The two add up to 3 in each row, as a mode takes its lives away by counting misses before
    // the first note.
    int startMisses, missesToLose;
    float dW, dH;
};
void PrintTo(const ModeCase& k, std::ostream* os) {
    *os << app::SongLaunch::modeWord(k.mode) << ": pitch " << k.pitch << ", " << k.speed << " units/s, "
        << "misses at start: " << k.startMisses;
}

class PerMode : public ::testing::TestWithParam<ModeCase> {
protected:
    // A skip in SetUp keeps the test body from running, so no Screen is built without its
    // resources.
    void SetUp() override {
        if (!gameplaytest::haveResources()) GTEST_SKIP() << "build tamberlit_resources first";
    }
};

// The lane art sits over the tiles' lanes: each lane centred between two dividers, all lanes as
// wide, its guide and receptor on its centre at the crosshair's height.
void expectLaneArtOverTheLanes(const InGameController& c) {
    // An ASSERT here leaves only this helper, and the calling test goes on. The check has to come
    // first, since the lane centres are read from the pool's front tile.
    ASSERT_FALSE(c.tilesPool.empty());
    const std::array<float, 4>& lane = c.tilesPool.front()->posX;
    // Four lanes need five dividers; the loop reads lines[i + 1], up to index 4.
    ASSERT_EQ(c.lines.size(), 5u);
    for (std::size_t i = 0; i < 4; ++i) {
        const float left = c.lines[i]->transform.localPosition.x, right = c.lines[i + 1]->transform.localPosition.x;
        EXPECT_LT(left, lane[i]) << "lane " << i;
        EXPECT_GT(right, lane[i]) << "lane " << i;
        EXPECT_NEAR(lane[i] - left, right - lane[i], 1e-4f) << "lane " << i << " is centred between its dividers";
        ASSERT_NE(c.laneMarks[i], nullptr);
        EXPECT_FLOAT_EQ(c.laneMarks[i]->transform.localPosition.x, lane[i]);
        EXPECT_FLOAT_EQ(c.laneMarks[i]->transform.localPosition.y, c.target->transform.localPosition.y);
    }
    EXPECT_NEAR(c.lines[1]->transform.localPosition.x - c.lines[0]->transform.localPosition.x,
                c.lines[4]->transform.localPosition.x - c.lines[3]->transform.localPosition.x, 1e-4f)
        << "the outer lanes are as wide as the inner ones";
}

TEST_P(PerMode, SetUpFollowsTheMode) {
    const ModeCase& k = GetParam();
    Screen s(k.mode, 2);
    InGameController& c = *s.c;
    EXPECT_FLOAT_EQ(s.song->pitch, k.pitch);
    EXPECT_FLOAT_EQ(c.scaleDistance, k.scaleDistance);
    EXPECT_NEAR(c.speed, k.speed, 1e-4f);
    // defaultSpeed is the same in every mode, equal to NORMAL's speed; only speed follows the
    // mode.
    EXPECT_NEAR(c.defaultSpeed, 10.78f, 1e-4f);
    EXPECT_EQ(c.countNoteMissed, k.startMisses);
    EXPECT_FLOAT_EQ(c.deltaWidthComparation, k.dW);
    EXPECT_FLOAT_EQ(c.deltaHeightComparation, k.dH);
    // Hearts lost to the mode are hidden from index 2 down.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(s.gc->starLives[static_cast<std::size_t>(i)]->activeSelf(), i < 3 - k.startMisses) << i;
    expectLaneArtOverTheLanes(c);
}

TEST_P(PerMode, GameOverAtTheModesMiss) {
    const ModeCase& k = GetParam();
    Screen s(k.mode, 2);
    InGameController& c = *s.c;
    // startGame comes after the song is ready, here and in the other tests that play one.
    ASSERT_TRUE(s.runUntil([&] { return c.isSongReady(); }, 5.0f));
    c.startGame();
    // Parked at the right edge, the crosshair is out of reach of every lane in every mode.
    c.target->transform.localPosition.x = c.camWidth - c.myTarget.halfWidthInWP;
    // Waits for any state other than playing, so the next check is what tells a loss from a
    // completed level.
    ASSERT_TRUE(s.runUntil([&] { return c.flagGameState != GameState::ISPLAYING; }, 90.0f));
    EXPECT_EQ(c.flagGameState, GameState::MOVINGCAMERABACK);
    EXPECT_EQ(c.countNoteMissed, InGameController::MAXIMUM_NOTE_MISSED);
    // Only notes really missed are stored, while countNoteMissed includes the mode's head start:
    // HARD begins at 1, loses at 3 and has 2 entries here.
    EXPECT_EQ(static_cast<int>(c.trackedPosNotesMissed.size()), k.missesToLose);
    EXPECT_EQ(c.score, 0);
    EXPECT_EQ(c.countFailed, 1);
    for (engine::Object* heart : s.gc->starLives) EXPECT_FALSE(heart->activeSelf());
    EXPECT_EQ(s.gc->statNoteMissed->text, "0/3");
    // Taken at the moment of the loss. The camera then slides back at 13 units per second, 3.25
    // units in 0.25 s, with 0.3 to spare for the frame steps.
    const float camY = c.tileCamera->transform().localPosition.y;
    s.seconds(0.25f);
    EXPECT_NEAR(c.tileCamera->transform().localPosition.y, camY - 13.0f * 0.25f, 0.3f);
    s.seconds(0.1f);
    EXPECT_EQ(c.flagGameState, GameState::GAMEOVER);
    // The resume offer counts 4, 3, 2, 1 from 0.6 s after the loss, then the results open.
    ASSERT_NE(c.myCountDown, nullptr);
    // Held by reference, so each check below reads the label's present text.
    const engine::Text& count = *c.myCountDown->lbCountdown;
    s.seconds(0.3f); // 0.65 s
    EXPECT_TRUE(c.myCountDown->object().activeInHierarchy());
    EXPECT_EQ(count.text, "4");
    // Starting from 0.65 s, each step lands 0.05 s after a change of number: 1.65, 2.65 and 3.65
    // s.
    for (const char* shown : {"3", "2", "1"}) {
        s.seconds(1.0f);
        EXPECT_EQ(count.text, shown);
        EXPECT_FALSE(s.gc->isGameOverScreenShow());
    }
    s.seconds(1.0f); // 4.65 s
    EXPECT_FALSE(c.myCountDown->object().activeInHierarchy());
    EXPECT_EQ(count.text, "4") << "the label is ready for the next offer";
    EXPECT_TRUE(s.gc->isGameOverScreenShow());
    EXPECT_TRUE(c.trackedNotes.empty());
    // All 30 tiles are back in the pool, the missed ones and those still ahead alike.
    EXPECT_EQ(c.tilesPool.size(), 30u);
}

// EXPERT reaches HARD's speed through its higher pitch, with a smaller scaleDistance, and shares
// its two deltas. The test names come from modeWord.
INSTANTIATE_TEST_SUITE_P(Modes, PerMode,
                         ::testing::Values(ModeCase{GameMode::NORMAL, 1.0f, 0.7f, 10.78f, 0, 3, 0.5f, 1.1f},
                                           ModeCase{GameMode::HARD, 1.0f, 1.2f, 18.48f, 1, 2, 0.75f, 1.2f},
                                           ModeCase{GameMode::EXPERT, 1.2f, 1.0f, 18.48f, 2, 1, 0.75f, 1.2f}),
                         [](const auto& info) { return std::string(app::SongLaunch::modeWord(info.param.mode)); });

class WithContent : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gameplaytest::haveResources()) GTEST_SKIP() << "build tamberlit_resources first";
    }
};

TEST_F(WithContent, LevelCompletesOnceTheFieldIsEmptyAndTheMusicHasEnded) {
    Screen s(GameMode::NORMAL, 1);
    InGameController& c = *s.c;
    c.isDeveloping = true; // every note leaving the view counts as pressed
    ASSERT_TRUE(s.runUntil([&] { return c.isSongReady(); }, 5.0f));
    c.startGame();
    // Completion needs both an empty field and ended music; the checks below look at each of them.
    ASSERT_TRUE(s.runUntil([&] { return c.flagGameState == GameState::LEVELCOMPLETED; }, 60.0f));
    // Allows up to three notes of the total not to be counted as pressed.
    EXPECT_GE(c.countNotePressed + 3, c.musicGameController->totalNoteCount);
    EXPECT_TRUE(c.trackedNotes.empty());
    EXPECT_TRUE(c.musicGameController->IsEnd());
    EXPECT_FALSE(s.gc->isLevelCompleteShown());
    // The results open about 1 s after the state changes: not yet at 0.95 s, shown at 1.05 s.
    s.seconds(0.95f);
    EXPECT_FALSE(s.gc->isLevelCompleteShown());
    s.seconds(0.1f);
    EXPECT_TRUE(s.gc->isLevelCompleteShown());
    EXPECT_EQ(s.gc->levelCompleteTitle->text, "Tutorial");
    EXPECT_EQ(s.gc->computeStarGot(), 3) << "a song played to its end fills the bar";
}

TEST_F(WithContent, LaneArtFollowsTheWiderTabletLanes) {
    Screen s(GameMode::NORMAL, 0, 2048, 2732); // about 8 inches at the headless 420 dpi
    // Must hold first, or the check below would only look at the phone layout again. The diagonal
    // is about 3414 pixels, and 3414 / 420 is about 8.1 inches.
    ASSERT_TRUE(s.c->isTablet);
    expectLaneArtOverTheLanes(*s.c);
}

TEST_F(WithContent, OneNoteLeavesTheViewPerFrame) {
    Screen s(GameMode::NORMAL, 2);
    InGameController& c = *s.c;
    ASSERT_TRUE(s.runUntil([&] { return c.isSongReady(); }, 5.0f));
    c.flagGameState = GameState::ISPLAYING;
    c.target->transform.localPosition.x = c.camWidth - c.myTarget.halfWidthInWP;
    // Jump the camera past the first three notes: they are dealt with one per frame.
    TileInfo* second = c.trackedNotes[1];
    TileInfo* third = c.trackedNotes[2];
    c.tileCamera->transform().localPosition.y = third->transform().localPosition.y + 10.0f;
    // Called by hand in place of a frame, so each call can be checked on its own: one call may
    // remove one note, however many are out of view.
    c.checkNotesVisibleInCamera();
    EXPECT_EQ(c.trackedNotes.front(), second);
    c.checkNotesVisibleInCamera();
    EXPECT_EQ(c.trackedNotes.front(), third);
    // The three sizes must still add up to 30: a note that leaves the front has to turn up as a
    // miss or in the pool, not vanish or count twice.
    EXPECT_EQ(c.trackedNotes.size() + c.trackedPosNotesMissed.size() + c.tilesPool.size(), 30u);
}

TEST_F(WithContent, RestartGoesBackToTheStartOfTheSong) {
    Screen s(GameMode::HARD, 3);
    InGameController& c = *s.c;
    ASSERT_TRUE(s.runUntil([&] { return c.isSongReady(); }, 5.0f));
    c.startGame();
    s.seconds(8.0f);
    // Values that differ from the starting ones, so the checks after Restart can't pass just
    // because nothing had changed. The 8 s of play do the same for the camera and the notes.
    c.score = 1050;
    c.countFailed = 2;
    c.target->transform.localPosition.x = 1.0f;
    c.Restart();
    EXPECT_EQ(c.flagGameState, GameState::PREPARE);
    EXPECT_EQ(c.score, 0);
    EXPECT_EQ(c.countFailed, 0);
    EXPECT_EQ(c.countNoteMissed, 1); // HARD counts one miss from the start again
    EXPECT_EQ(c.scoreText->text, "0");
    EXPECT_EQ(c.tileCamera->transform().localPosition, (engine::Vec3{0, 0, 0}));
    EXPECT_EQ(c.target->transform.localPosition, c.savedTargetLocalPos);
    // The first thirty notes are laid out again, and pendingEventIdx stands at 30 to match.
    EXPECT_EQ(c.trackedNotes.size(), 30u);
    EXPECT_EQ(c.musicGameController->pendingEventIdx, 30);
}

TEST_F(WithContent, PauseAndResumeFromAnyState) {
    Screen s(GameMode::NORMAL, 2);
    InGameController& c = *s.c;
    ASSERT_TRUE(s.runUntil([&] { return c.isSongReady(); }, 5.0f));
    // Called without startGame before it: resuming has to reach the playing state from there too.
    c.resumeGame();
    EXPECT_EQ(c.flagGameState, GameState::ISPLAYING);
    c.pauseGame();
    EXPECT_EQ(c.flagGameState, GameState::PAUSE);
    // Read after the pause and compared exactly, since a paused camera may not move at all in ten
    // frames.
    const float y = c.tileCamera->transform().localPosition.y;
    s.frame(10);
    EXPECT_EQ(c.tileCamera->transform().localPosition.y, y);
}

} // namespace

namespace {

// A song handed to a play screen that already exists (a download finishing while one is up)
// reloads into it: the reset that follows must not give HARD and EXPERT three lives.
TEST(ReloadedSong, KeepsTheModesLives) {
    if (!gameplaytest::haveResources()) GTEST_SKIP() << "build tamberlit_resources first";
    // lives is the label's text, 3 less startMisses: HARD starts with 1 miss and shows 2/3.
    struct Case {
        GameMode mode;
        int startMisses;
        const char* lives;
    };
    for (const Case& k :
         {Case{GameMode::NORMAL, 0, "3/3"}, Case{GameMode::HARD, 1, "2/3"}, Case{GameMode::EXPERT, 2, "1/3"}}) {
        // Adds the lives text to failure messages, as the loop would otherwise not show which mode
        // failed.
        SCOPED_TRACE(k.lives);
        Screen s(k.mode, 2);
        ASSERT_TRUE(s.runUntil([&] { return s.c->isSongReady(); }, 5.0f));
        // The callback sets this through a reference, so it has to outlive the wait below.
        bool reloaded = false;
        s.gc->reinitGameComponent(s.song, [&] { reloaded = true; });
        // Waits for the callback as well, because isSongReady was already true from the first load
        // and could end the wait too soon.
        ASSERT_TRUE(s.runUntil([&] { return reloaded && s.c->isSongReady(); }, 5.0f));
        EXPECT_EQ(s.c->countNoteMissed, k.startMisses);
        EXPECT_EQ(s.gc->statNoteMissed->text, k.lives);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(s.gc->starLives[static_cast<std::size_t>(i)]->activeSelf(), i < 3 - k.startMisses) << i;
    }
}

} // namespace
