// Cost of the gameplay: one playing frame with a full note field (the bot playing the densest
// song), heap allocations per frame (operator new is counted), and how many times faster than
// real time a whole song runs headless.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <new>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "app/Autoplay.hpp"
#include "app/GameplayScreen.hpp"
#include "app/SongLaunch.hpp"
#include "catalogue/GameManagers.hpp"
#include "catalogue/SongCatalogue.hpp"
#include "engine/Engine.hpp"
#include "engine/PreferenceStore.hpp"
#include "engine/Resources.hpp"
#include "gameplay/InGameController.hpp"
#include "timeline/MusicGameController.hpp"

namespace {
std::atomic<long long> g_allocations{0};
// Set around the measured frames when TAMBERLIT_BENCH_TRACE_ALLOCS is in the environment, so a
// debugger can stop on each allocation of a playing frame: `gdb -ex 'break benchAllocationInFrame'`.
bool g_traceAllocations = false;
} // namespace

extern "C" __attribute__((noinline)) void benchAllocationInFrame(std::size_t n) { asm volatile("" ::"r"(n)); }

void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (g_traceAllocations) benchAllocationInFrame(n);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
// Kept out of line: inlined into a caller, GCC sees free() on a pointer from operator new and,
// not knowing that this operator new is ours and uses malloc, warns of a mismatched pair.
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete[](void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

namespace fs = std::filesystem;
constexpr float DT = 1.0f / 60.0f;
constexpr int DENSEST_SONG = 18;

struct Run {
    fs::path dir;
    std::unique_ptr<engine::Engine> engine;
    InGameController* c = nullptr;
    GameManagers gm;
    SongCatalogue catalogue;

    explicit Run(int level) {
        dir = fs::temp_directory_path() / ("tamberlit-bench-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        engine::EngineConfig config;
        config.headless = true;
        config.dataDir = dir.string();
        engine::Resources::setRoot((fs::path(TAMBERLIT_BINARY_DIR) / "resources").string());
        engine = engine::Engine::create(config);
        engine::PreferenceStore::reopen(dir.string());
        catalogue.build(gm);
        // The same launch as the command line's --song N --autoplay.
        c = app::SongLaunch::start(engine->scene(), catalogue.getLevelData(level - 1), GameMode::NORMAL, true)
                .screen.controller;
    }
    ~Run() {
        engine.reset();
        engine::PreferenceStore::instance().close();
        fs::remove_all(dir);
    }
    bool playing() const { return c->flagGameState == GameState::ISPLAYING; }
    // Frames until the run plays (it starts by itself once the song is loaded).
    void untilPlaying() {
        for (int i = 0; i < 600 && !playing(); ++i) engine->frame(DT);
    }
};

bool haveResources() {
    return fs::exists(fs::path(TAMBERLIT_BINARY_DIR) / "resources" / "Test" / "GallowynInst.chart.json");
}

void BM_PlayingFrame(benchmark::State& state) {
    if (!haveResources()) {
        state.SkipWithError("build tamberlit_resources first");
        return;
    }
    Run run(DENSEST_SONG);
    run.untilPlaying();
    for (int i = 0; i < 600; ++i) run.engine->frame(DT); // ten seconds in: the field is full
    long long frames = 0, allocs = 0, quietFrames = 0, quietAllocs = 0, fieldSum = 0;
    const bool trace = std::getenv("TAMBERLIT_BENCH_TRACE_ALLOCS") != nullptr;
    for (auto _ : state) {
        if (!run.playing() || run.c->trackedNotes.size() < 20) {
            state.PauseTiming();
            run.c->Restart();
            run.c->startGame();
            for (int i = 0; i < 300; ++i) run.engine->frame(DT);
            state.ResumeTiming();
        }
        const int pressed = run.c->countNotePressed;
        const long long before = g_allocations.load(std::memory_order_relaxed);
        g_traceAllocations = trace;
        run.engine->frame(DT);
        g_traceAllocations = false;
        const long long n = g_allocations.load(std::memory_order_relaxed) - before;
        ++frames;
        allocs += n;
        fieldSum += static_cast<long long>(run.c->trackedNotes.size());
        if (run.c->countNotePressed == pressed) {
            ++quietFrames;
            quietAllocs += n;
        }
    }
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
    state.counters["allocs_per_frame_without_hit"] =
        quietFrames ? static_cast<double>(quietAllocs) / static_cast<double>(quietFrames) : 0.0;
    state.counters["notes_on_field"] = static_cast<double>(fieldSum) / static_cast<double>(frames);
}
BENCHMARK(BM_PlayingFrame)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

void BM_HeadlessSong(benchmark::State& state) {
    if (!haveResources()) {
        state.SkipWithError("build tamberlit_resources first");
        return;
    }
    double simulated = 0, wall = 0;
    for (auto _ : state) {
        Run run(DENSEST_SONG);
        const auto t0 = std::chrono::steady_clock::now();
        run.untilPlaying();
        int frames = 0;
        while (frames < 20000 && run.c->flagGameState != GameState::LEVELCOMPLETED &&
               run.c->flagGameState != GameState::GAMEOVER) {
            run.engine->frame(DT);
            ++frames;
        }
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        simulated += run.engine->scene().time().time;
    }
    state.counters["times_real_time"] = simulated / wall;
}
BENCHMARK(BM_HeadlessSong)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
