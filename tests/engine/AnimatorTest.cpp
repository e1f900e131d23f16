// Animator: default state, bool-parameter and exit-time transitions, rebind, keyed properties.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Log.hpp"
#include "engine/Scene.hpp"
#include "engine/anim/Animator.hpp"
#include "engine/render/Sprite.hpp"

using namespace engine;

namespace {

// A hold-tail effect as templates build it: the animator on the effect, a glow sprite below it
// that fades in and out while the "play" parameter is set, and a spark child that a key
// animation switches on for a moment.
struct TailEffect : ::testing::Test {
    Scene scene;
    Object& effect = scene.createObject("Effect");
    Object& glow = effect.createChild("Glow");
    Object& spark = effect.createChild("Spark");
    // Alpha 0 here becomes the glow's rest value unless a test changes it before the first frame,
    // so it is what leaving Play or calling rebind() must bring back.
    Sprite& glowSprite = glow.add<Sprite>(ShapeKind::Circle, Vec2{1, 1}, Color{1, 1, 1, 0.0f});
    Animator& anim = effect.add<Animator>();

    void SetUp() override {
        glow.transform.localScale = {1, 1, 1};
        // Switched off before any frame runs, so that the spark's rest value is inactive.
        spark.setActive(false);
        anim.addState("Idle");
        // A triangle 0.5 s long: alpha climbs by 0.25 per default frame up to 0.25 s, then falls
        // at the same rate. First and last keys are equal, so the wrap shows no jump.
        anim.addState("Play", AnimationClip{}
                                  .key("Glow", AnimProperty::Alpha, 0.0f, 0.0f)
                                  .key("Glow", AnimProperty::Alpha, 0.25f, 1.0f)
                                  .key("Glow", AnimProperty::Alpha, 0.5f, 0.0f)
                                  .looping());
        // Lasts 0.25 s, four default frames. ScaleX is interpolated between its keys, while Active
        // holds 1 until the key at 0.125 s drops it to 0.
        anim.addState("UpKey", AnimationClip{}
                                   .key("Glow", AnimProperty::ScaleX, 0.0f, 1.0f)
                                   .key("Glow", AnimProperty::ScaleX, 0.125f, 1.5f)
                                   .key("Glow", AnimProperty::ScaleX, 0.25f, 1.0f)
                                   .key("Spark", AnimProperty::Active, 0.0f, 1.0f)
                                   .key("Spark", AnimProperty::Active, 0.125f, 0.0f));
        anim.addTransition("Idle", "Play", "play", true);
        anim.addTransition("Play", "Idle", "play", false);
        // Needs no parameter: reaching the end of the clip is what triggers it.
        anim.addExitTransition("UpKey", "Idle");
    }

    // The delta must be set before the components update, since the animator advances by it. The
    // default of 1/16 s is exact in binary, so repeated frames land on the key times without
    // drift.
    void frame(float dt = 0.0625f) {
        scene.time().beginFrame(dt);
        scene.startAndUpdateComponents();
        scene.scheduler().step();
        scene.flushDestroys();
    }
    void frames(int n, float dt = 0.0625f) {
        for (int i = 0; i < n; ++i) frame(dt);
    }
};

} // namespace

TEST_F(TailEffect, StartsInTheDefaultStateWithTheRestPose) {
    // Idle has no clip, so nothing may overwrite this value during the frame.
    glowSprite.setAlpha(0.3f); // the rest value is what the scene holds when the animator binds
    frame();
    EXPECT_EQ(anim.currentStateName(), "Idle");
    EXPECT_TRUE(anim.isInState("Idle"));
    EXPECT_FALSE(anim.isInState("Play"));
    EXPECT_EQ(anim.defaultStateName(), "Idle");
    EXPECT_FLOAT_EQ(glowSprite.alpha(), 0.3f);
    EXPECT_FALSE(anim.getBool("play")) << "a parameter named by a transition starts false";
}

TEST_F(TailEffect, BoolParameterEntersAndLeavesTheLoopingState) {
    frame();
    // Setting the parameter only arms the transition; the state changes in the next frame's
    // update.
    anim.setBool("play", true);
    EXPECT_TRUE(anim.getBool("play"));
    frame(); // enters Play and advances 1/16 s
    ASSERT_TRUE(anim.isInState("Play"));
    EXPECT_NEAR(glowSprite.alpha(), 0.25f, 1e-5f) << "linear between the keys at 0 and 0.25 s";
    frames(3); // 0.25 s: the peak
    EXPECT_NEAR(glowSprite.alpha(), 1.0f, 1e-5f);
    // Ten frames since entry make 0.625 s. Less one loop of 0.5 s that leaves 0.125 s, halfway up
    // the first ramp, hence alpha 0.5, and 0.625 / 0.5 gives the normalised 1.25.
    frames(6); // 0.625 s: wrapped once, 0.125 s into the second loop
    EXPECT_TRUE(anim.isInState("Play"));
    EXPECT_NEAR(glowSprite.alpha(), 0.5f, 1e-5f);
    EXPECT_NEAR(anim.normalizedTime(), 1.25f, 1e-5f) << "a loop's normalised time counts the loops";

    anim.setBool("play", false);
    frame();
    EXPECT_TRUE(anim.isInState("Idle"));
    EXPECT_FLOAT_EQ(glowSprite.alpha(), 0.0f) << "leaving Play writes the rest alpha back";
}

TEST_F(TailEffect, ExitTimeReturnsAKeyAnimationToTheDefaultState) {
    frame();
    // Unlike a transition, play() enters the state at once: the two checks below run before
    // another frame.
    anim.play("UpKey");
    EXPECT_TRUE(anim.isInState("UpKey"));
    EXPECT_TRUE(spark.activeSelf()) << "the first key applies when the state is entered";
    // Halfway between the keys at 0 and 0.125 s, so ScaleX is midway from 1 to 1.5.
    frame(); // 0.0625 s
    EXPECT_NEAR(glow.transform.localScale.x, 1.25f, 1e-5f);
    EXPECT_TRUE(spark.activeSelf());
    frame(); // 0.125 s
    EXPECT_NEAR(glow.transform.localScale.x, 1.5f, 1e-5f);
    EXPECT_FALSE(spark.activeSelf()) << "the active flag steps at its key";
    frame(); // 0.1875 s
    EXPECT_NEAR(anim.normalizedTime(), 0.75f, 1e-5f);
    EXPECT_TRUE(anim.isInState("UpKey"));
    frame(); // 0.25 s: the clip's end
    EXPECT_TRUE(anim.isInState("Idle"));
    EXPECT_FLOAT_EQ(glow.transform.localScale.x, 1.0f);
    EXPECT_FALSE(spark.activeSelf()) << "the rest value of the spark is inactive";
    // Further frames show that Idle is stable and the exit transition does not fire again.
    frames(4);
    EXPECT_TRUE(anim.isInState("Idle"));
}

TEST_F(TailEffect, RebindGoesBackToTheDefaultStateAndParameters) {
    frame();
    anim.setBool("play", true);
    // At 0.1875 s the glow stands at alpha 0.75, so the zero expected after rebind() cannot come
    // from the clip itself.
    frames(3);
    ASSERT_TRUE(anim.isInState("Play"));
    ASSERT_GT(glowSprite.alpha(), 0.1f);

    // State, time, parameters and the glow's alpha are all checked before the next frame, so the
    // reset has to be immediate.
    anim.rebind();
    EXPECT_TRUE(anim.isInState("Idle"));
    EXPECT_FLOAT_EQ(anim.stateTime(), 0.0f);
    EXPECT_FALSE(anim.getBool("play"));
    EXPECT_FLOAT_EQ(glowSprite.alpha(), 0.0f);
    frames(2);
    EXPECT_TRUE(anim.isInState("Idle")) << "the reset parameter no longer leads to Play";
}

TEST_F(TailEffect, PlayKeepsARunningStateWhilePlayWithATimeRestartsIt) {
    frame();
    anim.play("UpKey");
    frame();
    anim.play("UpKey");
    // One frame of 0.0625 s in a 0.25 s clip is 0.25; a restart would read 0.
    EXPECT_NEAR(anim.normalizedTime(), 0.25f, 1e-5f) << "play() leaves the current state running";
    anim.Play("UpKey", -1, 0.0f);
    EXPECT_FLOAT_EQ(anim.normalizedTime(), 0.0f);
    // The last argument is normalised time: 0.5 of 0.25 s is 0.125 s, the key where ScaleX peaks.
    anim.Play("UpKey", 0, 0.5f);
    EXPECT_NEAR(glow.transform.localScale.x, 1.5f, 1e-5f) << "entered at half its length";

    // Unknown names are reported once each and leave the running state alone.
    LogCapture log;
    anim.play("NoSuchState");
    anim.setBool("nope", true);
    EXPECT_TRUE(anim.isInState("UpKey"));
    EXPECT_EQ(log.count("NoSuchState"), 1);
    EXPECT_EQ(log.count("nope"), 1);
}

TEST(Animator, ClipOfOnlyADurationRunsItsFrameFunction) {
    Scene scene;
    Object& o = scene.createObject("Counter");
    auto& anim = o.add<Animator>();
    std::vector<float> seen;
    anim.addState("Rest");
    // The callback receives normalised time, so steps of 0.125 s in a 0.5 s clip arrive as 0.25
    // apart. It holds `seen` and `o` by reference, so both must outlive the frames that run it.
    anim.addState("Count", AnimationClip{}.withDuration(0.5f).eachFrame([&](Object& owner, float t) {
        EXPECT_EQ(&owner, &o);
        seen.push_back(t);
    }));
    // Without this the first state added, Rest, would be the default and the callback would never
    // run.
    anim.setDefaultState("Count");
    anim.addExitTransition("Count", "Rest");
    // Entry plus four steps reach the end, so six updates leave at least one in Rest, which must
    // add no sample.
    for (int i = 0; i < 6; ++i) {
        scene.time().beginFrame(0.125f);
        scene.startAndUpdateComponents();
    }
    EXPECT_EQ(seen, (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f, 1.0f}))
        << "sampled on entry and each frame up to its end, then Rest";
    EXPECT_TRUE(anim.isInState("Rest"));
}

// A transition is matched by index once looked up; states, parameters and transitions added after
// the first frames must still be seen.
TEST_F(TailEffect, TransitionsSeeWhatIsAddedAfterTheFirstFrames) {
    anim.addTransition("", "Hit", "hit", true); // from any state; no "Hit" yet
    anim.setBool("hit", true);
    frame();
    EXPECT_TRUE(anim.isInState("Idle")) << "a transition to a state there is not";
    anim.addState("Hit", AnimationClip{}.withDuration(1.0f));
    frame();
    EXPECT_TRUE(anim.isInState("Hit"));
    // "hit" is still true here. Entering again would put the time back to 0.0625 s instead of
    // letting it reach 0.125 s.
    frame();
    EXPECT_FLOAT_EQ(anim.stateTime(), 0.125f) << "from any state but its own: not entered again";
    anim.addTransition("Hit", "UpKey", "key", true);
    // Added with true as its starting value, so the new transition can fire in the very next
    // frame.
    anim.addBool("key", true);
    frame();
    EXPECT_TRUE(anim.isInState("UpKey"));
}
