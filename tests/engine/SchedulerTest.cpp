// Delayed calls, timed sequences and the frame order, run through the real frame loop on the
// headless back-end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/HeadlessHarness.hpp"

using namespace engine;

namespace {

using Harness = engine_test::HeadlessHarness;

struct Recorder : Component {
    std::vector<std::string>* log = nullptr;
    int calls = 0;
    void note() {
        ++calls;
        if (log) log->push_back("invoke@" + std::to_string(time().frameCount));
    }
};

// The coroutine keeps references to the recorder and the vector, not copies, so both must outlive
// the last resume. The first frame number is noted before any wait.
Routine framesThenMark(Recorder& r, std::vector<std::int64_t>& seenFrames, int waits) {
    seenFrames.push_back(r.time().frameCount);
    for (int i = 0; i < waits; ++i) {
        co_await nextFrame();
        seenFrames.push_back(r.time().frameCount);
    }
}

Routine waitThen(Recorder& r, float secs, std::vector<double>& at) {
    co_await seconds(secs);
    at.push_back(r.time().time);
}

} // namespace

TEST(Scheduler, FrameWaitsResumeOneFrameLater) {
    Harness h;
    auto& rec = h.scene.createObject("r").add<Recorder>();
    std::vector<std::int64_t> seen;
    // One frame runs first, so the sequence starts at frame count 1 and its three waits end at 2,
    // 3 and 4.
    h.frames(1);
    rec.startRoutine(framesThenMark(rec, seen, 3));
    ASSERT_EQ(seen.size(), 1u) << "a sequence runs at once up to its first wait";
    h.frames(3);
    EXPECT_EQ(seen, (std::vector<std::int64_t>{1, 2, 3, 4}));
}

TEST(Scheduler, SecondsWaitUsesGameTimeAndDoesNotSlipAFrame) {
    Harness h;
    auto& rec = h.scene.createObject("r").add<Recorder>();
    std::vector<double> at;
    rec.startRoutine(waitThen(rec, 1.0f, at));
    // One frame short of the second. Steps of 1/60 s added up in floating point may not give
    // exactly 1, and the wait must still end on frame 60, not 61.
    h.frames(59);
    EXPECT_TRUE(at.empty());
    h.frames(1);
    ASSERT_EQ(at.size(), 1u) << "60 frames of 1/60 s are one second";
    EXPECT_NEAR(at[0], 1.0, 1e-6);

    // Scaled time: at half speed the same wait takes twice the frames.
    at.clear();
    h.scene.time().timeScale = 0.5f;
    // Each frame now adds 1/120 s of game time, so half a second again takes 60 frames.
    rec.startRoutine(waitThen(rec, 0.5f, at));
    h.frames(59);
    EXPECT_TRUE(at.empty());
    h.frames(1);
    EXPECT_EQ(at.size(), 1u);
}

TEST(Scheduler, CancelTagStopsOnlyThatTag) {
    Harness h;
    auto& rec = h.scene.createObject("r").add<Recorder>();
    std::vector<double> left, right, untagged;
    rec.startRoutine(waitThen(rec, 0.5f, left), "left");
    rec.startRoutine(waitThen(rec, 0.5f, left), "left");
    rec.startRoutine(waitThen(rec, 0.5f, right), "right");
    rec.startRoutine(waitThen(rec, 0.5f, untagged));
    h.frames(10);
    // After 10 frames all four still wait, as 0.5 s takes 30. The 40 frames that follow are enough
    // for those that were not cancelled.
    rec.cancelTag("left");
    h.frames(40);
    EXPECT_TRUE(left.empty());
    EXPECT_EQ(right.size(), 1u);
    EXPECT_EQ(untagged.size(), 1u);
}

TEST(Scheduler, StopByIdAndRunningState) {
    Harness h;
    auto& rec = h.scene.createObject("r").add<Recorder>();
    std::vector<double> at;
    RoutineId id = rec.startRoutine(waitThen(rec, 0.2f, at));
    EXPECT_TRUE(rec.isRoutineRunning(id));
    // The stop takes effect at once, without a frame in between. The 30 frames below cover well
    // over the 0.2 s, so a sequence that was still alive would have shown itself.
    rec.stopRoutine(id);
    EXPECT_FALSE(rec.isRoutineRunning(id));
    h.frames(30);
    EXPECT_TRUE(at.empty());

    RoutineId done = rec.startRoutine(waitThen(rec, 0.1f, at));
    h.frames(10);
    EXPECT_EQ(at.size(), 1u);
    EXPECT_FALSE(rec.isRoutineRunning(done)) << "a finished sequence is not running";
}

TEST(Scheduler, DelayedCallOutlivesStateChangesButNotItsOwnersDestroy) {
    Harness h;
    auto& obj = h.scene.createObject("r");
    auto& rec = obj.add<Recorder>();
    rec.invoke(&Recorder::note, 0.3f);
    // State changes of the owner do not cancel a delayed call.
    obj.setActive(false);
    rec.enabled = false;
    rec.cancelTag("");
    // 0.3 s is 18 frames: after 17 the call is not yet due, and after 19 it must have run once.
    h.frames(17);
    EXPECT_EQ(rec.calls, 0);
    h.frames(2);
    EXPECT_EQ(rec.calls, 1);

    // Destroying the owner does.
    auto& obj2 = h.scene.createObject("r2");
    auto& rec2 = obj2.add<Recorder>();
    rec2.invoke(&Recorder::note, 0.1f);
    std::vector<double> at;
    rec2.startRoutine(waitThen(rec2, 0.1f, at));
    h.scene.destroy(obj2);
    EXPECT_EQ(h.scene.scheduler().pendingCount(), 0u) << "destroy cancels at once, not at frame end";
    h.frames(20); // would crash under the sanitizers if a call reached the freed component
    EXPECT_TRUE(at.empty());
}

TEST(Scheduler, DestroyingTheOwnerFreesASuspendedSequencesLocals) {
    Harness h;
    auto& obj = h.scene.createObject("r");
    auto& rec = obj.add<Recorder>();
    auto token = std::make_shared<int>(7);
    std::weak_ptr<int> watch = token;
    // The pointer comes in as a parameter because a coroutine keeps its parameters in its own
    // frame. A capture would live in the lambda object instead and say nothing about that frame.
    auto hold = [](Recorder&, std::shared_ptr<int> t) -> Routine {
        co_await seconds(10.0f);
        (void)t;
    };
    // After the move the coroutine's frame holds the only owner, so the weak pointer expires
    // exactly when that frame is destroyed.
    rec.startRoutine(hold(rec, std::move(token)));
    EXPECT_FALSE(watch.expired());
    h.scene.destroy(obj);
    EXPECT_TRUE(watch.expired());
}

TEST(Scheduler, SequenceCanCancelItsOwnTagWhileRunning) {
    Harness h;
    auto& rec = h.scene.createObject("r").add<Recorder>();
    int after = 0;
    auto selfCancel = [](Recorder& r, int& afterCount) -> Routine {
        co_await nextFrame();
        // The sequence cancels itself while its own body is running, so its frame cannot be freed
        // under it at this point. The body goes on to its next wait and must never be resumed from
        // there.
        r.cancelTag("t");
        co_await nextFrame();
        ++afterCount;
    };
    rec.startRoutine(selfCancel(rec, after), "t");
    h.frames(5);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(h.scene.scheduler().pendingCount(), 0u);
}

// Finished sequences and calls leave their entries (and coroutine frames) for reuse; a reused one
// must carry nothing over: not its tag, its wait, nor its owner.
TEST(Scheduler, ReusedEntriesStartClean) {
    Harness h;
    auto& rec = h.scene.createObject("r").add<Recorder>();
    auto& other = h.scene.createObject("o").add<Recorder>();
    std::vector<double> first, second;
    for (int i = 0; i < 4; ++i) rec.startRoutine(waitThen(rec, 0.1f, first), "left");
    rec.invoke(&Recorder::note, 0.05f);
    // Ten frames are enough for both the 0.1 s waits and the 0.05 s call, so all five entries are
    // finished before new ones are asked for.
    h.frames(10);
    ASSERT_EQ(first.size(), 4u);
    ASSERT_EQ(rec.calls, 1);

    const double t0 = h.scene.time().time;
    // The same number of sequences and calls as before, now with another owner, tag and wait, so
    // that the finished entries can be taken up again.
    for (int i = 0; i < 4; ++i) other.startRoutine(waitThen(other, 0.5f, second), "right");
    other.invoke(&Recorder::note, 0.5f);
    rec.cancelTag("left");
    h.scene.destroy(rec.object());
    // 20 frames are a third of a second: longer than the old waits, shorter than the new 0.5 s. An
    // entry that kept its old wait would fire here.
    h.frames(20);
    EXPECT_TRUE(second.empty()) << "a reused entry waits its own time";
    EXPECT_EQ(other.calls, 0);
    h.frames(20);
    ASSERT_EQ(second.size(), 4u) << "neither the old tag nor the old owner's destruction cancels it";
    // Measured from the start of the second batch, with one frame of slack because a sequence can
    // only resume on a frame.
    for (double at : second) EXPECT_NEAR(at - t0, 0.5, Harness::DT + 1e-6);
    EXPECT_EQ(other.calls, 1);
    EXPECT_EQ(h.scene.scheduler().pendingCount(), 0u);
}
