// Sequences on a bare scene stepped by hand: placement (append, join, insert, delays, intervals),
// callbacks, rewind and replay, restart, kill, loops, nesting, and owners being destroyed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/Log.hpp"
#include "engine/Scene.hpp"
#include "engine/render/Tintable.hpp"
#include "engine/tween/Tweens.hpp"

using namespace engine;

namespace {

// A power of two, so frame times add up exactly and ends land on the frame that reaches them.
constexpr float FRAME = 1.0f / 64.0f;

// Gives Tween::fade an alpha to drive without any renderer in the scene.
struct Tint : Component, Tintable {
    float a = 1;
    float alpha() const override { return a; }
    void setAlpha(float v) override { a = v; }
};

// 1 - (1 - p)^2, written out here so the tests do not lean on the library's own curve.
float outQuad(float p) {
    // Clamping holds the curve at its ends, so callers may pass times past the end of a tween.
    p = std::clamp(p, 0.0f, 1.0f);
    return 1.0f - (1.0f - p) * (1.0f - p);
}

// Owns the scene and the clock. No engine loop runs, so tweens move only when a test calls
// frame(), runTo() or run().
class SequenceTest : public ::testing::Test {
protected:
    Scene scene;
    double now = 0; // seconds stepped so far
    std::vector<std::string> events;

    // The clock has to advance before the tween phase is stepped, because the step and its
    // callbacks read this frame's time.
    void frame(float dt) {
        scene.time().beginFrame(dt);
        scene.stepServices(FramePhase::Tweens);
        now += dt;
    }
    // The last step is cut short to land on t: reaching 0.1 takes six full frames (0.09375) and
    // one of 0.00625. The small tolerance keeps rounding from adding a sliver of a frame, and a
    // time already passed does nothing.
    void runTo(double t, float maxDt = FRAME) {
        while (now < t - 1e-9) frame(static_cast<float>(std::min<double>(maxDt, t - now)));
    }
    void run(double seconds) { runTo(now + seconds); }
    // Takes its text by value, because the callback runs long after the argument is gone.
    Tweener::Callback note(std::string what) {
        return [this, what] { events.push_back(what); };
    }
};

// A pop-in label: a group M carries an image I. Five tweens are joined at the start, three of
// them delayed: I scales to 1 (0.3 s); M drops 0.4 (0.3 s); then M rises to 0.1 below rest
// (0.4 s) while I shrinks to 0.7 and fades out (0.2 s). It ends at 0.7 s.
class PopInTest : public SequenceTest {
protected:
    static constexpr float Y0 = 2.0f;
    static constexpr float S0 = 0.5f;
    // Members are built in the order they are declared, each from the one before: the base's
    // scene, then group, image and tint. Reordering them would use an object before it exists.
    Object& group = scene.createObject("group");
    Object& image = group.createChild("image");
    Tint& tint = image.add<Tint>();
    Sequence::Ptr seq;
    int completes = 0;

    void SetUp() override {
        group.transform.localPosition.y = Y0;
        image.transform.localScale = {S0, S0, S0};
        seq = Sequence::create(group);
        // Every join shares the append's start at 0, and a tween's own delay counts from there.
        // The rise therefore ends last, at 0.3 + 0.4 = 0.7, while the shrink and the fade end at
        // 0.5. Auto-kill is off so that the finished sequence can be rewound and played again.
        seq->append(Tween::scale(image, 1.0f, 0.3f))
            .join(Tween::localMoveY(group, Y0 - 0.4f, 0.3f))
            .join(Tween::localMoveY(group, Y0 - 0.1f, 0.4f)->setDelay(0.3f))
            .join(Tween::fade(image, 0.0f, 0.2f)->setDelay(0.3f))
            .join(Tween::scale(image, 0.7f, 0.2f)->setDelay(0.3f))
            .setAutoKill(false)
            .onComplete([this] { ++completes; });
    }
    // No tween here sets an ease, so the default out-quad curve is expected. The second piece
    // starts where the first ended: at 0.5, p is 0.5 and the curve gives 0.75, so y = 1.6 + 0.3 *
    // 0.75 = 1.825.
    static float y(double t) {
        return t <= 0.3 ? Y0 - 0.4f * outQuad(static_cast<float>(t / 0.3))
                        : Y0 - 0.4f + 0.3f * outQuad(static_cast<float>((t - 0.3) / 0.4));
    }
    // Past 0.5 the clamp in outQuad holds this at 0.7 while y is still rising.
    static float scale(double t) {
        return t <= 0.3 ? S0 + (1 - S0) * outQuad(static_cast<float>(t / 0.3))
                        : 1.0f - 0.3f * outQuad(static_cast<float>((t - 0.3) / 0.2));
    }
    static float alpha(double t) { return t <= 0.3 ? 1.0f : 1.0f - outQuad(static_cast<float>((t - 0.3) / 0.2)); }

    // Plays from `origin` through the chosen times and checks the three values at each.
    void expectTimeline(double origin) {
        // The times sit on both sides of the handover at 0.3 and of the fade's end at 0.5.
        for (double t : {0.1, 0.2, 0.3, 0.35, 0.45, 0.5, 0.6, 0.7, 0.8}) {
            runTo(origin + t);
            // The sample at 0.8 lies past the end, where the values of 0.7 must still stand.
            const double c = std::min(t, 0.7);
            EXPECT_NEAR(group.transform.localPosition.y, y(c), 1e-4) << "y at " << t;
            EXPECT_NEAR(image.transform.localScale.x, scale(c), 1e-4) << "scale at " << t;
            EXPECT_NEAR(tint.a, alpha(c), 1e-4) << "alpha at " << t;
        }
    }
};

} // namespace

TEST_F(PopInTest, JoinedTweensWithDelaysFollowTheTimeline) {
    EXPECT_FLOAT_EQ(seq->duration(), 0.7f);
    expectTimeline(0);
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(seq->isPlaying());
    EXPECT_TRUE(seq->isActive()) << "kept for replays";
}

TEST_F(PopInTest, RewindRestoresTheFirstStartsAndReplayRepeatsTheTimeline) {
    expectTimeline(0);
    seq->rewind();
    // Two tweens drove y and two drove the scale: the earlier one's start must win.
    EXPECT_EQ(group.transform.localPosition.y, Y0);
    EXPECT_EQ(image.transform.localScale.x, S0);
    EXPECT_EQ(tint.a, 1.0f);
    EXPECT_FALSE(seq->isPlaying());
    // Long enough for visible movement if the rewind had left the sequence playing.
    run(0.5);
    EXPECT_EQ(group.transform.localPosition.y, Y0) << "a rewound sequence waits for play";

    seq->play();
    // The replay is timed from the present moment, not from the scene's start.
    expectTimeline(now);
    EXPECT_EQ(completes, 2) << "completion fires again on the replay";
}

TEST_F(PopInTest, RestartMidwayStartsOverFromTheCapturedStarts) {
    runTo(0.45);
    group.transform.localPosition.y = 10; // someone else moved it; the replay still uses the old start
    seq->restart();
    // Checked before any frame runs: restart writes the start values back at once.
    EXPECT_EQ(group.transform.localPosition.y, Y0);
    expectTimeline(now);
    // The first run was cut off at 0.45, short of its end, so only the replay completes.
    EXPECT_EQ(completes, 1);
}

TEST_F(PopInTest, KillStopsTheWholeTimeline) {
    // Falls in the second half, with three tweens under way, so one that survived the kill would
    // show as movement.
    runTo(0.35);
    const float yAt = group.transform.localPosition.y;
    seq->kill();
    run(1);
    EXPECT_EQ(group.transform.localPosition.y, yAt);
    EXPECT_EQ(completes, 0);
    EXPECT_FALSE(seq->isActive());
}

TEST_F(PopInTest, KillWithCompleteShowsTheEndState) {
    runTo(0.1);
    // At 0.1 the delayed tweens have not begun, yet completing must apply their ends too: y lands
    // on the rise's end, not on the drop's.
    seq->kill(true);
    EXPECT_NEAR(group.transform.localPosition.y, Y0 - 0.1f, 1e-6);
    EXPECT_NEAR(image.transform.localScale.x, 0.7f, 1e-6);
    EXPECT_EQ(tint.a, 0.0f);
    EXPECT_EQ(completes, 1);
    run(1);
    EXPECT_EQ(completes, 1);
}

TEST_F(PopInTest, DestroyingTheOwnerKillsItAndItsCallbacks) {
    runTo(0.2);
    scene.destroy(group);
    // The sequence is dead as soon as the owner is marked for destruction, before the flush
    // removes it.
    EXPECT_FALSE(seq->isActive());
    scene.flushDestroys();
    run(1);
    EXPECT_EQ(completes, 0);
}

TEST_F(SequenceTest, InsertJoinIntervalsAndPrependPlaceItems) {
    Object& a = scene.createObject("a");
    Object& b = scene.createObject("b");
    Object& c = scene.createObject("c");
    auto seq = Sequence::create(scene);
    // The final prepend moves everything already placed: a runs 0.75 to 1.75, b 0.5 to 1.0 and c
    // 0.5 to 0.75. The length is 0.25 + 0.5 + 1 = 1.75.
    seq->appendInterval(0.5f)
        .append(Tween::localMoveX(a, 1, 1)->setEase(Ease::Linear))           // 0.5 .. 1.5
        .insert(0.25f, Tween::localMoveY(b, 2, 0.5f)->setEase(Ease::Linear)) // 0.25 .. 0.75
        .join(Tween::localMoveX(c, 1, 0.25f)->setEase(Ease::Linear))         // joins the insert
        .prependInterval(0.25f);                                             // everything 0.25 later
    EXPECT_FLOAT_EQ(seq->duration(), 1.75f);
    struct Row {
        double t;
        float ax, by, cx;
    };
    // At 0.625, b is a quarter through its move of 2 and c is halfway through its move of 1, so
    // both read 0.5.
    const Row rows[] = {
        {0.25, 0, 0, 0},    {0.5, 0, 0, 0},     {0.625, 0, 0.5f, 0.5f}, {0.75, 0, 1, 1},
        {1.0, 0.25f, 2, 1}, {1.25, 0.5f, 2, 1}, {1.75, 1, 2, 1},
    };
    for (const auto& r : rows) {
        runTo(r.t);
        EXPECT_NEAR(a.transform.localPosition.x, r.ax, 1e-4) << "a at " << r.t;
        EXPECT_NEAR(b.transform.localPosition.y, r.by, 1e-4) << "b at " << r.t;
        EXPECT_NEAR(c.transform.localPosition.x, r.cx, 1e-4) << "c at " << r.t;
    }
    EXPECT_FALSE(seq->isPlaying());
    EXPECT_FALSE(seq->isActive()) << "auto-kill is the default";
}

TEST_F(SequenceTest, CallbacksAndIntervalsFireOnceAtTheirTime) {
    Object& o = scene.createObject("o");
    std::vector<std::pair<std::string, double>> fired;
    // The name is copied into the inner callback since the parameter dies when this helper
    // returns; the list and the scene are taken by reference and outlive the run.
    auto at = [&](std::string what) { return [&, what] { fired.push_back({what, scene.time().time}); }; };
    auto seq = Sequence::create(o);
    // The callbacks at 0 and 0.25 are added after later items on purpose: firing order follows the
    // timeline, not the order of the calls.
    seq->appendInterval(0.5f)
        .appendCallback(at("half"))
        .append(Tween::localMoveX(o, 1, 0.5f)->onStart(at("tween start")).onComplete(at("tween end")))
        .appendCallback(at("end"))
        .insertCallback(0, at("zero"))
        .insertCallback(0.25f, at("quarter"))
        .onStart(at("start"))
        .onComplete(at("complete"));
    run(3);
    // Nothing runs before the first frame, so what is due at 0 is stamped with that frame's time.
    // Several entries share 0.5 and 1.0, where the order counts: an item ends before the next
    // callback, and the sequence's own completion comes last.
    const std::vector<std::pair<std::string, double>> expected = {
        {"start", FRAME},     {"zero", FRAME},    {"quarter", 0.25}, {"half", 0.5},
        {"tween start", 0.5}, {"tween end", 1.0}, {"end", 1.0},      {"complete", 1.0},
    };
    ASSERT_EQ(fired.size(), expected.size());
    for (std::size_t i = 0; i < fired.size(); ++i) {
        EXPECT_EQ(fired[i].first, expected[i].first) << i;
        EXPECT_NEAR(fired[i].second, expected[i].second, 1e-6) << fired[i].first;
    }
}

TEST_F(SequenceTest, ReplayFiresCallbacksAgain) {
    Object& o = scene.createObject("o");
    auto seq = Sequence::create(o);
    // Without setAutoKill(false) the sequence would be killed on finishing, and restart would have
    // nothing to replay.
    seq->insertCallback(0, note("zero"))
        .append(Tween::localMoveX(o, 1, 0.5f))
        .appendCallback(note("end"))
        .setAutoKill(false)
        .onComplete(note("complete"));
    run(1);
    seq->restart();
    run(1);
    EXPECT_EQ(events, (std::vector<std::string>{"zero", "end", "complete", "zero", "end", "complete"}));
}

TEST_F(SequenceTest, SequenceDelayIsWaitedAgainAfterRewind) {
    Object& o = scene.createObject("o");
    auto seq = Sequence::create(o);
    seq->append(Tween::localMoveX(o, 1, 0.5f)->setEase(Ease::Linear)).setDelay(0.25f).setAutoKill(false);
    runTo(0.5);
    // A quarter second of the 0.5 is spent in the delay, so the move is (0.5 - 0.25) / 0.5 =
    // halfway.
    EXPECT_NEAR(o.transform.localPosition.x, 0.5f, 1e-4);
    seq->restart();
    run(0.25);
    EXPECT_EQ(o.transform.localPosition.x, 0.0f) << "still in the delay";
    run(0.25);
    EXPECT_NEAR(o.transform.localPosition.x, 0.5f, 1e-4);
}

TEST_F(SequenceTest, RestartLoopsReplayFromTheStartValues) {
    // Flashing: fade out in 0.1 s, back in over 0.2 s, three times.
    Object& o = scene.createObject("o");
    Tint& tint = o.add<Tint>();
    int steps = 0, completes = 0;
    auto seq = Sequence::create(o);
    // One pass lasts 0.125 + 0.25 = 0.375, and three end at 1.125.
    seq->append(Tween::fade(o, 0.0f, 0.125f)->setEase(Ease::Linear))
        .append(Tween::fade(o, 1.0f, 0.25f)->setEase(Ease::Linear))
        .setLoops(3)
        .onStepComplete([&] { ++steps; })
        .onComplete([&] { ++completes; });
    struct Row {
        double t;
        float alpha;
    };
    // For example, 0.9375 is 0.1875 into the third pass, so 0.0625 into its fade back in: 0.0625 /
    // 0.25 = 0.25. The row at 2.0 checks that the end value holds.
    const Row rows[] = {{0.0625, 0.5f}, {0.125, 0.0f},   {0.25, 0.5f},  {0.4375, 0.5f},
                        {0.5, 0.0f},    {0.9375, 0.25f}, {1.125, 1.0f}, {2.0, 1.0f}};
    for (const auto& r : rows) {
        runTo(r.t);
        EXPECT_NEAR(tint.a, r.alpha, 1e-4) << "at " << r.t;
    }
    // The last pass counts as a step as well as completing the sequence.
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(completes, 1);
}

TEST_F(SequenceTest, TwoPartLoopsRestartOrRunBackwards) {
    // x moves in the first half second, y in the second; two loops of each kind.
    struct Row {
        LoopType type;
        double t;
        float x, y;
    };
    // At 1.25 a restarted loop is 0.25 into a fresh pass, so x is 0.5 and y is back at 0. A yoyo
    // loop is 0.25 back from the end, so y has dropped to 0.5 while x is still 1. After both loops
    // yoyo rests at the start and restart at the end.
    const Row rows[] = {
        {LoopType::Restart, 0.75, 1, 0.5f}, {LoopType::Restart, 1.25, 0.5f, 0}, {LoopType::Restart, 1.75, 1, 0.5f},
        {LoopType::Restart, 2.5, 1, 1},     {LoopType::Yoyo, 0.75, 1, 0.5f},    {LoopType::Yoyo, 1.25, 1, 0.5f},
        {LoopType::Yoyo, 1.75, 0.5f, 0},    {LoopType::Yoyo, 2.5, 0, 0},
    };
    for (const auto& r : rows) {
        // A new scene for each row, so that no row inherits positions or time from the one before.
        Scene s;
        Object& o = s.createObject("o");
        auto seq = Sequence::create(o);
        seq->append(Tween::localMoveX(o, 1, 0.5f)->setEase(Ease::Linear))
            .append(Tween::localMoveY(o, 1, 0.5f)->setEase(Ease::Linear))
            .setLoops(2, r.type);
        // Summing FRAME is exact, so 0.75 takes precisely 48 steps.
        for (double at = 0; at < r.t - 1e-9; at += FRAME) {
            s.time().beginFrame(FRAME);
            s.stepServices(FramePhase::Tweens);
        }
        const std::string what =
            std::string(r.type == LoopType::Yoyo ? "yoyo" : "restart") + " at " + std::to_string(r.t);
        EXPECT_NEAR(o.transform.localPosition.x, r.x, 1e-4) << what;
        EXPECT_NEAR(o.transform.localPosition.y, r.y, 1e-4) << what;
        // Two loops of one second: past 2 the sequence has killed itself.
        EXPECT_EQ(seq->isActive(), r.t < 2) << what;
    }
}

TEST_F(SequenceTest, NestedLoopedCountdownTicksThenCompletesOnce) {
    // An interval and a tick repeated four times inside an outer sequence with a completion.
    Object& view = scene.createObject("view");
    int label = 4;
    std::vector<std::pair<int, double>> shown;
    // Created on the scene, with no object of its own; the outer sequence steps it once it is
    // appended.
    auto inner = Sequence::create(scene);
    inner->appendInterval(1.0f)
        .appendCallback([&] {
            --label;
            shown.push_back({label, scene.time().time});
        })
        .setLoops(4);
    int completes = 0;
    double completedAt = 0;
    auto outer = Sequence::create(view);
    outer->append(inner).onComplete([&] {
        ++completes;
        completedAt = scene.time().time;
    });
    // A nested sequence counts with all its loops: 4 * 1 second.
    EXPECT_FLOAT_EQ(outer->duration(), 4.0f);
    run(2.5);
    // Ticks at 1 and 2 seconds have taken the label from 4 to 2.
    EXPECT_EQ(label, 2);
    EXPECT_TRUE(outer->isPlaying());
    run(3);
    ASSERT_EQ(shown.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        // The label is lowered before it is recorded, so the values run 3, 2, 1, 0 at seconds 1 to
        // 4.
        EXPECT_EQ(shown[static_cast<std::size_t>(i)].first, 3 - i);
        EXPECT_NEAR(shown[static_cast<std::size_t>(i)].second, i + 1.0, 1e-6);
    }
    EXPECT_EQ(completes, 1);
    EXPECT_NEAR(completedAt, 4.0, 1e-6);
    EXPECT_FALSE(outer->isPlaying());
}

TEST_F(SequenceTest, KillFromACallbackStopsTheRestOfTheStep) {
    Object& o = scene.createObject("o");
    Sequence::Ptr seq = Sequence::create(o);
    // All three callbacks are due at time 0 and so in the same step. The kill must take effect
    // inside that step, or "after" would still fire.
    seq->appendCallback(note("first"))
        .appendCallback([&] {
            events.push_back("kill");
            seq->kill();
        })
        .appendCallback(note("after"))
        .append(Tween::localMoveX(o, 1, 1))
        .onComplete(note("complete"));
    run(2);
    EXPECT_EQ(events, (std::vector<std::string>{"first", "kill"}));
    EXPECT_EQ(o.transform.localPosition.x, 0.0f);
}

TEST_F(SequenceTest, KillingACountInProgressLeavesItsValues) {
    Object& o = scene.createObject("o");
    int ticks = 0, completes = 0;
    auto inner = Sequence::create(scene);
    inner->appendInterval(1).appendCallback([&] { ++ticks; }).setLoops(4);
    auto outer = Sequence::create(o);
    outer->append(inner).onComplete([&] { ++completes; });
    run(2.5);
    ASSERT_TRUE(outer->isPlaying());
    // A plain kill neither runs the two remaining ticks nor completes, and it reaches the nested
    // sequence as well.
    outer->kill();
    run(5);
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(completes, 0);
}

TEST_F(SequenceTest, DestroyedPartStopsAloneWhileTheOwnerLives) {
    Object& owner = scene.createObject("owner");
    Object& a = scene.createObject("a");
    Object& b = scene.createObject("b");
    int aUpdates = 0;
    // The owner is neither of the moved objects, so destroying one of them must not take the
    // sequence down.
    auto seq = Sequence::create(owner);
    seq->append(Tween::localMoveX(a, 1, 1)->onUpdate([&] { ++aUpdates; }))
        .join(Tween::localMoveX(b, 1, 1))
        .appendCallback(note("end"))
        .onComplete(note("complete"));
    run(0.5);
    // Remembered before the destroy, so that any later update of the dead part's tween shows as a
    // higher count.
    const int seen = aUpdates;
    scene.destroy(a);
    scene.flushDestroys();
    run(1);
    EXPECT_EQ(aUpdates, seen);
    // The timeline keeps its length of one second, so b arrives and the end callback still fires.
    EXPECT_EQ(b.transform.localPosition.x, 1.0f);
    EXPECT_EQ(events, (std::vector<std::string>{"end", "complete"}));
}

TEST_F(SequenceTest, WithoutOwnerItTakesTheFirstTweensTarget) {
    Object& a = scene.createObject("a");
    auto seq = Sequence::create(scene);
    seq->append(Tween::localMoveX(a, 1, 1)).appendCallback(note("end"));
    // Adopting the target ties the sequence's life to that object, which is why destroying it
    // below silences the callback too.
    EXPECT_EQ(seq->target(), &a);
    run(0.5);
    scene.destroy(a);
    run(1);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(seq->isActive());
}

TEST_F(SequenceTest, NestedTweensAreSteppedOnlyBySequence) {
    Object& o = scene.createObject("o");
    auto t = Tween::localMoveX(o, 1, 1)->setEase(Ease::Linear).handle();
    auto seq = Sequence::create(o);
    seq->appendInterval(0.5f).append(t);
    EXPECT_TRUE(t->isNested());
    runTo(0.75);
    // The tween starts at 0.5 in the sequence, so at 0.75 it is a quarter through. Had the scene
    // stepped it as well, it would be further along.
    EXPECT_NEAR(o.transform.localPosition.x, 0.25f, 1e-4);
    EXPECT_EQ(tweens(scene).activeCount(), 1u) << "only the sequence is top level";
    // Pausing the inner tween has no effect while it is nested; the sequence keeps placing it.
    t->pause();
    run(0.25);
    EXPECT_NEAR(o.transform.localPosition.x, 0.5f, 1e-4) << "a nested tween follows its sequence";
}

TEST_F(SequenceTest, LayoutIsLockedOnceStarted) {
    LogCapture log;
    Object& o = scene.createObject("o");
    auto seq = Sequence::create(o);
    seq->append(Tween::localMoveX(o, 1, 0.5f));
    // A single frame starts the sequence, and from then on its layout is fixed.
    frame(FRAME);
    auto late = Tween::localMoveY(o, 1, 0.5f);
    seq->append(late).appendInterval(3);
    EXPECT_TRUE(log.contains("has already started"));
    // Both the late tween and the interval were refused, so the length is unchanged.
    EXPECT_FLOAT_EQ(seq->duration(), 0.5f);
    EXPECT_FALSE(late->isNested());
    run(1);
    EXPECT_EQ(o.transform.localPosition.y, 1.0f) << "the refused tween plays on its own";
}

TEST_F(SequenceTest, CallbackOnlySequenceFiresAtOnce) {
    Object& o = scene.createObject("o");
    auto seq = Sequence::create(o);
    seq->appendCallback(note("now")).onComplete(note("complete"));
    // The first frame finds everything due at once; the second shows that nothing fires twice.
    frame(FRAME);
    frame(FRAME);
    EXPECT_EQ(events, (std::vector<std::string>{"now", "complete"}));
}

TEST_F(SequenceTest, RewindFromItsOwnCompletionLeavesItReadyToReplay) {
    Object& o = scene.createObject("o");
    int completes = 0;
    Sequence::Ptr seq = Sequence::create(o);
    // The callback holds seq by reference, so the variable has to live as long as the sequence may
    // complete.
    seq->setDelay(0.25f).append(Tween::localMoveX(o, 1, 0.5f)->setEase(Ease::Linear)).onComplete([&] {
        ++completes;
        seq->rewind(); // back to the start, delay included, without being auto-killed
    });
    run(1);
    EXPECT_EQ(completes, 1);
    // Auto-kill is on by default here, so only the rewind made during completion keeps the
    // sequence alive.
    EXPECT_TRUE(seq->isActive());
    EXPECT_FALSE(seq->isPlaying());
    EXPECT_EQ(o.transform.localPosition.x, 0.0f);
    seq->play();
    run(0.5);
    // The delay is waited again: (0.5 - 0.25) / 0.5 puts the move halfway.
    EXPECT_NEAR(o.transform.localPosition.x, 0.5f, 1e-4);
    run(1);
    EXPECT_EQ(completes, 2);
}
