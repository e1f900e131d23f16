// Cost of drawing the gameplay screen in the window build: SDL's offscreen video driver with the
// software renderer, 540 x 960, the bot playing the densest chart (song 18, EXPERT) about ten
// seconds in. BM_GameplayFrame is
// a whole frame (update and draw); BM_GameplayDraw draws the same frozen scene again and again.
// With TAMBERLIT_BENCH_SCREENSHOT=file.png the first measured frame is saved, so looks can be
// compared before and after a renderer change (the run is deterministic: fixed steps, virtual audio).
#include <cstdlib>
#include <filesystem>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "app/Autoplay.hpp"
#include "app/GameplayScreen.hpp"
#include "app/SongLaunch.hpp"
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
constexpr float DT = 1.0f / 60.0f;
constexpr int SONG = 18;         // its EXPERT run has the most notes
constexpr int WARM_FRAMES = 600; // ten seconds of play: the field is full of notes

struct WindowRun {
    fs::path dir;
    engine::SdlBackend* backend = nullptr;
    std::unique_ptr<engine::Engine> engine;
    InGameController* c = nullptr;
    GameManagers gm;
    SongCatalogue catalogue;
    bool ok = false;

    WindowRun() {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        dir = fs::temp_directory_path() / ("tamberlit-bench-render-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        engine::EngineConfig config;
        config.dataDir = dir.string();
        engine::Resources::setRoot((fs::path(TAMBERLIT_BINARY_DIR) / "resources").string());
        auto b = std::make_unique<engine::SdlBackend>();
        b->setVirtualAudio(true);
        b->setRendererChoice(engine::RendererChoice::Software);
        backend = b.get();
        if (!backend->init(config)) return;
        engine::Files::setPersistentDataPath(dir.string());
        engine = std::make_unique<engine::Engine>(config, std::move(b));
        engine::PreferenceStore::reopen(dir.string());
        catalogue.build(gm);
        // The same launch as the command line's --song N --autoplay.
        c = app::SongLaunch::start(engine->scene(), catalogue.getLevelData(SONG - 1), GameMode::EXPERT, true)
                .screen.controller;
        for (int i = 0; i < 600 && c->flagGameState != GameState::ISPLAYING; ++i) engine->frame(DT);
        for (int i = 0; i < WARM_FRAMES; ++i) engine->frame(DT);
        ok = c->flagGameState == GameState::ISPLAYING;
        if (const char* shot = std::getenv("TAMBERLIT_BENCH_SCREENSHOT")) {
            backend->setCaptureFrames(true);
            engine->frame(DT);
            backend->saveScreenshot(shot);
            backend->setCaptureFrames(false);
        }
    }
    ~WindowRun() {
        engine.reset();
        engine::PreferenceStore::instance().close();
        fs::remove_all(dir);
    }
};

bool haveResources() {
    return fs::exists(fs::path(TAMBERLIT_BINARY_DIR) / "resources" / "Test" / "GallowynInst.chart.json");
}

void report(benchmark::State& state, engine::SdlBackend& backend) {
    const auto& s = backend.renderer()->stats();
    state.counters["draw_calls"] = s.drawCalls;
    state.counters["triangles"] = s.triangles;
    state.counters["renderables"] = s.renderables;
}

void BM_GameplayFrame(benchmark::State& state) {
    if (!haveResources()) {
        state.SkipWithError("build tamberlit_resources first");
        return;
    }
    WindowRun run;
    if (!run.ok) {
        state.SkipWithError("the gameplay did not reach play in the window build");
        return;
    }
    for (auto _ : state) {
        if (run.c->flagGameState != GameState::ISPLAYING) {
            state.PauseTiming();
            run.c->Restart();
            run.c->startGame();
            for (int i = 0; i < 300; ++i) run.engine->frame(DT);
            state.ResumeTiming();
        }
        run.engine->frame(DT);
    }
    report(state, *run.backend);
}
BENCHMARK(BM_GameplayFrame)->Unit(benchmark::kMillisecond);

void BM_GameplayDraw(benchmark::State& state) {
    if (!haveResources()) {
        state.SkipWithError("build tamberlit_resources first");
        return;
    }
    WindowRun run;
    if (!run.ok) {
        state.SkipWithError("the gameplay did not reach play in the window build");
        return;
    }
    for (auto _ : state) run.backend->render(run.engine->scene());
    report(state, *run.backend);
}
BENCHMARK(BM_GameplayDraw)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
