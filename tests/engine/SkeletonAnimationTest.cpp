// SkeletonAnimation: sampling on tracks, completion, queues, track override, bone world chain,
// and the shapes handed to the renderer.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/Log.hpp"
#include "engine/Scene.hpp"
#include "engine/anim/SkeletonAnimation.hpp"

using namespace engine;

namespace {

// root -> hip (0, 1) -> arm (0.5, 0) turned 90 degrees -> hand 1 along the arm.
const char* PUPPET = R"({
  "name": "Puppet",
  "bones": [
    {"name": "root"},
    {"name": "hip", "parent": "root", "y": 1},
    {"name": "arm", "parent": "hip", "x": 0.5, "rotation": 90},
    {"name": "hand", "parent": "arm", "x": 1}
  ],
  "slots": [
    {"name": "palm", "bone": "hand", "shape": "ellipse", "width": 0.2, "height": 0.2, "x": 0.1, "z": 5,
     "color": "#ffffff"},
    {"name": "body", "bone": "hip", "shape": "roundedBox", "width": 0.8, "height": 1.2, "y": 0.4, "z": 1,
     "color": "#ff0000"},
    {"name": "limb", "bone": "arm", "shape": "capsule", "width": 1, "height": 0.2, "x": 0.5, "z": 1}
  ],
  "animations": {
    "Wave": {"bones": {"arm": {"rotate": [[0, 0], [1, 80]]}, "hip": {"scale": [[0, 2, 2]]}}},
    "Shrug": {"duration": 1, "bones": {"arm": {"rotate": [[0, -45]]}, "hip": {"translate": [[0, 0, 0.5]]}}},
    "Reach": {"bones": {"hand": {"translate": [[0, 0, 0, "stepped"], [0.5, 0.2, 0], [1, 0.2, 0]]}}},
    "Blink": {"duration": 0.25},
    "Idle": {"bones": {"hip": {"rotate": [[0, 0], [0.25, 10], [0.5, 0]]}}}
  }
})";

// Drives one SkeletonAnimation, built from the PUPPET rig above, through simulated frames and
// compares its pose with values worked out by hand. Tests put animations on tracks, advance time
// with frame() or frames(), then read bones through boneLocal, in skeleton space, or boneWorld,
// which adds the object's transform. The default step of 0.125 s is exact in binary, so summed
// steps land on key times such as 0.25 and 0.5. Pose reads need no frame first: they show the
// setup pose before any animation, and a changed transform or a cleared track at once.
struct Puppet : ::testing::Test {
    Scene scene;
    // Members are initialised in the order they are declared, so the scene has to come before the
    // object and the object before its component.
    Object& obj = scene.createObject("Puppet");
    SkeletonAnimation& sk = obj.add<SkeletonAnimation>(SkeletonData::fromJson(PUPPET, "puppet"));

    // One turn of the game loop. The clock goes first so that components update with this frame's
    // dt, and destroyed objects are flushed last, once the components and the scheduler have run.
    void frame(float dt = 0.125f) {
        scene.time().beginFrame(dt);
        scene.startAndUpdateComponents();
        scene.scheduler().step();
        scene.flushDestroys();
    }
    void frames(int n, float dt = 0.125f) {
        for (int i = 0; i < n; ++i) frame(dt);
    }
    // The result is dereferenced unchecked, so the bone must exist in the rig; an unknown name
    // such as "tail" gives an empty result.
    float rotation(const char* bone) { return sk.boneWorld(bone)->rotation; }
    Vec2 position(const char* bone) { return sk.boneWorld(bone)->position; }
};

void expectNear(Vec2 got, Vec2 want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
}

} // namespace

TEST_F(Puppet, BoneWorldTransformsChainThroughParentsAndTheObject) {
    ASSERT_TRUE(sk.skeletonData());
    expectNear(position("hip"), {0, 1}, "hip");
    expectNear(position("arm"), {0.5f, 1}, "arm");
    EXPECT_NEAR(rotation("arm"), 90, 1e-4f);
    expectNear(position("hand"), {0.5f, 2}, "hand: 1 along the raised arm");
    EXPECT_FALSE(sk.boneWorld("tail"));

    obj.transform.localPosition = {10, 0, 0};
    obj.transform.localScale = {2, 2, 1};
    // The hand is at (0.5, 2) in the skeleton; doubled and moved by 10 it lands on (11, 4).
    expectNear(position("hand"), {11, 4}, "through the object's world matrix");
    expectNear(sk.boneLocal("hand")->position, {0.5f, 2}, "skeleton space ignores the object");
    EXPECT_NEAR(sk.boneWorld("hand")->scale.x, 2, 1e-5f);

    sk.flipX = true;
    // The flip comes before the object's transform: x 0.5 becomes -0.5, and 2 * -0.5 + 10 is 9.
    // Mirroring after it would give -11.
    expectNear(position("hand"), {9, 4}, "mirrored about the skeleton's origin");
}

TEST_F(Puppet, SamplesKeysAndInterpolatesBetweenThem) {
    TrackEntry* e = sk.setAnimation(0, "Wave", false);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->animationName, "Wave");
    struct Step {
        int frames;
        float armRotation;
    } steps[] = {{0, 90}, {2, 110}, {2, 130}, {4, 170}, {4, 170}};
    // Wave adds 0 to 80 degrees over one second to the arm's setup rotation of 90, so 0.25 s gives
    // 90 + 20 = 110. The last step ends at 1.5 s, past the final key, and the arm stays at 170.
    float t = 0;
    for (const Step& s : steps) {
        frames(s.frames);
        t += 0.125f * static_cast<float>(s.frames);
        EXPECT_NEAR(rotation("arm"), s.armRotation, 1e-3f) << "t=" << t;
    }
    EXPECT_NEAR(sk.boneLocal("hip")->scale.x, 2, 1e-5f) << "scale keys multiply the setup scale";
    const float a = 170 * 3.14159265f / 180;
    // The doubled hip moves the arm out to (1, 1) and doubles the arm's length too.
    expectNear(position("hand"), {1 + 2 * std::cos(a), 1 + 2 * std::sin(a)}, "the hand follows the arm");

    // Replacing Wave also drops its arm rotation and hip scale, so the hand is measured from the
    // setup pose again.
    sk.setAnimation(0, "Reach", false);
    frames(2); // 0.25 s: the stepped key holds
    // Without the stepped key the hand would be halfway to 0.2 by now, at y 2.1.
    EXPECT_NEAR(sk.boneLocal("hand")->position.y, 2, 1e-4f);
    frames(2); // 0.5 s
    // The key moves the hand 0.2 in x of the arm's space, and the arm is turned 90 degrees, so the
    // shift shows up in y.
    expectNear(sk.boneLocal("hand")->position, {0.5f, 2.2f}, "translation adds to the setup position");
}

TEST_F(Puppet, NonLoopingEntryCompletesOnceAndHoldsItsLastPose) {
    int own = 0, stateWide = 0;
    TrackEntry* e = sk.setAnimation(0, "Blink", false);
    e->onComplete = [&](TrackEntry& entry) {
        EXPECT_EQ(&entry, e);
        ++own;
    };
    sk.state().onComplete = [&](TrackEntry&) { ++stateWide; };
    frame();
    EXPECT_FALSE(e->complete);
    frame(); // 0.25 s
    EXPECT_TRUE(e->complete);
    // Another 1.25 s past the end must not fire either callback again, and animationTime must stay
    // at the duration of 0.25.
    frames(10);
    EXPECT_EQ(own, 1);
    EXPECT_EQ(stateWide, 1);
    ASSERT_EQ(sk.current(0), e) << "a finished entry stays current";
    EXPECT_FLOAT_EQ(e->animationTime(), 0.25f);
}

TEST_F(Puppet, LoopingEntryCompletesEveryLoop) {
    int loops = 0;
    TrackEntry* e = sk.setAnimation(0, "Idle", true);
    e->onComplete = [&](TrackEntry&) { ++loops; };
    frames(3);
    EXPECT_FALSE(e->complete);
    // 0.375 s lies halfway between the keys at 0.25 (10 degrees) and 0.5 (0 degrees).
    EXPECT_NEAR(sk.boneLocal("hip")->rotation, 5, 1e-4f);
    frames(10); // 1.625 s
    EXPECT_TRUE(e->complete);
    // Idle lasts 0.5 s, so 1.625 s passes its end at 0.5, 1.0 and 1.5 and leaves 0.125 s of the
    // fourth round, where the rotation is 5 again.
    EXPECT_EQ(loops, 3);
    EXPECT_NEAR(e->animationTime(), 0.125f, 1e-5f);
    EXPECT_NEAR(sk.boneLocal("hip")->rotation, 5, 1e-4f);
}

TEST_F(Puppet, CompletionMayReplaceItsOwnEntry) {
    // The callback replaces the very entry that is being updated, so the update must not count on
    // that entry still being current once the callback returns. The third frame runs on the new
    // entry.
    sk.setAnimation(0, "Blink", false)->onComplete = [this](TrackEntry&) { sk.setAnimation(0, "Idle", true); };
    frames(3);
    ASSERT_TRUE(sk.current(0));
    EXPECT_EQ(sk.current(0)->animationName, "Idle");
}

TEST_F(Puppet, HigherTracksOverrideLowerOnesPerBoneProperty) {
    sk.setAnimation(0, "Wave", true);
    sk.setAnimation(1, "Shrug", true);
    frames(4); // Wave at 0.5 s would turn the arm to 130
    // The higher track replaces the lower value instead of adding to it: 90 - 45 = 45, where a sum
    // with Wave's 40 would give 85. Properties that Shrug has no keys for, such as the hip's
    // scale, still come from Wave.
    EXPECT_NEAR(rotation("arm"), 45, 1e-4f) << "track 1 rotates the arm";
    EXPECT_NEAR(sk.boneLocal("hip")->scale.x, 2, 1e-5f) << "track 0 still scales the hip";
    EXPECT_NEAR(position("hip").y, 1.5f, 1e-5f) << "track 1 moves the hip";

    sk.clearTrack(1);
    EXPECT_EQ(sk.current(1), nullptr);
    EXPECT_NEAR(rotation("arm"), 130, 1e-3f);
    EXPECT_NEAR(position("hip").y, 1, 1e-5f);

    sk.setAnimation(1, "Shrug", false);
    sk.setEmptyAnimation(1);
    ASSERT_TRUE(sk.current(1));
    // The empty entry is current, unlike after clearTrack, where current() gives null, yet it lets
    // track 0 show through in the same way.
    EXPECT_EQ(sk.current(1)->animationName, SkeletonAnimationState::EMPTY_ANIMATION);
    EXPECT_NEAR(rotation("arm"), 130, 1e-3f) << "an empty entry animates nothing";

    sk.clearTracks();
    EXPECT_EQ(sk.current(0), nullptr);
    EXPECT_EQ(sk.current(1), nullptr);
    EXPECT_NEAR(rotation("arm"), 90, 1e-4f) << "no track: the setup pose";
    EXPECT_NEAR(sk.boneLocal("hip")->scale.x, 1, 1e-5f);
}

TEST_F(Puppet, QueuedEntriesStartWhenThePreviousOneEnds) {
    sk.setAnimation(0, "Blink", false);
    TrackEntry* idle = sk.addAnimation(0, "Idle", true, 0);
    ASSERT_TRUE(idle);
    frame();
    EXPECT_EQ(sk.current(0)->animationName, "Blink");
    frames(3); // 0.5 s: Idle started at 0.25
    ASSERT_EQ(sk.current(0), idle);
    // A delay of 0 behind another entry means starting at that entry's end: Blink ends at 0.25, so
    // at 0.5 Idle has run 0.25 s.
    EXPECT_NEAR(idle->trackTime, 0.25f, 1e-5f);

    sk.clearTracks();
    TrackEntry* late = sk.addAnimation(2, "Shrug", false, 0.25f);
    // With nothing ahead of it the entry is current at once but poses nothing until its delay has
    // passed: the arm is still at 90 after 0.125 s and at 45 after 0.25 s.
    ASSERT_EQ(sk.current(2), late) << "on an empty track it waits its delay";
    frame();
    EXPECT_NEAR(rotation("arm"), 90, 1e-4f);
    frame();
    EXPECT_NEAR(rotation("arm"), 45, 1e-4f);
}

TEST_F(Puppet, UnknownAnimationsAndTracksLeaveTheTrackAlone) {
    sk.setAnimation(0, "Idle", true);
    EXPECT_TRUE(sk.hasAnimation("Wave"));
    EXPECT_FALSE(sk.hasAnimation("Moonwalk"));
    LogCapture log;
    EXPECT_EQ(sk.setAnimation(0, "Moonwalk", true), nullptr);
    EXPECT_EQ(sk.setAnimation(-1, "Wave", true), nullptr);
    // Valid tracks run from 0 to MAX_TRACKS - 1, so this is the first index past the end. Each of
    // the three refused calls logs one line.
    EXPECT_EQ(sk.setAnimation(SkeletonAnimationState::MAX_TRACKS, "Wave", true), nullptr);
    EXPECT_EQ(log.lines().size(), 3u);
    ASSERT_TRUE(sk.current(0));
    EXPECT_EQ(sk.current(0)->animationName, "Idle");
    EXPECT_EQ(sk.current(7), nullptr);
}

TEST_F(Puppet, CollectsSlotShapesInZOrderInTheWorld) {
    obj.transform.localPosition = {3, 0, 0};
    sk.setAlpha(0.5f);
    std::vector<DrawnShape> shapes;
    sk.collectShapes(shapes);
    ASSERT_EQ(shapes.size(), 3u);
    // Shapes are sorted by z, and equal z keeps the file's order: the file lists palm (5), body
    // (1), limb (1), which come out as body, limb, palm.
    EXPECT_EQ(shapes[0].shape.kind, ShapeKind::RoundedRect) << "body: z 1, first in the file";
    EXPECT_EQ(shapes[1].shape.kind, ShapeKind::Circle);
    EXPECT_EQ(shapes[1].shape.drawMode, DrawMode::Sliced) << "a limb is a capsule";
    EXPECT_EQ(shapes[2].shape.kind, ShapeKind::Circle) << "palm: z 5, last";
    EXPECT_FLOAT_EQ(shapes[0].color.r, 1);
    EXPECT_FLOAT_EQ(shapes[0].color.a, 0.5f) << "the skeleton's alpha tints every slot";
    // The hip is at (0, 1), the slot adds 0.4 in y and the object 3 in x.
    expectNear(shapes[0].toTarget.apply({0, 0}), {3, 1.4f}, "body centre");
    // The palm sits 0.1 along the raised arm's hand, and its box keeps its size.
    expectNear(shapes[2].toTarget.apply({0, 0}), {3.5f, 2.1f}, "palm centre");
    EXPECT_FLOAT_EQ(shapes[2].box.width, 0.2f);
}

TEST(SkeletonAnimation, WithoutDataItDoesNothing) {
    Scene scene;
    auto& sk = scene.createObject("Empty").add<SkeletonAnimation>();
    LogCapture log;
    EXPECT_EQ(sk.setAnimation(0, "Idle", true), nullptr);
    EXPECT_FALSE(sk.boneWorld("root"));
    std::vector<DrawnShape> shapes;
    sk.collectShapes(shapes);
    EXPECT_TRUE(shapes.empty());
    scene.time().beginFrame(0.1f);
    scene.startAndUpdateComponents();
    // One line is the total for all the calls above, the frame update included.
    EXPECT_EQ(log.lines().size(), 1u);
}

// Replaced entries are reused for later ones; a reused entry starts from nothing, and the old
// entry's callback never fires for it.
TEST_F(Puppet, ReplacedEntriesComeBackClean) {
    int oldCalls = 0, newCalls = 0;
    TrackEntry* blink = sk.setAnimation(0, "Blink", false);
    blink->onComplete = [&](TrackEntry&) { ++oldCalls; };
    // A value other than the default, so that a setting left behind in a reused entry would show.
    // It also takes Blink well past its end within three frames.
    blink->timeScale = 2;
    frames(3);
    ASSERT_EQ(oldCalls, 1);
    // The blink pointer must not be used from here on, as its entry may already be serving another
    // animation.
    sk.setAnimation(0, "Wave", false); // Blink's entry is free now
    TrackEntry* idle = sk.setAnimation(0, "Idle", true);
    ASSERT_EQ(sk.current(0), idle);
    EXPECT_EQ(idle->animationName, "Idle");
    EXPECT_EQ(idle->trackTime, 0.0f);
    EXPECT_EQ(idle->timeScale, 1.0f);
    EXPECT_FALSE(idle->complete);
    EXPECT_TRUE(idle->loop);
    EXPECT_FALSE(idle->onComplete);
    idle->onComplete = [&](TrackEntry&) { ++newCalls; };
    frame();
    // 0.125 s at normal speed is halfway to the 10 degree key; a leftover timeScale of 2 would
    // already give 10.
    EXPECT_NEAR(sk.boneLocal("hip")->rotation, 5, 1e-4f);
    frames(3); // 0.5 s: once round
    EXPECT_EQ(newCalls, 1);
    EXPECT_EQ(oldCalls, 1);
}
