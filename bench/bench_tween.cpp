// Cost of the tweens phase of a frame: many kept five-tween sequences replaying on a loop (a busy
// play screen has a few dozen), many plain tweens, and building plus killing a sequence.
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/Scene.hpp"
#include "engine/tween/Tweens.hpp"

using namespace engine;

namespace {

// Seconds of game time per step, the same however long an iteration really takes, so every run
// steps through the same tween positions.
constexpr float FRAME = 1.0f / 60.0f;

// The clock moves first, then the tweens phase alone is stepped; no other phase is asked for, so
// its cost stays out of the figures.
void frame(Scene& scene) {
    scene.time().beginFrame(FRAME);
    scene.stepServices(FramePhase::Tweens);
}

// The delays of 0.3 s match the first scale's length, so the last three tweens follow the first
// two. The longest ends at 0.3 + 0.4 = 0.7 s, about 42 frames a pass.
Sequence::Ptr popIn(Object& mover, Object& image) {
    auto seq = Sequence::create(mover);
    seq->append(Tween::scale(image, 1.0f, 0.3f))
        .join(Tween::localMoveY(mover, -0.4f, 0.3f))
        .join(Tween::localMoveY(mover, -0.1f, 0.4f)->setDelay(0.3f))
        .join(Tween::localMoveX(image, 0.5f, 0.2f)->setDelay(0.3f))
        .join(Tween::scale(image, 0.7f, 0.2f)->setDelay(0.3f))
        .setLoops(-1);
    return seq;
}

void BM_StepSequences(benchmark::State& state) {
    Scene scene;
    std::vector<Sequence::Ptr> kept;
    for (int i = 0; i < state.range(0); ++i) {
        Object& m = scene.createObject("m" + std::to_string(i));
        kept.push_back(popIn(m, m.createChild("i")));
    }
    for (auto _ : state) frame(scene);
    // A sequence counts once, not once per tween in it: 30 sequences over 1000 iterations make
    // 30,000 items.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetLabel("sequences stepped per second");
}
BENCHMARK(BM_StepSequences)->Arg(30)->Arg(300);

void BM_StepTweens(benchmark::State& state) {
    Scene scene;
    // Built before the timed loop, and looping without end so that no tween finishes and lightens
    // later frames.
    for (int i = 0; i < state.range(0); ++i)
        Tween::localMoveX(scene.createObject("o"), 1, 1)->setLoops(-1, LoopType::Yoyo);
    for (auto _ : state) frame(scene);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetLabel("tweens stepped per second");
}
BENCHMARK(BM_StepTweens)->Arg(100)->Arg(1000);

// The two objects are made once, outside the timing. An iteration covers building, one step, the
// kill and a second step, without which killed sequences would pile up from one iteration to the
// next.
void BM_BuildPlayKillSequence(benchmark::State& state) {
    Scene scene;
    Object& m = scene.createObject("m");
    Object& i = m.createChild("i");
    for (auto _ : state) {
        auto seq = popIn(m, i);
        frame(scene);
        seq->kill();
        frame(scene); // the manager drops it here
    }
}
BENCHMARK(BM_BuildPlayKillSequence);

} // namespace

BENCHMARK_MAIN();
