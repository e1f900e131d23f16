// Steering and hits on a real screen: the hit band and tolerance per mode, the judgement,
// opponent notes, the finger tracking rules and the crosshair's clamp.
#include <gtest/gtest.h>

#include <cmath>

#include "app/SongLaunch.hpp"
#include "engine/render/Text.hpp"
#include "gameplay/GameplayTestSupport.hpp"
#include "gameplay/KeySteering.hpp"

using gameplaytest::Screen;

namespace {

// One row of the tolerance table. The offset is signed, so both sides of a note can be tried, and
// perfect has a meaning just when hit is true: outcome() tests hit first and calls a row with hit
// false a miss whatever perfect says.
struct BandCase {
    GameMode mode;
    float offset; // crosshair x minus note x, world units
    bool hit;
    bool perfect;
};
const char* outcome(const BandCase& k) { return !k.hit ? "miss" : k.perfect ? "perfect" : "bad"; }
// GoogleTest finds this printer by argument-dependent lookup, so it has to stay in the same
// namespace as BandCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const BandCase& k, std::ostream* os) {
    *os << app::SongLaunch::modeWord(k.mode) << ", offset " << k.offset << ": " << outcome(k);
}

class HitTolerance : public ::testing::TestWithParam<BandCase> {};

// The crosshair line is put 0.1 above the note, just inside the vertical band, so the sideways
// offset alone decides the outcome. ProcessControlTouch is called directly, with no frame run in
// between, so the camera and the note stay where the test put them.
TEST_P(HitTolerance, JudgesByHorizontalOffset) {
    const BandCase& k = GetParam();
    Screen s(k.mode);
    InGameController& c = *s.c;
    c.flagGameState = GameState::ISPLAYING;
    TileInfo* t = s.place(1, 50.0f);
    s.aim(t->transform().localPosition.x + k.offset, 50.0f + 0.1f);
    c.ProcessControlTouch();
    EXPECT_EQ(c.countNotePressed, k.hit ? 1 : 0);
    EXPECT_EQ(!t->isClickable, k.hit);
    // A bad hit earns the same 350 as a perfect one; the two differ in which counter goes up.
    EXPECT_EQ(c.score, k.hit ? 350 : 0);
    EXPECT_EQ(c.perfectCount, k.hit && k.perfect ? 1 : 0);
    EXPECT_EQ(c.badCount, k.hit && !k.perfect ? 1 : 0);
    if (k.hit) {
        EXPECT_EQ(c.scoreText->text, "350");
    }
}

// The rows bracket the limits. In all three modes 0.6 is perfect and 0.7 is bad, so the perfect
// limit lies between them. NORMAL already misses at 0.8, where HARD and EXPERT still hit, and HARD
// misses at 1.2.
INSTANTIATE_TEST_SUITE_P(
    EveryMode, HitTolerance,
    ::testing::Values(BandCase{GameMode::NORMAL, 0.6f, true, true}, BandCase{GameMode::NORMAL, -0.7f, true, false},
                      BandCase{GameMode::NORMAL, 0.8f, false, false}, BandCase{GameMode::HARD, 0.6f, true, true},
                      BandCase{GameMode::HARD, 0.7f, true, false}, BandCase{GameMode::HARD, -0.8f, true, false},
                      BandCase{GameMode::HARD, 1.2f, false, false}, BandCase{GameMode::EXPERT, -0.6f, true, true},
                      BandCase{GameMode::EXPERT, 0.7f, true, false}, BandCase{GameMode::EXPERT, 0.8f, true, false}),
    [](const auto& info) { // e.g. hard_left80_bad: offset -0.8
        const BandCase& k = info.param;
        // GoogleTest accepts just letters, digits and underscores in a case name, and names must
        // be unique within the suite. So the sign becomes a word and the offset a whole number of
        // hundredths: 0.6 in NORMAL gives normal_right60_perfect.
        std::string name = app::SongLaunch::modeWord(k.mode);
        name += k.offset < 0 ? "_left" : "_right";
        return name + std::to_string(std::lround(std::fabs(k.offset) * 100)) + "_" + outcome(k);
    });

// The band starts at the note's own height and ends tileHeight times the mode's tolerance above
// it. Each edge is probed 0.01 to either side, so a change of tolerance or of the reference point
// shows up here. The crosshair stays on the note's x throughout, which keeps the sideways rule out
// of the result.
TEST(HitBand, FromTheNoteUpToItsHeightTimesTolerance) {
    struct Case {
        GameMode mode;
        float dH;
    };
    for (Case k : {Case{GameMode::NORMAL, 1.1f}, Case{GameMode::HARD, 1.2f}, Case{GameMode::EXPERT, 1.2f}}) {
        Screen s(k.mode);
        InGameController& c = *s.c;
        c.flagGameState = GameState::ISPLAYING;
        TileInfo* t = s.place(2, 50.0f);
        const float x = t->transform().localPosition.x, h = c.tileHeight;
        EXPECT_FLOAT_EQ(c.deltaHeightComparation, k.dH);
        s.aim(x, 50.0f - 0.01f); // not yet reached
        EXPECT_EQ(c.FindObjHit(c.crossHairFieldPosition()), nullptr);
        s.aim(x, 50.0f + h * k.dH - 0.01f);
        EXPECT_EQ(c.FindObjHit(c.crossHairFieldPosition()), t);
        s.aim(x, 50.0f + h * k.dH + 0.01f); // gone past
        EXPECT_EQ(c.FindObjHit(c.crossHairFieldPosition()), nullptr);
    }
}

TEST(HitBand, StillCrosshairHitsEveryNoteOfItsLane) {
    Screen s(GameMode::NORMAL);
    InGameController& c = *s.c;
    c.flagGameState = GameState::ISPLAYING;
    TileInfo* a = s.place(3, 20.0f);
    TileInfo* other = s.place(0, 22.0f); // missed below the crosshair, still on the field
    TileInfo* b = s.place(3, 24.0f);
    c.target->transform.localPosition.x = a->transform().localPosition.x;
    // The line climbs from 19 to just under 27 in steps of 0.2, passing the notes at 20, 22 and
    // 24. The step must stay smaller than the hit band, or a note could be jumped over without
    // being tested.
    for (float y = 19.0f; y < 27.0f; y += 0.2f) {
        s.aim(a->transform().localPosition.x, y);
        c.ProcessControlTouch();
    }
    EXPECT_FALSE(a->isClickable);
    EXPECT_FALSE(b->isClickable);
    EXPECT_TRUE(other->isClickable);
    // Two hits of 350. The note in lane 0 adds nothing, and neither taken note is paid twice.
    EXPECT_EQ(c.score, 700);
}

// For an opponent note the player's band is moved down by two tile heights: it runs from 2h below
// the note to (2 - dH)h below it. With NORMAL's dH of 1.1 that is from 2h to 0.9h below, so the
// note is taken before the line reaches it. Payloads 0 and -1 both count as opponent notes.
TEST(OpponentNotes, TakenInTheShiftedBandAnywhereSidewaysAndNeverScored) {
    for (int payload : {0, -1}) {
        Screen s(GameMode::NORMAL);
        InGameController& c = *s.c;
        c.flagGameState = GameState::ISPLAYING;
        TileInfo* t = s.place(0, 50.0f, payload);
        const float h = c.tileHeight, dH = c.deltaHeightComparation;
        // The tile is on the field and can be taken, but its sprite is switched off.
        EXPECT_FALSE(t->sprite->object().activeSelf());
        s.aim(2.5f, 50.0f - 2.0f * h - 0.01f);
        EXPECT_EQ(c.FindObjHit(c.crossHairFieldPosition()), nullptr);
        s.aim(2.5f, 50.0f - (2.0f - dH) * h + 0.01f);
        EXPECT_EQ(c.FindObjHit(c.crossHairFieldPosition()), nullptr);
        s.aim(2.5f, 50.0f - (2.0f - dH) * h - 0.01f);
        c.ProcessControlTouch();
        EXPECT_FALSE(t->isClickable);
        // The note does count as pressed, although score and both judgement counters stay at zero.
        EXPECT_EQ(c.countNotePressed, 1);
        EXPECT_EQ(c.score, 0);
        EXPECT_EQ(c.perfectCount + c.badCount, 0);
    }
}

TEST(OpponentNotes, LeavingTheViewUntakenIsNoMiss) {
    Screen s(GameMode::NORMAL);
    InGameController& c = *s.c;
    c.flagGameState = GameState::ISPLAYING;
    s.place(0, 10.0f, 0);
    s.place(1, 10.5f, -1);
    // With the line at 40, both notes are left far below the view.
    s.aim(2.9f, 40.0f);
    c.checkNotesVisibleInCamera();
    c.checkNotesVisibleInCamera();
    EXPECT_EQ(c.countNoteMissed, 0);
    EXPECT_TRUE(c.trackedNotes.empty());
    // Both tiles are back in the pool, which holds 30 when nothing is on the field.
    EXPECT_EQ(c.tilesPool.size(), 30u);
}

TEST(ResumePoint, FirstHitSavesSampleZeroLaterOnesTheirSample) {
    Screen s(GameMode::NORMAL);
    InGameController& c = *s.c;
    c.flagGameState = GameState::ISPLAYING;
    TileInfo* t = s.place(1, 50.0f);
    // A sample other than zero is needed here, or the first save, which must be 0, could not be
    // told from the note's own.
    t->sample = 1234.0f;
    s.aim(t->transform().localPosition.x, 50.1f);
    const float camY = c.tileCamera->transform().localPosition.y;
    c.onObjHit(t);
    EXPECT_FLOAT_EQ(c.savedCamPos->tileSample, 0.0f);
    // The saved camera height is already lower than the height at the hit, so a resume can use it
    // as it stands.
    EXPECT_NEAR(c.savedCamPos->cameraPos.y, camY - 0.3f * c.speed * c.scaleDistance, 1e-4f);
    EXPECT_FLOAT_EQ(c.savedCamPos->audioTime, c.musicGameController->getAudioTime() + 0.1f);
    // The same tile is hit again with a non-zero saved time in place, and now its own sample,
    // 1234, is kept.
    c.savedCamPos->audioTime = 2.0f;
    c.onObjHit(t);
    EXPECT_FLOAT_EQ(c.savedCamPos->tileSample, 1234.0f);
}

// The gap to the next note decides: just over ten tile heights gives the strong shake, just under
// does not.
TEST(Shake, IsolatedNoteTestUsesTenTileHeights) {
    Screen s(GameMode::NORMAL);
    TileInfo* t = s.place(1, 50.0f);
    t->nextTileYPos = 50.0f + 10.0f * t->height + 0.01f;
    EXPECT_TRUE(s.c->shouldShakeStrong(t));
    t->nextTileYPos = 50.0f + 10.0f * t->height - 0.01f;
    EXPECT_FALSE(s.c->shouldShakeStrong(t));
}

// Finger tracking goes through the engine's input, as a real touch does.
class Steering : public ::testing::Test {
protected:
    Screen s{GameMode::NORMAL};
    // Bound to the controller owned by s, so s must stay declared above it: members are
    // initialised in declaration order.
    InGameController& c = *s.c;
    // Screen pixels per world unit. Tests multiply by it to turn a wanted crosshair travel into
    // finger travel; it stays 0 until SetUp has a camera to ask.
    float ppu = 0;
    void SetUp() override {
        c.flagGameState = GameState::ISPLAYING;
        // At sensitivity 1 the crosshair travels as far in world units as the finger does.
        c.touchSensitive = 1.0f;
        ppu = c.tileCamera->pixelsPerUnit();
    }
    // One frame of input, then the touch step.
    template <class F>
    void step(F&& inject) {
        // The new input frame is opened before the events are injected, so handleTouch sees them
        // as belonging to this frame.
        s.input().beginFrame();
        inject(s.input());
        c.handleTouch();
    }
    float x() const { return c.target->transform.localPosition.x; }
};

TEST_F(Steering, FingerZeroSteersFromItsSecondStep) {
    // The screen has already run a frame in its constructor, so any finger tracked there is
    // dropped first.
    c.dictTouch.clear();
    step([](engine::Input&) {}); // no finger: finger 0 becomes tracked
    ASSERT_EQ(c.dictTouch.count(0), 1u);
    step([](engine::Input& in) { in.touchDown(0, {540, 400}); }); // first step: records the start
    EXPECT_FLOAT_EQ(x(), 0.0f);
    step([&](engine::Input& in) { in.touchMove(0, {540 + 0.5f * ppu, 400}); });
    EXPECT_NEAR(x(), 0.5f, 1e-4f);
    step([&](engine::Input& in) { in.touchMove(0, {540 + 0.5f * ppu, 900}); }); // vertical travel ignored
    EXPECT_NEAR(x(), 0.5f, 1e-4f);
}

TEST_F(Steering, OtherFingerIsOnlyTrackedFromItsSecondFrame) {
    c.dictTouch.clear();
    step([](engine::Input& in) { in.touchDown(5, {540, 400}); });
    EXPECT_EQ(c.dictTouch.count(5), 1u);
    EXPECT_EQ(c.startPos, (engine::Vec2{0, 0}));
    step([&](engine::Input& in) { in.touchMove(5, {540 + ppu, 400}); }); // records the start only
    EXPECT_FLOAT_EQ(x(), 0.0f);
    // The start was recorded at 540 + ppu, so 540 + 1.5 ppu moves the crosshair by 0.5 and not by
    // 1.5.
    step([&](engine::Input& in) { in.touchMove(5, {540 + 1.5f * ppu, 400}); });
    EXPECT_NEAR(x(), 0.5f, 1e-4f);
}

TEST_F(Steering, WithTwoFingersTheFirstTrackedSteersAndLiftingForgetsBoth) {
    c.dictTouch.clear();
    step([](engine::Input& in) {
        in.touchDown(1, {300, 400});
        in.touchDown(2, {700, 400});
    });
    // Both are new: both become tracked, neither steers.
    EXPECT_EQ(c.dictTouch.size(), 2u);
    // This step records finger 1's start at 300 + 0.25 ppu. The next one takes it to 300 + 0.5
    // ppu, which gives the 0.25 expected below. Finger 2 goes left, so any share it had in the
    // steering would pull x down.
    step([&](engine::Input& in) {
        in.touchMove(1, {300 + ppu * 0.25f, 400});
        in.touchMove(2, {700 - ppu, 400});
    });
    step([&](engine::Input& in) {
        in.touchMove(1, {300 + ppu * 0.5f, 400});
        in.touchMove(2, {700 - 2 * ppu, 400});
    });
    EXPECT_NEAR(x(), 0.25f, 1e-4f); // finger 1 only
    step([&](engine::Input& in) { in.touchUp(1, {300 + ppu * 0.5f, 400}); });
    EXPECT_TRUE(c.dictTouch.empty());
    EXPECT_EQ(c.startPos, (engine::Vec2{0, 0}));
    // Finger 2 is still down but was forgotten with finger 1, so its long move merely gets it
    // tracked again.
    step([&](engine::Input& in) { in.touchMove(2, {700 - 3 * ppu, 400}); }); // tracked again, no move
    EXPECT_NEAR(x(), 0.25f, 1e-4f);
    EXPECT_EQ(c.dictTouch.count(2), 1u);
}

// A hit shakes the crosshair for a moment; a finger moving meanwhile still steers it, and the
// crosshair settles where the finger took it.
TEST_F(Steering, AFingerMovingWhileTheCrosshairShakesAfterAHitStillSteers) {
    TileInfo* t = s.place(1, 50.0f);
    s.aim(t->transform().localPosition.x, 50.1f);
    const float from = x();
    c.dictTouch.clear();
    step([](engine::Input&) {});
    step([](engine::Input& in) { in.touchDown(0, {540, 400}); });
    c.onObjHit(t);
    ASSERT_TRUE(c.crossHairShaking());
    float finger = 540;
    int frames = 0;
    // The limit of 60 frames turns a shake that never ends into a failed check instead of a hang.
    for (; c.crossHairShaking() && frames < 60; ++frames) {
        finger += 0.05f * ppu;
        step([&](engine::Input& in) { in.touchMove(0, {finger, 400}); });
        // Stepping just the tween phase advances the shake while step() remains the source of
        // touch handling.
        s.scene().stepServices(engine::FramePhase::Tweens);
    }
    EXPECT_GT(frames, 1) << "the shake lasted more than one frame";
    EXPECT_LT(frames, 60) << "the shake ended";
    // Ten frames of shaking, for example, must leave the crosshair 0.5 to the right of where it
    // was. A shake that put back the x it began with would lose that travel.
    EXPECT_NEAR(x(), from + 0.05f * static_cast<float>(frames), 1e-3f);
}

TEST_F(Steering, CrosshairNeverLeavesTheView) {
    c.camWidth = 2.8f;
    c.myTarget.halfWidthInWP = 0.4f;
    c.touchSensitive = 3.0f;
    step([](engine::Input& in) { in.touchDown(0, {540, 400}); });
    // Moving to the same spot makes 540 the start whether finger 0 was tracked before or became
    // tracked in the step above.
    step([](engine::Input& in) { in.touchMove(0, {540, 400}); });
    step([&](engine::Input& in) { in.touchMove(0, {1070, 400}); });
    // The limit is camWidth less the crosshair's half width, 2.8 - 0.4 = 2.4, on either side of
    // the centre.
    EXPECT_FLOAT_EQ(x(), 2.4f);
    step([&](engine::Input& in) { in.touchMove(0, {10, 400}); });
    EXPECT_FLOAT_EQ(x(), -2.4f);
}

TEST_F(Steering, AnArrowKeyStepsOneLaneAndHoldingRepeats) {
    const auto& lanes = c.tilesPool.front()->posX;
    c.target->transform.localPosition.x = lanes[1];
    // The key is released in a frame of its own, so the next call counts as a new press and no
    // hold time carries over.
    auto press = [&](engine::Key k) {
        s.input().beginFrame();
        s.input().setKey(k, true);
        c.steerWithKeys();
        s.input().beginFrame();
        s.input().setKey(k, false);
        c.steerWithKeys();
    };
    press(engine::Key::Right);
    EXPECT_FLOAT_EQ(x(), lanes[2]);
    press(engine::Key::Left);
    press(engine::Key::Left);
    EXPECT_FLOAT_EQ(x(), lanes[0]);
    press(engine::Key::Left);
    EXPECT_FLOAT_EQ(x(), lanes[0]) << "no lane beyond the first";
    // Held, it steps again after the repeat delay: lane 1 at once, then 2 and 3.
    s.input().beginFrame();
    s.input().setKey(engine::Key::Right, true);
    c.steerWithKeys();
    EXPECT_FLOAT_EQ(x(), lanes[1]);
    // Lane 3 is the last, so further repeats within these 60 frames cannot change the result.
    for (int i = 0; i < 60; ++i) {
        s.input().beginFrame();
        c.steerWithKeys();
    }
    EXPECT_FLOAT_EQ(x(), lanes[3]);
}

} // namespace

TEST(KeySteering, StepsToTheNextLaneCentreThatWay) {
    const float lanes[] = {-1.5f, -0.5f, 0.5f, 1.5f};
    struct Case {
        float from;
        int direction;
        float to;
    };
    // Between lanes, the step goes to the nearest centre that way: 0.0 gives 0.5 or -0.5. A
    // position within a hair of a centre counts as on it, so -0.4999 going left reaches -1.5, not
    // -0.5. At an end lane the step stays put, and from outside the lanes it comes back to the
    // outermost one.
    for (const Case& k :
         {Case{-0.5f, 1, 0.5f}, Case{-0.5f, -1, -1.5f}, Case{0.0f, 1, 0.5f}, Case{0.0f, -1, -0.5f}, Case{1.5f, 1, 1.5f},
          Case{-1.5f, -1, -1.5f}, Case{-0.4999f, -1, -1.5f}, Case{2.4f, -1, 1.5f}, Case{-2.4f, 1, -1.5f}})
        EXPECT_FLOAT_EQ(KeySteering::stepFrom(lanes, k.from, k.direction), k.to) << k.from << " " << k.direction;
}

TEST(KeySteering, AHeldKeyRepeatsAfterItsDelayAtASteadyPace) {
    KeySteering keys;
    constexpr float DT = 1.0f / 60.0f;
    EXPECT_EQ(keys.update(false, true, false, true, DT), 1) << "a press steps at once";
    // Starts at 1 for the step the press itself made.
    int steps = 1;
    float t = 0.0f;
    std::vector<float> at;
    while (t < 1.0f) {
        t += DT;
        if (keys.update(false, true, false, false, DT) != 0) {
            ++steps;
            at.push_back(t);
        }
    }
    ASSERT_FALSE(at.empty());
    // A repeat can fall just on a frame, hence the tolerance of one frame.
    EXPECT_NEAR(at.front(), KeySteering::REPEAT_DELAY, DT);
    EXPECT_NEAR(at[1] - at[0], KeySteering::REPEAT_INTERVAL, DT);
    // One step for the press, one when the delay ends, then one per full interval left in the
    // second. If the delay were 0.4 and the interval 0.25, the steps would come at 0, 0.4, 0.65
    // and 0.9, and the sum would be 1 + 1 + 2 = 4.
    EXPECT_EQ(steps, 1 + 1 + static_cast<int>((1.0f - KeySteering::REPEAT_DELAY) / KeySteering::REPEAT_INTERVAL));
    EXPECT_EQ(keys.update(false, false, false, false, DT), 0) << "released";
    EXPECT_EQ(keys.update(true, false, true, false, DT), -1);
}
