// The lane-choosing rule in every mode, the tutorial's forced directions, the height of a
// placement, and spawning when a tile is recycled.
#include <set>

#include <gtest/gtest.h>

#include "app/SongLaunch.hpp"
#include "engine/Random.hpp"
#include "gameplay/LaneChooser.hpp"
#include "gameplay/ModeRules.hpp"

#include "gameplay/GameplayTestSupport.hpp"

using gameplaytest::Screen;

namespace {

constexpr float NONE = InGameController::NO_NEIGHBOUR;

struct LaneCase {
    const char* what;
    GameMode mode;
    int last1, last2, parity; // lane memories and the number of choices made so far
    float yNext, yPrev1, yPrev2, currentY;
    std::set<int> lanes; // every lane the rule may choose
};
void PrintTo(const LaneCase& k, std::ostream* os) {
    *os << app::SongLaunch::modeWord(k.mode) << ", last lanes " << k.last1 << " " << k.last2 << ", may choose";
    for (int lane : k.lanes) *os << " " << lane;
}

// With tile height 1 and scaleDistance s, "close" means within s (jump test) or 2 s (keep test).
// The rule needs no scene: the chooser is tested alone, with the mode's own spacing.
class LaneRule : public ::testing::TestWithParam<LaneCase> {};

TEST_P(LaneRule, ChoosesOnlyAllowedLanes) {
    const LaneCase& k = GetParam();
    const float sd = ModeRules::of(k.mode).scaleDistance;
    std::set<int> seen;
    for (int draw = 0; draw < 64; ++draw) {
        engine::Random::seed(static_cast<std::uint64_t>(draw));
        LaneChooser c;
        c.savedLastPosX1 = k.last1;
        c.saveLastPosX2 = k.last2;
        c.flagCountBestPosX = k.parity;
        auto scale = [&](float v) { return v == NONE ? NONE : v * sd; };
        const LaneNeighbours n{scale(k.yNext), scale(k.yPrev1), scale(k.yPrev2)};
        const int lane = c.choose(n, k.currentY * sd, 1.0f, sd, k.mode == GameMode::NORMAL);
        seen.insert(lane);
        // The choice is stored in the memory the parity names, and the parity advances.
        EXPECT_EQ(k.parity % 2 == 0 ? c.saveLastPosX2 : c.savedLastPosX1, lane);
        EXPECT_EQ(c.flagCountBestPosX, k.parity + 1);
    }
    EXPECT_EQ(seen, k.lanes) << k.what;
}

INSTANTIATE_TEST_SUITE_P(AllModes, LaneRule,
                         ::testing::Values(
                             // No close neighbours: NORMAL avoids both remembered lanes; only the two lowest remain.
                             LaneCase{"normal apart 1,2", GameMode::NORMAL, 1, 2, 0, 100, -50, -90, 0, {0, 3}},
                             LaneCase{"normal apart 0,0", GameMode::NORMAL, 0, 0, 0, 100, -50, -90, 0, {1, 2}},
                             LaneCase{"normal first choice", GameMode::NORMAL, 0, -1, 0, NONE, NONE, NONE, 0, {1, 2}},
                             LaneCase{"normal markers", GameMode::NORMAL, 3, 1, 1, NONE, NONE, NONE, 5, {0, 2}},
                             // A note close to the previous one while the one before stands apart jumps two lanes.
                             LaneCase{"normal jump from 3", GameMode::NORMAL, 0, 3, 1, 10, -0.3f, -5, 0, {1}},
                             LaneCase{"normal jump from 0", GameMode::NORMAL, 0, 2, 0, 10, -0.3f, -5, 0, {2}},
                             // A tight pair keeps the lane in every mode.
                             LaneCase{"normal keep", GameMode::NORMAL, 2, 1, 1, 1.5f, -1.0f, -9, 0, {1}},
                             LaneCase{"hard keep", GameMode::HARD, 2, 1, 0, 1.5f, -1.0f, -9, 0, {2}},
                             LaneCase{"expert keep", GameMode::EXPERT, 3, 0, 1, 1.5f, -1.0f, -9, 0, {0}},
                             // HARD and EXPERT step to a neighbour lane.
                             LaneCase{"hard apart after 0", GameMode::HARD, 0, 2, 0, 100, -50, -90, 0, {1}},
                             LaneCase{"hard apart after 2", GameMode::HARD, 2, 0, 0, 100, -50, -90, 0, {1, 3}},
                             LaneCase{"expert apart after 3", GameMode::EXPERT, 1, 3, 1, 100, -50, -90, 0, {2}},
                             LaneCase{"hard jump after 1", GameMode::HARD, 1, 0, 0, 10, -0.3f, -5, 0, {0, 2}}),
                         [](const auto& info) {
                             std::string n = info.param.what;
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

TEST(NotePlacement, ThePlacedLaneIsTheChoosersAndTheScreenPassesItsMode) {
    Screen s(GameMode::HARD);
    InGameController& c = *s.c;
    c.laneChooser.savedLastPosX1 = 0; // HARD steps from lane 0 to lane 1, the one neighbour
    c.laneChooser.flagCountBestPosX = 1;
    c.laneChooser.saveLastPosX2 = 0;
    TileInfo* t = c.tilesPool.back();
    c.computeYOfNextNotesAnd2PreviousNotes(NONE, NONE, NONE);
    c.InitilizeSimpleNote(4.0f, 0.0f, 1);
    EXPECT_EQ(t->randomX, 1);
    EXPECT_EQ(c.laneChooser.flagCountBestPosX, 2);
}

// A note one music second ahead is placed one music second of scrolling above the crosshair line:
// 15.4 world units per unit of the mode's spacing. The camera runs that far per music second.
struct HeightCase {
    GameMode mode;
    float aboveLine; // world units
};
void PrintTo(const HeightCase& k, std::ostream* os) { *os << app::SongLaunch::modeWord(k.mode); }

class PlacementHeight : public ::testing::TestWithParam<HeightCase> {};

TEST_P(PlacementHeight, FollowsTheConversionCameraAndTheCameraInEveryMode) {
    const HeightCase& k = GetParam();
    Screen s(k.mode);
    InGameController& c = *s.c;
    c.tileCamera->transform().localPosition.y = 12.0f;
    c.extraY = 0.0f;
    TileInfo* t = c.tilesPool.back();
    c.computeYOfNextNotesAnd2PreviousNotes(NONE, NONE, NONE);
    c.InitilizeSimpleNote(MusicGameController::NOTE_SPEED, 44100.0f, 1); // one audio second ahead
    const float line = 12.0f + app::GameplayScreen::CROSSHAIR_Y;
    EXPECT_NEAR(t->transform().localPosition.y, line + k.aboveLine, 1e-3f);
    EXPECT_NEAR(c.speed / ModeRules::of(k.mode).pitch, k.aboveLine, 1e-3f);
    EXPECT_EQ(c.trackedNotes.back(), t);
    EXPECT_FLOAT_EQ(t->sample, 44100.0f);
    EXPECT_EQ(t->nextTileYPos, c.yNext);
}

INSTANTIATE_TEST_SUITE_P(Modes, PlacementHeight,
                         ::testing::Values(HeightCase{GameMode::NORMAL, 15.4f * 0.7f},
                                           HeightCase{GameMode::HARD, 15.4f * 1.2f},
                                           HeightCase{GameMode::EXPERT, 15.4f * 1.0f}),
                         [](const auto& info) { return app::SongLaunch::modeWord(info.param.mode); });

TEST(NotePlacement, TutorialForcesDirectionAndLane) {
    Screen s(GameMode::NORMAL);
    InGameController& c = *s.c;
    c.isTutorial = true;
    c.indexDirectionTutorial = 9; // the 10th note
    TileInfo* t = c.tilesPool.back();
    c.computeYOfNextNotesAnd2PreviousNotes(NONE, NONE, NONE);
    c.InitilizeSimpleNote(4.0f, 0.0f, 1);
    EXPECT_EQ(t->randomX, 1);
    EXPECT_FLOAT_EQ(t->transform().localPosition.x, t->posX[1]);
    EXPECT_TRUE(t->arrows[1]->object().activeSelf());
    EXPECT_EQ(c.indexDirectionTutorial, 10);
}

TEST(NotePlacement, RecyclingOneTileSpawnsExactlyOneNote) {
    if (!gameplaytest::haveResources()) GTEST_SKIP() << "build tamberlit_resources first";
    Screen s(GameMode::NORMAL, 18);
    ASSERT_TRUE(s.runUntil([&] { return s.c->isSongReady(); }, 5.0f));
    InGameController& c = *s.c;
    EXPECT_EQ(c.trackedNotes.size(), 30u);
    EXPECT_TRUE(c.tilesPool.empty());
    const int pending = c.musicGameController->pendingEventIdx;
    EXPECT_EQ(pending, 30);
    c.resetTile(c.trackedNotes.front());
    EXPECT_EQ(c.musicGameController->pendingEventIdx, pending + 1);
    EXPECT_EQ(c.trackedNotes.size(), 30u);
    EXPECT_TRUE(c.tilesPool.empty());
}

} // namespace
