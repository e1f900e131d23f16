// The gameplay rules that need no scene: the mode table, the hit band and its judgement, misses
// and lives, and the distance-to-height conversion of note placement.
#include <vector>

#include <gtest/gtest.h>

#include "engine/Scene.hpp"
#include "engine/render/Camera.hpp"
#include "gameplay/DistanceToHeight.hpp"
#include "gameplay/HitBand.hpp"
#include "gameplay/MissRule.hpp"
#include "gameplay/ModeRules.hpp"

namespace {

TEST(ModeRules, EachModeSetsPitchLivesSpacingAndBand) {
    struct Case {
        GameMode mode;
        float pitch;
        int startingMisses;
        float scaleDistance, dW, dH;
    };
    for (const Case& k :
         {Case{GameMode::NORMAL, 1.0f, 0, 0.7f, 0.5f, 1.1f}, Case{GameMode::HARD, 1.0f, 1, 1.2f, 0.75f, 1.2f},
          Case{GameMode::EXPERT, 1.2f, 2, 1.0f, 0.75f, 1.2f}}) {
        const ModeRules r = ModeRules::of(k.mode);
        SCOPED_TRACE(static_cast<int>(k.mode));
        EXPECT_FLOAT_EQ(r.pitch, k.pitch);
        EXPECT_EQ(r.startingMisses, k.startingMisses);
        EXPECT_FLOAT_EQ(r.scaleDistance, k.scaleDistance);
        EXPECT_FLOAT_EQ(r.deltaWidthComparation, k.dW);
        EXPECT_FLOAT_EQ(r.deltaHeightComparation, k.dH);
    }
}

// A tile 1.1 wide and 1 high, NORMAL's band unless a case says otherwise.
HitBand band(float dW = 0.5f, float dH = 1.1f) { return {1.1f, 1.0f, dW, dH}; }

NoteBox player(float x, float y, bool clickable = true, bool hold = false) { return {{x, y}, true, clickable, hold}; }
NoteBox opponent(float x, float y, bool clickable = true) { return {{x, y}, false, clickable, false}; }

TEST(HitBand, APlayerNoteIsHitFromItsBottomUpToItsBandWithinTheTolerance) {
    struct Case {
        const char* what;
        HitBand band;
        engine::Vec2 crosshair; // the note stands at (0, 10)
        bool hit;
    };
    const float tol = 1.1f * 0.5f * HitBand::WIDTH_TOLERANCE_FACTOR; // 0.77
    const std::vector<Case> cases = {
        {"below the note", band(), {0.0f, 9.99f}, false},
        {"at its bottom", band(), {0.0f, 10.0f}, true},
        {"top of NORMAL's band", band(), {0.0f, 11.09f}, true},
        {"past NORMAL's band", band(), {0.0f, 11.11f}, false},
        {"inside HARD's taller band", band(0.75f, 1.2f), {0.0f, 11.19f}, true},
        {"inside the width", band(), {tol - 0.01f, 10.5f}, true},
        {"outside the width", band(), {-tol - 0.01f, 10.5f}, false},
        {"inside HARD's wider band", band(0.75f, 1.2f), {1.1f, 10.5f}, true},
    };
    for (const Case& k : cases) {
        const NoteBox notes[] = {player(0.0f, 10.0f)};
        EXPECT_EQ(k.band.find(notes, k.crosshair), k.hit ? 0 : -1) << k.what;
    }
}

TEST(HitBand, AHeldNoteMatchesAllAlongAndAHitOneNoLonger) {
    const NoteBox hold[] = {player(0.0f, 10.0f, false, true)};
    EXPECT_EQ(band().find(hold, {0.0f, 14.0f}), 0) << "a hold matches above its head while it lasts";
    const NoteBox taken[] = {player(0.0f, 10.0f, false)};
    EXPECT_EQ(band().find(taken, {0.0f, 10.5f}), -1);
}

TEST(HitBand, OpponentNotesAreTakenAnywhereSidewaysTwoTilesLower) {
    const NoteBox notes[] = {opponent(0.0f, 10.0f)};
    EXPECT_EQ(band().find(notes, {2.5f, 7.99f}), -1);
    EXPECT_EQ(band().find(notes, {2.5f, 8.0f}), 0);
    EXPECT_EQ(band().find(notes, {2.5f, 9.09f}), 0);
    EXPECT_EQ(band().find(notes, {2.5f, 9.11f}), -1);
}

TEST(HitBand, TheLowestMatchWinsAndOnlyTheFourOldestAreExamined) {
    // Two notes of one lane both under the crosshair: the older (lower) one is hit first.
    const NoteBox pair[] = {player(0.0f, 10.0f), player(0.0f, 10.5f)};
    EXPECT_EQ(band().find(pair, {0.0f, 10.6f}), 0);
    // The search runs from the newest note down and stops at the first one in the band but out of
    // reach: a note of another lane below leaves the match above it, one above hides the one below.
    const NoteBox otherLaneBelow[] = {player(2.0f, 10.0f), player(0.0f, 10.5f)};
    EXPECT_EQ(band().find(otherLaneBelow, {0.0f, 10.6f}), 1);
    const NoteBox otherLaneAbove[] = {player(0.0f, 10.0f), player(2.0f, 10.5f)};
    EXPECT_EQ(band().find(otherLaneAbove, {0.0f, 10.6f}), -1);
    const NoteBox five[] = {player(0, 1), player(0, 2), player(0, 3), player(0, 4), player(0.0f, 10.0f)};
    EXPECT_EQ(band().find(five, {0.0f, 10.5f}), -1) << "the fifth note is not looked at";
}

TEST(HitBand, PerfectWithinThresholdElseBad) {
    EXPECT_TRUE(HitBand::isPerfect(0.65f, 0.0f));
    EXPECT_TRUE(HitBand::isPerfect(-0.6f, 0.0f));
    EXPECT_FALSE(HitBand::isPerfect(0.66f, 0.0f));
    EXPECT_FALSE(HitBand::isPerfect(1.0f, 1.7f));
}

TEST(MissRule, TheThirdMissLosesTheRunAndTheFirstThreeLossesOfferTheCountdown) {
    struct Case {
        int missed, failed;
        MissOutcome outcome;
    };
    for (const Case& k : {Case{1, 0, MissOutcome::KeepPlaying}, Case{2, 3, MissOutcome::KeepPlaying},
                          Case{3, 0, MissOutcome::OfferResume}, Case{3, 2, MissOutcome::OfferResume},
                          Case{3, 3, MissOutcome::RunLost}, Case{4, 5, MissOutcome::RunLost}})
        EXPECT_EQ(MissRule::afterMiss(k.missed, k.failed), k.outcome)
            << k.missed << " missed, " << k.failed << " failed";
    EXPECT_EQ(MissRule::livesLeft(0), 3);
    EXPECT_EQ(MissRule::livesLeft(2), 1);
}

TEST(DistanceToHeight, MatchesAViewportConversionBitForBit) {
    // Placements are pinned by the golden runs, so the plain conversion must round exactly as the
    // camera's viewport conversion it replaces.
    engine::Scene scene;
    engine::Object& o = scene.createObject("View");
    o.transform.localPosition = {0.0f, -31.063f, 0.0f};
    auto& cam = o.add<engine::Camera>();
    cam.orthographicSize = 3.85f;
    const DistanceToHeight toHeight{o.transform.position().y, cam.orthographicSize};
    for (float d : {-7000.0f, -1.4f, 0.0f, 0.35f, 1.4f, 2.8f, 13.37f, 700.0f})
        EXPECT_EQ(toHeight(d), cam.viewportToWorldPoint({1.0f, d, 1.0f}).y) << d;
    // One unit of distance spans the view's whole height.
    EXPECT_FLOAT_EQ(toHeight(1.0f) - toHeight(0.0f), 7.7f);
}

} // namespace
