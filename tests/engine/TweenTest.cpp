// Single tweens on a bare scene stepped by hand: easing, start capture, loops, the play state,
// kill, shake, time scale, and what happens when the target object is destroyed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/Log.hpp"
#include "engine/Random.hpp"
#include "engine/Scene.hpp"
#include "engine/render/Tintable.hpp"
#include "engine/tween/Tweens.hpp"

using namespace engine;

namespace {

// A power of two, so frame times add up exactly and ends land on the frame that reaches them.
constexpr float FRAME = 1.0f / 64.0f;

// Smallest component that can be faded: being a Component lets an object own it, and being
// Tintable gives the tween an alpha to read and write. It starts at 1, so a linear fade to 0 reads
// 0.5 half way.
struct Tint : Component, Tintable {
    float a = 1;
    float alpha() const override { return a; }
    void setAlpha(float v) override { a = v; }
};

// The same idea for fill amounts, starting empty at 0 so a tween to 1 has the full range to cover.
struct Bar : Component, Fillable {
    float f = 0;
    float fillAmount() const override { return f; }
    void setFillAmount(float v) override { f = v; }
};

// Each test gets a new scene, and nothing in it moves until the test steps it through frame(),
// runTo() or run(). That makes every expected value a matter of counting frames.
class TweenTest : public ::testing::Test {
protected:
    Scene scene;
    // Counts raw seconds and ignores the scene's time scale, so runTo() and run() still reach
    // their end when the scale is 0.
    double now = 0; // seconds stepped so far

    // Steps the Tweens phase alone. beginFrame comes first because the tweens read the length of
    // the frame from the scene's time.
    void frame(float dt) {
        scene.time().beginFrame(dt);
        scene.stepServices(FramePhase::Tweens);
        now += dt;
    }
    // Steps at frame rate and lands exactly on `t`.
    void runTo(double t, float maxDt = FRAME) {
        while (now < t - 1e-9) frame(static_cast<float>(std::min<double>(maxDt, t - now)));
    }
    // Counts from the time reached so far: after runTo(1.0), run(0.25) ends at 1.25.
    void run(double seconds) { runTo(now + seconds); }
    Object& obj(const std::string& name = "o") { return scene.createObject(name); }
};

} // namespace

TEST(Ease, CurvesMatchTheirFormulasAndEndsArePinned) {
    struct Case {
        Ease ease;
        float t;
        float expected;
    };
    // Values worked out by hand from the curves. InOutQuad at 0.25 is 2 * 0.25 * 0.25 = 0.125,
    // OutSine at 1/3 is the sine of 30 degrees, 0.5, and OutBounce first touches 1 at 1/2.75.
    const Case cases[] = {
        {Ease::Linear, 0.25f, 0.25f},     {Ease::InQuad, 0.5f, 0.25f},      {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f}, {Ease::InOutQuad, 0.75f, 0.875f}, {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},   {Ease::InQuart, 0.5f, 0.0625f},   {Ease::OutSine, 1.0f / 3.0f, 0.5f},
        {Ease::InOutSine, 0.5f, 0.5f},    {Ease::InOutCirc, 0.5f, 0.5f},    {Ease::OutBounce, 1.0f / 2.75f, 1.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(easeValue(c.ease, c.t), c.expected, 1e-5) << static_cast<int>(c.ease) << " at " << c.t;

    // Walks the enum by number, so it relies on Linear being the first curve and InOutBounce the
    // last, with no gaps between. A curve added after InOutBounce is not covered until this bound
    // moves.
    for (int e = static_cast<int>(Ease::Linear); e <= static_cast<int>(Ease::InOutBounce); ++e) {
        // Exact comparison on purpose: a tween that ends must land on its end value, with no
        // rounding left over from the curve.
        EXPECT_EQ(easeValue(static_cast<Ease>(e), 0.0f), 0.0f) << e;
        EXPECT_EQ(easeValue(static_cast<Ease>(e), 1.0f), 1.0f) << e;
    }
    // Back overshoots past the end before settling; elastic swings around it.
    EXPECT_GT(easeValue(Ease::OutBack, 0.7f), 1.0f);
    // The mirror case: easing in with Back first dips below the start.
    EXPECT_LT(easeValue(Ease::InBack, 0.2f), 0.0f);
}

TEST_F(TweenTest, DefaultEaseIsOutQuadAndTheEndIsExact) {
    Object& o = obj();
    o.transform.localPosition = {2, 5, 1};
    auto t = Tween::localMoveX(o, 10.0f, 1.0f);
    EXPECT_EQ(t->ease(), Ease::OutQuad);
    runTo(0.5);
    // OutQuad at half time is 1 - 0.5 * 0.5 = 0.75, so x has covered 6 of the 8 units from 2 to 10
    // and stands at 8.
    EXPECT_NEAR(o.transform.localPosition.x, 2.0f + 8.0f * 0.75f, 1e-4);
    EXPECT_EQ(o.transform.localPosition.y, 5.0f) << "x tween leaves y alone";
    // Runs half a second past the end, so the check below also shows that no later frame moves the
    // object again.
    runTo(1.5);
    EXPECT_EQ(o.transform.localPosition.x, 10.0f);
}

// Six tweens run side by side on different properties, so one that wrote to a neighbour's property
// would spoil another check.
TEST_F(TweenTest, FactoriesDriveTheirProperty) {
    Object& o = obj();
    Object& parent = obj("parent");
    Object& child = parent.createChild("child");
    parent.transform.localPosition = {100, 0, 0};
    // The components go on before the tweens are made, because the factories look for them at the
    // call; a fade that finds none warns right there.
    Tint& tint = o.add<Tint>();
    Bar& bar = o.add<Bar>();
    o.transform.localScale = {2, 2, 2};

    Tween::localMove(o, {1, 2, 3}, 1)->setEase(Ease::Linear);
    // One number scales all three axes, which is why both x and z are checked below.
    Tween::scale(o, 4.0f, 1)->setEase(Ease::Linear);
    Tween::rotate(o, 90, 1)->setEase(Ease::Linear);
    Tween::fade(o, 0.0f, 1)->setEase(Ease::Linear);
    Tween::fillAmount(o, 1.0f, 1)->setEase(Ease::Linear);
    Tween::move(child, {110, 4, 0}, 1)->setEase(Ease::Linear); // world position under a moved parent
    runTo(0.5);
    EXPECT_NEAR(o.transform.localPosition.z, 1.5f, 1e-4);
    EXPECT_NEAR(o.transform.localScale.x, 3.0f, 1e-4);
    EXPECT_NEAR(o.transform.localScale.z, 3.0f, 1e-4);
    EXPECT_NEAR(o.transform.localRotation, 45.0f, 1e-3);
    EXPECT_NEAR(tint.a, 0.5f, 1e-4);
    EXPECT_NEAR(bar.f, 0.5f, 1e-4);
    // The child starts at world x 100, the parent's place, and heads for 110. Half way it is at
    // world 105, which is local 5 under the parent; writing the target straight into the local
    // position would give 55.
    EXPECT_NEAR(child.transform.position().x, 105.0f, 1e-3);
    EXPECT_NEAR(child.transform.localPosition.x, 5.0f, 1e-3);
    runTo(1.0);
    EXPECT_NEAR(child.transform.position().x, 110.0f, 1e-4);
    EXPECT_NEAR(child.transform.position().y, 4.0f, 1e-4);
}

TEST_F(TweenTest, FadeWithoutTintableWarnsAndStillTimes) {
    LogCapture log;
    Object& o = obj("plain");
    int done = 0;
    // The completion callback is set although there is nothing to fade: code that waits for the
    // end of a fade must still be called.
    Tween::fade(o, 0.0f, 0.5f)->onComplete([&] { ++done; });
    // Checked before any frame is stepped, so the warning has to come from the factory call
    // itself.
    EXPECT_TRUE(log.contains("nothing to fade on plain"));
    run(1.0);
    EXPECT_EQ(done, 1);
}

TEST_F(TweenTest, StartIsCapturedWhenPlayBeginsAndKeptForReplays) {
    Object& o = obj();
    o.transform.localPosition.y = 1;
    // The setters return a reference, hence the dots after the first arrow, and handle() turns the
    // end of the chain back into a shared pointer. Auto-kill is off because the tween is rewound
    // after it completes.
    auto t = Tween::localMoveY(o, 3.0f, 1.0f)->setDelay(0.5f).setEase(Ease::Linear).setAutoKill(false).handle();
    run(0.25);
    o.transform.localPosition.y = 2; // moved during the delay: the tween starts from here
    runTo(1.0);
    // Half a second of delay and half a second of play: 2 + (3 - 2) * 0.5 = 2.5. A start captured
    // when the tween was made would give 1 + 2 * 0.5 = 2.
    EXPECT_NEAR(o.transform.localPosition.y, 2.5f, 1e-4);
    // A tween of a single number keeps it in the x part of startValue, here for a move along y.
    EXPECT_EQ(t->startValue().x, 2.0f);
    runTo(2.0);
    EXPECT_EQ(o.transform.localPosition.y, 3.0f);

    t->rewind();
    EXPECT_EQ(o.transform.localPosition.y, 2.0f) << "rewind restores the captured start";
    // A value written after the rewind must not become the new start; replay() is the call that
    // captures again.
    o.transform.localPosition.y = 7;
    t->play();
    run(0.5 + 0.5); // the delay is waited again, then half way
    EXPECT_NEAR(o.transform.localPosition.y, 2.5f, 1e-4) << "a replay animates between the same values";
}

TEST_F(TweenTest, RelativeAndFromValues) {
    Object& o = obj();
    o.transform.localRotation = 30;
    o.transform.localPosition.x = 1;
    // Relative makes -360 an offset, so the end is 30 - 360 = -330. A quarter of the way, at 0.5
    // s, the angle is 30 - 90 = -60. It is not wrapped into one turn, or the end would read 30.
    Tween::rotate(o, -360, 2)->setRelative().setEase(Ease::Linear);
    // from() replaces the captured start of 1. Half way between -5 and 5 is 0, where a start of 1
    // would give 3.
    Tween::localMoveX(o, 5, 1)->from(-5.0f).setEase(Ease::Linear);
    runTo(0.5);
    EXPECT_NEAR(o.transform.localRotation, 30.0f - 90.0f, 1e-3);
    EXPECT_NEAR(o.transform.localPosition.x, 0.0f, 1e-4);
    runTo(2.0);
    EXPECT_NEAR(o.transform.localRotation, -330.0f, 1e-3);
}

TEST_F(TweenTest, LoopsRestartAndYoyo) {
    // One row: the loop settings, the time in seconds at which to look, and the x expected there.
    // Yoyo runs every second loop backwards, so at 1.25 it has come back to 0.75 while Restart is
    // at 0.25, and two yoyo loops end at 0.
    struct Case {
        LoopType type;
        int loops;
        double at;
        float x;
    };
    // Linear 0 -> 1 in 1 s per loop.
    const Case cases[] = {
        {LoopType::Restart, 3, 0.25, 0.25f}, {LoopType::Restart, 3, 1.25, 0.25f},   {LoopType::Restart, 3, 2.75, 0.75f},
        {LoopType::Restart, 3, 9.0, 1.0f},   {LoopType::Yoyo, 3, 0.25, 0.25f},      {LoopType::Yoyo, 3, 1.25, 0.75f},
        {LoopType::Yoyo, 3, 2.25, 0.25f},    {LoopType::Yoyo, 3, 9.0, 1.0f},        {LoopType::Yoyo, 2, 9.0, 0.0f},
        {LoopType::Yoyo, -1, 7.5, 0.5f},     {LoopType::Restart, -1, 50.25, 0.25f},
    };
    for (const auto& c : cases) {
        // A scene per row, so no tween of an earlier row is still running. The fixture's helpers
        // step their own scene, so the stepping is written out here.
        Scene s;
        Object& o = s.createObject("o");
        int steps = 0, completes = 0;
        auto t = Tween::localMoveX(o, 1, 1)
                     ->setEase(Ease::Linear)
                     .setLoops(c.loops, c.type)
                     .onStepComplete([&] { ++steps; })
                     .onComplete([&] { ++completes; })
                     .handle();
        double at = 0;
        while (at < c.at - 1e-9) {
            // The last step is cut short when a whole frame would pass the wanted time.
            const float dt = static_cast<float>(std::min<double>(FRAME, c.at - at));
            s.time().beginFrame(dt);
            s.stepServices(FramePhase::Tweens);
            at += dt;
        }
        const std::string what = std::string(c.type == LoopType::Yoyo ? "yoyo " : "restart ") +
                                 std::to_string(c.loops) + " at " + std::to_string(c.at);
        EXPECT_NEAR(o.transform.localPosition.x, c.x, 1e-3) << what;
        // True only for a finite tween looked at after its end, such as 3 loops at 9 s. Endless
        // tweens have -1 loops and take the other branch.
        if (c.loops > 0 && c.at > c.loops) {
            EXPECT_EQ(completes, 1) << what;
            EXPECT_EQ(steps, c.loops) << what;
            EXPECT_FALSE(t->isActive()) << what << ": completed tweens are killed by default";
        } else {
            EXPECT_EQ(completes, 0) << what;
            // The cast drops the fraction and leaves the number of whole loops passed: at 50.25 s
            // that is 50 step callbacks.
            EXPECT_EQ(steps, static_cast<int>(c.at)) << what;
            EXPECT_TRUE(t->isPlaying()) << what;
        }
    }
}

TEST_F(TweenTest, PlayStateTransitions) {
    Object& o = obj();
    auto t = Tween::localMoveX(o, 1, 1)->setDelay(0.5f).setAutoKill(false).handle();
    EXPECT_TRUE(t->isPlaying()) << "plays as soon as it is made";
    run(0.25);
    EXPECT_TRUE(t->isPlaying()) << "waiting out its delay counts as playing";
    EXPECT_EQ(o.transform.localPosition.x, 0.0f);
    t->pause();
    EXPECT_FALSE(t->isPlaying());
    run(5);
    EXPECT_EQ(o.transform.localPosition.x, 0.0f) << "paused tweens do not move";
    t->play();
    // The first 0.25 s of the delay were spent before the pause, and the five paused seconds count
    // for nothing. So 0.25 s finish the delay and 0.5 s play, where OutQuad gives 0.75.
    run(0.25 + 0.5);
    EXPECT_NEAR(o.transform.localPosition.x, 0.75f, 1e-4);
    run(1);
    EXPECT_FALSE(t->isPlaying());
    EXPECT_TRUE(t->isComplete());
    EXPECT_TRUE(t->isActive()) << "kept: auto-kill is off";
    t->play();
    EXPECT_FALSE(t->isPlaying()) << "a completed tween needs restart";
    // restart() writes the start value and plays in one call, so x is back at 0 before a frame is
    // stepped.
    t->restart();
    EXPECT_TRUE(t->isPlaying());
    EXPECT_EQ(o.transform.localPosition.x, 0.0f);
    // rewind() also goes back to the start, but leaves the tween waiting for play().
    t->rewind();
    EXPECT_FALSE(t->isPlaying());
    t->kill();
    EXPECT_FALSE(t->isActive());
    t->restart();
    EXPECT_FALSE(t->isPlaying()) << "a killed tween stays dead";
}

// Paused and complete tweens wait aside until they may play again. Played again, one steps in the
// same frame and in its place among the others, so of two on one value the later made still wins;
// ended while aside, it is let go.
TEST_F(TweenTest, TweensWaitingAsideComeBackInTheirPlaceOrAreLetGo) {
    // Records which setter ran and in what order; the values themselves do not matter here.
    std::vector<std::string> writes;
    // The name is captured by copy, since the outer lambda's parameter is gone by the time the
    // setter runs.
    auto writer = [&](const char* name) { return [&writes, name](float) { writes.push_back(name); }; };
    auto older = Tween::to(
                     scene, [] { return 0.0f; }, writer("older"), 1.0f, 1.0f)
                     ->setAutoKill(false)
                     .handle();
    older->pause();
    auto newer = Tween::to(
                     scene, [] { return 0.0f; }, writer("newer"), 1.0f, 10.0f)
                     ->handle();
    run(0.5); // the older one waits aside
    // Drops what the newer tween wrote meanwhile, so the comparison sees exactly one frame.
    writes.clear();
    older->play();
    frame(FRAME);
    EXPECT_EQ(writes, (std::vector<std::string>{"older", "newer"}));

    // Played again by a callback of one made before it, it still steps in that frame.
    auto trigger = Tween::to(
                       scene, [] { return 0.0f; }, writer("trigger"), 1.0f, 2 * FRAME)
                       ->handle();
    // Made after the trigger, so its turn comes later in the same frame and it can still step once
    // the trigger's callback has played it.
    auto later = Tween::to(
                     scene, [] { return 0.0f; }, writer("later"), 1.0f, 1.0f)
                     ->setAutoKill(false)
                     .handle();
    later->pause();
    trigger->onComplete([&] { later->play(); });
    // The first of the trigger's two frames; the next one completes it.
    run(FRAME);
    writes.clear();
    frame(FRAME); // the trigger ends and plays the later one
    // Only looks for the name, because the older and newer tweens are still running and write in
    // this frame too.
    EXPECT_NE(std::find(writes.begin(), writes.end(), "later"), writes.end())
        << "woken by a callback, it waited a frame";

    // A weak pointer tells whether anybody still owns the tween without owning it. The block below
    // ends the test's own handle, so only the tween manager could keep it alive.
    std::weak_ptr<Tweener> watched;
    {
        auto paused = Tween::to(
                          scene, [] { return 0.0f; }, writer("paused"), 1.0f, 1.0f)
                          ->handle();
        paused->pause();
        run(0.5);
        paused->kill();
        watched = paused;
    }
    frame(FRAME);
    EXPECT_TRUE(watched.expired()) << "a tween killed while aside is still held";
}

TEST_F(TweenTest, KillStopsUpdatesAndCallbacks) {
    Object& o = obj();
    int updates = 0, completes = 0;
    auto t = Tween::localMoveX(o, 1, 1)->onUpdate([&] { ++updates; }).onComplete([&] { ++completes; }).handle();
    run(0.5);
    // Half way values, kept to show that a plain kill() leaves the object where it is and does not
    // jump to the end.
    const float x = o.transform.localPosition.x;
    const int seen = updates;
    t->kill();
    run(2);
    EXPECT_EQ(o.transform.localPosition.x, x);
    EXPECT_EQ(updates, seen);
    EXPECT_EQ(completes, 0);
    EXPECT_EQ(tweens(scene).activeCount(), 0u);
}

TEST_F(TweenTest, KillWithCompleteJumpsToTheEnd) {
    Object& o = obj();
    int completes = 0;
    // Three yoyo loops run 0 to 4, 4 to 0 and 0 to 4. With an even count the end would be 0.
    auto t = Tween::localMoveX(o, 4, 1)->setLoops(3, LoopType::Yoyo).onComplete([&] { ++completes; }).handle();
    // Still inside the first loop, so the kill has to skip the remaining two and still report a
    // single completion.
    run(0.3);
    t->kill(true);
    EXPECT_EQ(o.transform.localPosition.x, 4.0f) << "odd yoyo count ends at the end value";
    EXPECT_EQ(completes, 1);
    run(2);
    EXPECT_EQ(completes, 1);
}

TEST_F(TweenTest, KillingFromItsOwnCallbacksIsSafe) {
    Object& o = obj();
    int updates = 0, completes = 0;
    // Declared before the tween is made, so its own update callback can capture the variable that
    // will hold it.
    Tween::Ptr t;
    t = Tween::localMoveX(o, 1, 1)
            ->onUpdate([&] {
                if (++updates == 3) t->kill();
            })
            .onComplete([&] { ++completes; })
            .handle();
    // A callback that drops the last handle of the tween it belongs to.
    auto other = Tween::localMoveY(o, 1, 0.1f)->onComplete([&] { t.reset(); }).handle();
    // The test lets go of its handle at once, yet y reaches 1 below: a running tween is kept alive
    // by the scene's manager and not by its handles.
    other.reset();
    run(1.5);
    EXPECT_EQ(updates, 3);
    EXPECT_EQ(completes, 0);
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(o.transform.localPosition.y, 1.0f);
}

TEST_F(TweenTest, TweensMadeInCallbacksStartNextFrame) {
    Object& o = obj();
    Tween::Ptr second;
    Tween::localMoveX(o, 1, 0.5f)->onComplete([&] {
        second = Tween::localMoveY(o, 1, 0.5f)->setEase(Ease::Linear).handle();
    });
    // Ends on the very frame that completes the first tween and so makes the second.
    runTo(0.5);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(o.transform.localPosition.y, 0.0f);
    // 16 frames of a 32 frame tween give 0.5. Had the second tween also stepped in the frame that
    // made it, it would be at 17/32, about 0.53, and fail.
    run(0.25);
    EXPECT_NEAR(o.transform.localPosition.y, 0.5f, 1e-4);
}

TEST_F(TweenTest, ZeroDurationJumpsAndCompletesOnce) {
    Object& o = obj();
    int starts = 0, completes = 0;
    Tween::localMoveX(o, 3, 0)->onStart([&] { ++starts; }).onComplete([&] { ++completes; });
    frame(FRAME);
    // A second frame, to show that neither callback fires again once the tween has ended.
    frame(FRAME);
    EXPECT_EQ(o.transform.localPosition.x, 3.0f);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(completes, 1);
}

TEST_F(TweenTest, UnscaledTweensIgnoreTimeScale) {
    Object& a = obj("a");
    Object& b = obj("b");
    Tween::localMoveX(a, 1, 1)->setEase(Ease::Linear);
    Tween::localMoveX(b, 1, 1)->setEase(Ease::Linear).setUnscaled();
    // Scaled time stands still while run() goes on stepping real frames, so only the unscaled
    // tween moves.
    scene.time().timeScale = 0;
    run(0.5);
    EXPECT_EQ(a.transform.localPosition.x, 0.0f);
    EXPECT_NEAR(b.transform.localPosition.x, 0.5f, 1e-4);
    scene.time().timeScale = 2;
    run(0.25);
    // 0.25 s at double speed count as 0.5 s for the scaled tween, which had not moved before.
    EXPECT_NEAR(a.transform.localPosition.x, 0.5f, 1e-4);
}

TEST_F(TweenTest, ShakeReturnsToStartAndIsDeterministic) {
    auto shakePath = [](std::uint64_t seed) {
        // The shake draws from the engine's shared random source, so the seed is set before the
        // tween is made and stepped.
        Random::seed(seed);
        Scene s;
        Object& o = s.createObject("o");
        o.transform.localPosition = {3, 4, 5};
        Tween::shakePosition(o, 0.5f, 0.2f, 20, 90);
        std::vector<Vec3> path;
        // 40 frames are 0.625 s and the shake lasts 32 of them, so the last ones show the object
        // at rest.
        for (int i = 0; i < 40; ++i) {
            s.time().beginFrame(FRAME);
            s.stepServices(FramePhase::Tweens);
            path.push_back(o.transform.localPosition);
        }
        return path;
    };
    const auto a = shakePath(42);
    const auto b = shakePath(42);
    const auto c = shakePath(43);
    EXPECT_EQ(a, b) << "same seed, same shake";
    EXPECT_NE(a, c);
    EXPECT_EQ(a.back(), (Vec3{3, 4, 5})) << "a finished shake is back at the start";
    float farthest = 0;
    for (const auto& p : a) {
        EXPECT_EQ(p.z, 5.0f);
        farthest = std::max(farthest, (p - Vec3{3, 4, 5}).length());
    }
    // The lower bound rules out a shake that never moves; the upper one is the strength of 0.2
    // with a little room for rounding.
    EXPECT_GT(farthest, 0.05f);
    EXPECT_LE(farthest, 0.2f + 1e-4);
}

// A finger steering the crosshair while it shakes after a hit: every move made during the shake
// stays, and the shake still swings around the moved place and settles on it.
TEST_F(TweenTest, MovesMadeDuringAShakeAreKept) {
    struct Case {
        const char* what;
        std::vector<int> moveFrames; // frames at which the object is moved by +0.25 in x
        float settledX;
    };
    const Case cases[] = {
        {"no move", {}, 1.0f},
        {"one move mid-shake", {3}, 1.25f},
        {"moves on every frame of the shake", {0, 1, 2, 3, 4, 5}, 2.5f},
        {"a move on the shake's last frame", {5}, 1.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Random::seed(11);
        Scene s;
        Object& o = s.createObject("o");
        o.transform.localPosition = {1, 2, 0};
        Tween::shakePosition(o, 0.1f, 0.15f, 20, 90.0f, false);
        float farthest = 0, moved = 0;
        for (int f = 0; f < 12; ++f) {
            if (std::find(c.moveFrames.begin(), c.moveFrames.end(), f) != c.moveFrames.end()) {
                // Added to the shaken position, as outside code would do it. The shake has to tell
                // this move from its own offset and carry it along.
                o.transform.localPosition.x += 0.25f;
                // Keeps the sum of the moves, so the distance below is measured from the moved
                // centre and not from the first place.
                moved += 0.25f;
            }
            s.time().beginFrame(FRAME);
            s.stepServices(FramePhase::Tweens);
            farthest = std::max(farthest, (o.transform.localPosition - Vec3{1 + moved, 2, 0}).length());
        }
        EXPECT_NEAR(o.transform.localPosition.x, c.settledX, 1e-5);
        EXPECT_NEAR(o.transform.localPosition.y, 2.0f, 1e-5);
        EXPECT_GT(farthest, 0.03f) << "it still shook";
        EXPECT_LE(farthest, 0.15f + 1e-4);
    }
}

TEST_F(TweenTest, DestroyingTheTargetKillsItsTweensBeforeAnyCallback) {
    Object& parent = obj("parent");
    Object& child = parent.createChild("child");
    Object& other = obj("other");
    int updates = 0, completes = 0;
    auto onChild =
        Tween::localMoveX(child, 1, 1)->onUpdate([&] { ++updates; }).onComplete([&] { ++completes; }).handle();
    auto onOther = Tween::localMoveX(other, 1, 1)->setEase(Ease::Linear).handle();
    run(0.5);
    const int seen = updates;
    // destroy() ends the tweens of the whole subtree at once, although the objects are freed only
    // by flushDestroys().
    scene.destroy(parent); // the child goes with it
    EXPECT_FALSE(onChild->isActive());
    EXPECT_TRUE(onOther->isActive());
    scene.flushDestroys(); // the child's transform is freed now; nothing may touch it
    run(1.0);
    EXPECT_EQ(updates, seen);
    EXPECT_EQ(completes, 0);
    EXPECT_EQ(other.transform.localPosition.x, 1.0f);

    // Destroyed but not yet flushed, so the reference is still valid and a tween can be asked for
    // on it.
    Object& doomed = obj("doomed");
    scene.destroy(doomed);
    auto late = Tween::localMoveX(doomed, 1, 1)->onComplete([&] { ++completes; }).handle();
    EXPECT_FALSE(late->isActive()) << "a tween made for a destroyed object is dead at once";
    scene.flushDestroys();
    run(1.5);
    EXPECT_EQ(completes, 0);
}

TEST_F(TweenTest, ManagerKillsByTargetAndOutlivedHandlesAreInert) {
    Object& a = obj("a");
    Object& b = obj("b");
    int completes = 0;
    Tween::localMoveX(a, 1, 1)->onComplete([&] { ++completes; });
    Tween::localMoveY(a, 1, 1);
    Tween::localMoveX(b, 1, 1);
    // Ends both tweens of the first object and jumps them to their end values. Only one of them
    // has a completion callback, hence a single completion for two kills.
    EXPECT_EQ(tweens(scene).killTarget(a, true), 2);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(a.transform.localPosition, (Vec3{1, 1, 0}));
    EXPECT_EQ(tweens(scene).activeCount(), 1u);

    Tween::Ptr kept;
    {
        Scene gone;
        // Declared after the scene, so it goes away first. From then on the tween's getter and
        // setter refer to a dead variable: neither the scene's destructor nor the restart below
        // may call them.
        float v = 0;
        kept = Tween::to(
                   gone, [&] { return v; }, [&](float x) { v = x; }, 1.0f, 1.0f)
                   ->setAutoKill(false)
                   .handle();
    }
    EXPECT_FALSE(kept->isActive());
    kept->restart();
    EXPECT_FALSE(kept->isPlaying());
}

// A hit shakes the crosshair again while it may still be shaking, after the player has moved it,
// and with a shorter duration: one kept, replayed shake must move it exactly as killing the old
// shake (completing it) and making a new one does.
TEST_F(TweenTest, ReplayedShakeMovesLikeAFreshShake) {
    struct Hit {
        int frame;
        float duration;
    };
    // The hits at 22 and 23 land on a shake that is still running, the others on an object at
    // rest. The durations differ, so a length left over from the hit before would show.
    const std::vector<Hit> hits = {{0, 0.1f}, {20, 0.05f}, {22, 0.1f}, {23, 0.1f}, {50, 0.05f}};
    // Plays the same script with the same seed either way. The two ways must also draw the same
    // random numbers in the same order, or the paths part.
    auto path = [&](bool kept) {
        Random::seed(7);
        Scene s;
        Object& o = s.createObject("o");
        o.transform.localPosition = {1, 2, 0};
        Tween::Ptr shake;
        std::vector<Vec3> out;
        for (int f = 0; f < 70; ++f) {
            // Both moves come when the shake before them has ended, so they change the centre of
            // the next one.
            if (f == 15 || f == 45) o.transform.localPosition.x += 0.5f; // steering between hits
            for (const Hit& h : hits) {
                if (h.frame != f) continue;
                if (kept && shake && shake->replay()) {
                    shake->setDuration(h.duration);
                    continue;
                }
                // Completing puts the object back at its resting place first; otherwise the new
                // shake would take a shaken position as its centre.
                if (!kept && shake && shake->isActive()) shake->kill(true);
                shake = Tween::shakePosition(o, h.duration, 0.15f, 20, 90.0f, false);
                // Without this the tween would be killed on completing, and the next hit could not
                // replay it.
                if (kept) shake->setAutoKill(false);
            }
            s.time().beginFrame(FRAME);
            s.stepServices(FramePhase::Tweens);
            out.push_back(o.transform.localPosition);
        }
        return out;
    };
    const auto fresh = path(false);
    const auto kept = path(true);
    EXPECT_EQ(kept, fresh);
    EXPECT_EQ(kept.back(), (Vec3{2, 2, 0})) << "every shake settles where the object was when it began";
    EXPECT_NE(kept[2], (Vec3{1, 2, 0})) << "the first shake moved";
}

TEST_F(TweenTest, ReplayCapturesTheStartAgainButKilledOrAutoKilledTweensStayDead) {
    Object& o = obj();
    auto& tint = o.add<Tint>();
    // Made paused for later: replaying it before it ever played finishes nothing.
    auto fade = Tween::fade(o, tint, 0.0f, 0.25f);
    fade->setAutoKill(false).pause();
    run(0.5);
    EXPECT_EQ(tint.a, 1.0f);
    ASSERT_TRUE(fade->replay());
    run(0.25);
    EXPECT_EQ(tint.a, 0.0f);
    tint.a = 0.5f; // the value moved after the play: a replay starts from here, not from 1
    ASSERT_TRUE(fade->replay());
    run(0.125);
    // Half way OutQuad is 0.75, so a quarter of the new start is left: 0.5 * 0.25 = 0.125.
    // Starting from 1 again would give 0.25.
    EXPECT_NEAR(tint.a, 0.5f * (1.0f - easeValue(Ease::OutQuad, 0.5f)), 1e-5f);
    ASSERT_TRUE(fade->replay()); // mid-play: completes first, then fades from 0 to 0
    run(0.0625);
    EXPECT_EQ(tint.a, 0.0f);

    auto once = Tween::fade(o, tint, 1.0f, 0.25f); // auto-killed when it completes
    run(0.5);
    EXPECT_FALSE(once->replay());
    fade->kill();
    EXPECT_FALSE(fade->replay());
}
