// Judgement images and the perfect streak, and the characters' poses with their return to idle.
#include <gtest/gtest.h>

#include "engine/anim/Animator.hpp"
#include "engine/anim/ParticleSystem.hpp"
#include "engine/anim/SkeletonAnimation.hpp"
#include "engine/render/Text.hpp"
#include "gameplay/GameplayTestSupport.hpp"

using gameplaytest::Screen;

namespace {

// Calls the controller's animation methods, directly or through ProcessControlTouch, moves time on
// with frame or seconds, then reads back the labels, emitters, animators and skeletons of the
// scene. Timed changes are probed shortly before and shortly after they are due, so a change that
// comes too early fails as well as one that comes too late. Screen supplies a fresh controller to
// each test, so no pose or streak carries over. current reads the animation on track 0 and gives
// an empty string for a null skeleton or an empty track, so a missing pose fails the comparison
// instead of crashing.
std::string current(engine::SkeletonAnimation* sk) {
    const engine::TrackEntry* e = sk ? sk->current(0) : nullptr;
    return e ? e->animationName : "";
}

// A label not in use is parked at (-100, -100) and brought to x 0 when shown. The count is blank
// for the first perfect, then reads x2 and x3. A bad or a miss sets totalPerfect to 0 and parks
// the perfect label, so the next perfect starts blank again.
TEST(Judgement, StreakCounterFromTheSecondPerfectAndResetByBad) {
    Screen s(GameMode::NORMAL);
    InGameController& c = *s.c;
    const engine::Vec3 hidden{-100.0f, -100.0f, 0.0f};
    EXPECT_EQ(c.perfectParent->transform.localPosition, hidden);
    c.animatePerfectText();
    EXPECT_EQ(c.perfectParent->transform.localPosition.x, 0.0f);
    EXPECT_EQ(c.textCountPerfect->text, "");
    s.frame(3);
    c.animatePerfectText();
    EXPECT_EQ(c.textCountPerfect->text, "x2");
    c.animatePerfectText();
    EXPECT_EQ(c.textCountPerfect->text, "x3");
    EXPECT_EQ(c.textBad->transform.localPosition, hidden);
    c.animateBadText();
    EXPECT_EQ(c.totalPerfect, 0);
    EXPECT_EQ(c.perfectParent->transform.localPosition, hidden);
    EXPECT_EQ(c.textBad->transform.localPosition.x, 0.0f);
    // Showing a perfect has to park the bad label too, or the two would be on screen together.
    c.animatePerfectText();
    EXPECT_EQ(c.textCountPerfect->text, "");
    EXPECT_EQ(c.textBad->transform.localPosition, hidden);
    c.animateMissText();
    EXPECT_EQ(c.totalPerfect, 0);
    EXPECT_EQ(c.textMiss->transform.localPosition.x, 0.0f);
    EXPECT_EQ(c.perfectParent->transform.localPosition, hidden);
}

// The second call must reuse the same sequence object, so it has to rewind it: left at its end,
// the label would stay 0.1 below its place instead of dropping to 0.4 below it at 0.3 s.
TEST(Judgement, TimelineIsBuiltOnceAndReplayedFromItsStart) {
    Screen s(GameMode::NORMAL);
    InGameController& c = *s.c;
    c.animateMissText();
    auto first = c.tMissSeq;
    s.seconds(1.0f); // played through: faded out, dropped back to 0.1 below its place
    EXPECT_NEAR(c.textMiss->transform.localPosition.y, c.textOrginalPos.y - 0.1f, 1e-3f);
    c.animateMissText();
    EXPECT_EQ(c.tMissSeq, first);
    s.seconds(0.3f); // at the bottom of the drop again
    EXPECT_NEAR(c.textMiss->transform.localPosition.y, c.textOrginalPos.y - 0.4f, 0.02f);
}

// A single note's burst is still on at 0.25 s and off at 0.35 s. A hold, chosen by the last
// argument, is still on after 1.5 s, five times as long, and ends with stopKeyHoldAndParticle.
TEST(Particles, SingleNoteStopsAfterThreeTenthsHoldRunsUntilStopped) {
    Screen s(GameMode::NORMAL);
    InGameController& c = *s.c;
    c.spawnParticle({0.5f, -3.6f, 0.0f}, 2, false);
    engine::ParticleSystem* ps = c.particleNotes[2];
    EXPECT_TRUE(ps->isEmitting());
    s.seconds(0.25f);
    EXPECT_TRUE(ps->isEmitting());
    s.seconds(0.1f);
    EXPECT_FALSE(ps->isEmitting());
    c.spawnParticle({0.5f, -3.6f, 0.0f}, 1, true);
    s.seconds(1.5f);
    EXPECT_TRUE(c.particleNotes[1]->isEmitting());
    c.stopKeyHoldAndParticle();
    EXPECT_FALSE(c.particleNotes[1]->isEmitting());
}

// keyAnimation has one animator per lane, but keyHold is shared by the four lanes, so each hold
// state has to replace the one before it. After the loop it shows lane 3's state, and stopping
// must bring back the default.
TEST(Keys, LaneStatesPlayAndTheHoldReturnsToRest) {
    Screen s(GameMode::NORMAL);
    InGameController& c = *s.c;
    for (int lane = 0; lane < 4; ++lane) {
        c.showKeyAnimation({1.0f, -3.6f, 0.0f}, lane);
        EXPECT_EQ(c.keyAnimation[static_cast<std::size_t>(lane)]->currentStateName(),
                  InGameController::animationNames[static_cast<std::size_t>(lane)]);
        c.showKeyHoldAnimation({1.0f, -3.6f, 0.0f}, lane);
        EXPECT_EQ(c.keyHold->currentStateName(), InGameController::animationHoldNames[static_cast<std::size_t>(lane)]);
    }
    c.stopKeyHoldAndParticle();
    EXPECT_EQ(c.keyHold->currentStateName(), c.keyHold->defaultStateName());
}

struct IdleCase {
    const char* what;
    // The six moves share this signature, so one test body can run them all.
    void (InGameController::*move)(int);
    bool right; // the player's character, else the opponent
    int lane;
    const char* pose;
    // Counted from the call of move; the test accepts 0.05 s either way.
    float back; // seconds until idle
};
// GoogleTest finds this by argument-dependent lookup for its messages; without it a case would be
// printed as raw bytes.
void PrintTo(const IdleCase& k, std::ostream* os) {
    *os << (k.right ? "player " : "opponent ") << k.pose << ", idle after " << k.back << " s";
}

class ReturnToIdle : public ::testing::TestWithParam<IdleCase> {};

// Reads the pose 0.05 s before and 0.05 s after the due time. For userLoop, with back at 0.5, that
// is Note-Up-Loop at 0.45 s and Idle at 0.55 s.
TEST_P(ReturnToIdle, AfterItsOwnTime) {
    const IdleCase& k = GetParam();
    Screen s(GameMode::NORMAL);
    InGameController& c = *s.c;
    engine::SkeletonAnimation* who = k.right ? c.rightChar : c.leftChar;
    (c.*k.move)(k.lane);
    EXPECT_EQ(current(who), k.pose);
    s.seconds(k.back - 0.05f);
    EXPECT_EQ(current(who), k.pose);
    s.seconds(0.1f);
    EXPECT_EQ(current(who), "Idle");
}

// Single moves last 1 s for both characters; loop poses end sooner, after 0.5 s for the player and
// 0.3 s for the opponent. The what field becomes part of the test's name, so it must be unique and
// hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    EveryMove, ReturnToIdle,
    ::testing::Values(IdleCase{"user", &InGameController::animateUserCharacter, true, 1, "Note-Left", 1.0f},
                      IdleCase{"npc", &InGameController::animateNPCCharacter, false, 2, "Note-Right", 1.0f},
                      IdleCase{"npc2", &InGameController::animateNPCCharacter2, false, 0, "Note-Down-2", 1.0f},
                      IdleCase{"userLoop", &InGameController::animateLoopUserCharacter, true, 3, "Note-Up-Loop", 0.5f},
                      IdleCase{"npcLoop", &InGameController::animateLoopNPCCharacter, false, 1, "Note-Left-Loop", 0.3f},
                      IdleCase{"npc2Loop", &InGameController::animateLoopNPCCharacter2, false, 2, "Note-Right-2-Loop",
                               0.3f}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(Characters, ASecondMoveOfTheTagCancelsTheFirstReturn) {
    Screen s(GameMode::NORMAL);
    InGameController& c = *s.c;
    c.animateUserCharacter(1);
    s.seconds(0.5f);
    c.animateUserCharacter(1); // same pose: not restarted
    const engine::TrackEntry* e = c.rightChar->current(0);
    // A restarted pose would have a track time near 0 here; about 0.5 s shows that the first entry
    // kept running.
    EXPECT_GT(e->trackTime, 0.4f);
    // Now 1.4 s after the first move but 0.9 s after the second: the first return, due at 1.0 s,
    // must not have fired.
    s.seconds(0.9f);
    EXPECT_EQ(current(c.rightChar), "Note-Left");
    s.seconds(0.2f);
    EXPECT_EQ(current(c.rightChar), "Idle");

    c.animateUserCharacter(0);
    s.seconds(0.5f);
    c.animateUserCharacter(3);
    EXPECT_EQ(current(c.rightChar), "Note-Up");
    s.seconds(0.6f); // the first return would be due now
    EXPECT_EQ(current(c.rightChar), "Note-Up");
    s.seconds(0.5f);
    EXPECT_EQ(current(c.rightChar), "Idle");
}

TEST(Characters, PayloadsMoveBothCharacters) {
    Screen s(GameMode::NORMAL);
    InGameController& c = *s.c;
    // Set by hand, so the touch can be processed without loading and starting a song.
    c.flagGameState = GameState::ISPLAYING;
    TileInfo* t = s.place(2, 50.0f, 2);
    s.aim(t->transform().localPosition.x, 50.1f);
    c.ProcessControlTouch();
    EXPECT_EQ(current(c.rightChar), "Note-Right");
    EXPECT_EQ(current(c.leftChar), "Note-Right");
    // Same lane, but with 3 instead of 2 as the last argument: the opponent now answers from its
    // second set of poses.
    TileInfo* u = s.place(2, 60.0f, 3);
    s.aim(u->transform().localPosition.x, 60.1f);
    c.ProcessControlTouch();
    EXPECT_EQ(current(c.leftChar), "Note-Right-2");
}

TEST(Characters, SongCharactersArePlacedAndTheTutorialUsesTheHost) {
    Screen s(GameMode::NORMAL);
    InGameController& c = *s.c;
    EXPECT_EQ(c.leftChar, c.listCharacters[static_cast<std::size_t>(Character_Type::Garrow)]);
    EXPECT_EQ(c.rightChar, c.listCharacters[static_cast<std::size_t>(Character_Type::Pellam)]);
    EXPECT_TRUE(c.leftChar->object().activeSelf());
    EXPECT_EQ(c.leftChar->transform().localPosition, c.leftPost);
    EXPECT_EQ(c.rightChar->transform().localPosition, c.rightPost);
    EXPECT_FALSE(c.isTutorial);

    auto tutorial = gameplaytest::fixtureSong("Tutorial");
    // Runs on a screen already set up for a normal song, so it has to replace the left character
    // and hide its shadow, not just fill empty slots.
    c.initCharacter(*tutorial);
    EXPECT_TRUE(c.isTutorial);
    EXPECT_EQ(c.leftChar, c.hostChar);
    EXPECT_FALSE(c.shadowLeft->activeSelf());
    c.animateNPCCharacter(0);
    EXPECT_EQ(current(c.hostChar), "Note-Left");
    // The host keeps this pose for about 2 s, twice as long as a song's opponent, and goes back to
    // Dancing-Beat rather than Idle.
    s.seconds(1.95f);
    EXPECT_EQ(current(c.hostChar), "Note-Left");
    s.seconds(0.1f);
    EXPECT_EQ(current(c.hostChar), "Dancing-Beat");
    // The second set keeps the usual 1 s and the return to Idle, even for the host.
    c.animateNPCCharacter2(3);
    EXPECT_EQ(current(c.hostChar), "Note-Up-2");
    s.seconds(1.05f);
    EXPECT_EQ(current(c.hostChar), "Idle");
}

} // namespace
