// Window frames as a player gets them: the real loop (the back-end's own pacing and measured frame
// times) in a window of the video driver in use (x11 under xvfb-run, else offscreen), through
// SDL's software renderer and its accelerated one, at 540 x 960 and 1080 x 1920.
// BM_DensestSongWindow plays the densest chart (the EXPERT run of song 18, the most notes) with the
// bot from its first playing frame to its end; BM_TitleCardWindow shows the title card for ten
// seconds. Each reports per-frame CPU time of the whole process (a renderer's worker threads
// count) as percentiles, the share of one core it kept busy, the frames per second, frames whose
// work took longer than a 60 Hz refresh (over_budget) and gaps between frames of more than one
// and a half refreshes (dropped). TAMBERLIT_BENCH_PLAY_SECONDS cuts every run short (the ctest
// run only checks that it works); the label names the renderer and its OpenGL driver.
//   xvfb-run -a -s "-screen 0 1200x2000x24" env SDL_VIDEODRIVER=x11 build/bench/bench_window
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include "app/SongLaunch.hpp"
#include "app/TitleCard.hpp"
#include "catalogue/GameManagers.hpp"
#include "catalogue/SongCatalogue.hpp"
#include "engine/Engine.hpp"
#include "engine/Files.hpp"
#include "engine/PreferenceStore.hpp"
#include "engine/Resources.hpp"
#include "engine/backend/sdl/SdlBackend.hpp"
#include "gameplay/InGameController.hpp"

namespace {

namespace fs = std::filesystem;
constexpr int DENSEST_SONG = 18;
constexpr double REFRESH = 1.0 / 60.0; // seconds
constexpr double TITLE_SECONDS = 10.0;

double processSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

double wallSeconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

double playSeconds(double whole) {
    if (const char* cap = std::getenv("TAMBERLIT_BENCH_PLAY_SECONDS")) return std::min(whole, std::atof(cap));
    return whole;
}

// What every frame of a run cost, in room reserved up front.
class FrameLog {
public:
    FrameLog() {
        cpu_.reserve(1 << 16);
        work_.reserve(1 << 16);
        gaps_.reserve(1 << 16);
    }
    void begin() {
        startWall_ = lastStart_ = wallSeconds();
        startCpu_ = processSeconds();
    }
    // One frame: its pacing (`pace`, run first and not counted as work) and its work (`work`).
    template <class Pace, class Work>
    void frame(Pace&& pace, Work&& work) {
        pace();
        const double cpu0 = processSeconds(), wall0 = wallSeconds();
        if (!first_) gaps_.push_back(wall0 - lastStart_);
        first_ = false;
        lastStart_ = wall0;
        work();
        cpu_.push_back(processSeconds() - cpu0);
        work_.push_back(wallSeconds() - wall0);
    }
    void report(benchmark::State& state) {
        const double wall = wallSeconds() - startWall_, cpu = processSeconds() - startCpu_;
        if (cpu_.empty() || wall <= 0) return;
        const auto at = [](std::vector<double> v, double q) {
            std::sort(v.begin(), v.end());
            return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1))] * 1e3;
        };
        state.counters["cpu_p50_ms"] = at(cpu_, 0.5);
        state.counters["cpu_p99_ms"] = at(cpu_, 0.99);
        state.counters["cpu_max_ms"] = at(cpu_, 1.0);
        state.counters["work_p50_ms"] = at(work_, 0.5);
        state.counters["work_max_ms"] = at(work_, 1.0);
        state.counters["core_percent"] = 100.0 * cpu / wall;
        state.counters["fps"] = static_cast<double>(cpu_.size()) / wall;
        state.counters["frames"] = static_cast<double>(cpu_.size());
        state.counters["over_budget"] =
            static_cast<double>(std::count_if(work_.begin(), work_.end(), [](double s) { return s > REFRESH; }));
        state.counters["dropped"] =
            static_cast<double>(std::count_if(gaps_.begin(), gaps_.end(), [](double s) { return s > 1.5 * REFRESH; }));
    }

private:
    std::vector<double> cpu_, work_, gaps_; // seconds
    double startWall_ = 0, startCpu_ = 0, lastStart_ = 0;
    bool first_ = true;
};

// A window engine of one renderer and size, its data in a folder of its own.
struct Window {
    fs::path dir;
    engine::SdlBackend* backend = nullptr;
    std::unique_ptr<engine::Engine> engine;

    Window(engine::RendererChoice choice, int width, int height) {
        if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
        // Mesa keeps its shader cache here rather than in the home folder.
        dir = fs::temp_directory_path() / ("tamberlit-bench-window-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "cache");
        setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
        engine::EngineConfig config;
        config.dataDir = dir.string();
        config.windowWidth = width;
        config.windowHeight = height;
        engine::Resources::setRoot((fs::path(TAMBERLIT_BINARY_DIR) / "resources").string());
        auto b = std::make_unique<engine::SdlBackend>();
        b->setVirtualAudio(true);
        b->setRendererChoice(choice);
        if (!b->init(config)) return;
        backend = b.get();
        engine::Files::setPersistentDataPath(dir.string());
        engine = std::make_unique<engine::Engine>(config, std::move(b));
        engine::PreferenceStore::reopen(dir.string());
    }
    ~Window() {
        engine.reset();
        engine::PreferenceStore::instance().close();
        fs::remove_all(dir);
    }
    // One frame of the real loop: the back-end's pacing, then the frame it asks for.
    void frame(FrameLog& log) {
        float dt = 0;
        log.frame([&] { dt = backend->beginFrame(); }, [&] { engine->frame(dt); });
    }
    bool sizeIs(int width, int height) const {
        return backend->screenArea().w == width && backend->screenArea().h == height;
    }
    std::string label() const {
        std::string s = backend->rendererName();
        if (!backend->glRenderer().empty()) s += " (" + backend->glRenderer() + ")";
        return s;
    }
};

engine::RendererChoice choiceOf(const benchmark::State& state) {
    return state.range(0) ? engine::RendererChoice::Accelerated : engine::RendererChoice::Software;
}

bool openWindow(benchmark::State& state, Window& w) {
    const int width = static_cast<int>(state.range(1)), height = width * 16 / 9;
    if (!w.engine) {
        state.SkipWithError("the window did not open");
        return false;
    }
    if (!w.sizeIs(width, height)) {
        state.SkipWithError("the screen is not the size asked for (is the X screen large enough?)");
        return false;
    }
    if (choiceOf(state) == engine::RendererChoice::Accelerated && w.backend->rendererName() == "software") {
        state.SkipWithError("no accelerated renderer here");
        return false;
    }
    state.SetLabel(w.label());
    return true;
}

void BM_DensestSongWindow(benchmark::State& state) {
    if (!fs::exists(fs::path(TAMBERLIT_BINARY_DIR) / "resources" / "Test" / "GallowynInst.chart.json")) {
        state.SkipWithError("build tamberlit_resources first");
        return;
    }
    const int width = static_cast<int>(state.range(1));
    Window w(choiceOf(state), width, width * 16 / 9);
    if (!openWindow(state, w)) return;
    GameManagers gm;
    SongCatalogue catalogue;
    catalogue.build(gm);
    for (auto _ : state) {
        state.PauseTiming();
        app::SongLaunch launch =
            app::SongLaunch::start(w.engine->scene(), catalogue.getLevelData(DENSEST_SONG - 1), GameMode::EXPERT, true);
        InGameController* c = launch.screen.controller;
        FrameLog warm;
        for (int i = 0; i < 1200 && c->flagGameState != GameState::ISPLAYING; ++i) w.frame(warm);
        if (c->flagGameState != GameState::ISPLAYING) {
            state.SkipWithError("the song did not start playing");
            return;
        }
        state.ResumeTiming();
        FrameLog log;
        log.begin();
        const double limit = playSeconds(1e9), start = wallSeconds();
        while (c->flagGameState == GameState::ISPLAYING && wallSeconds() - start < limit) w.frame(log);
        state.PauseTiming();
        log.report(state);
        state.counters["completed"] = c->flagGameState == GameState::LEVELCOMPLETED ? 1 : 0;
        state.counters["triangles"] = w.backend->renderer()->stats().triangles;
        state.counters["draw_calls"] = w.backend->renderer()->stats().drawCalls;
        launch.finish(w.engine->scene());
        w.engine->frame(0);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DensestSongWindow)
    ->ArgNames({"accelerated", "width"})
    ->ArgsProduct({{0, 1}, {540, 1080}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

void BM_TitleCardWindow(benchmark::State& state) {
    const int width = static_cast<int>(state.range(1));
    Window w(choiceOf(state), width, width * 16 / 9);
    if (!openWindow(state, w)) return;
    app::buildTitleArt(w.engine->scene().createObject("Title"));
    FrameLog warm;
    for (int i = 0; i < 30; ++i) w.frame(warm);
    for (auto _ : state) {
        FrameLog log;
        log.begin();
        const double limit = playSeconds(TITLE_SECONDS), start = wallSeconds();
        while (wallSeconds() - start < limit) w.frame(log);
        log.report(state);
        state.counters["triangles"] = w.backend->renderer()->stats().triangles;
        state.counters["draw_calls"] = w.backend->renderer()->stats().drawCalls;
    }
}
BENCHMARK(BM_TitleCardWindow)
    ->ArgNames({"accelerated", "width"})
    ->ArgsProduct({{0, 1}, {540, 1080}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
