// Cost of the recycling list while it scrolls. BM_ScrollListUpdate times the list's own update
// (input, motion, layout, recycling and the bind calls of a binder that writes a text) with a
// finger dragging it up and down fast, for 18 rows and for 10,000: the two must cost the same, and
// a frame must allocate nothing (operator new is counted). BM_ScrollListWindowFrame times whole
// window frames (update and draw, SDL's offscreen driver with the software renderer, 540 x 960)
// of a list of eight cells in view, each with a panel, two shapes, three texts and a button, the
// mouse dragging it. BM_SongListWindowFrame does the same with the game's own level screen: the
// sky, the header, the 18 song cells with their dancing portraits and trailer discs, all as the
// player sees them. Per-frame medians and 99th percentiles are reported as counters.
#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <vector>

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include "HeapCounter.hpp"
#include "app/MenuScene.hpp"
#include "engine/Engine.hpp"
#include "engine/Files.hpp"
#include "engine/PreferenceStore.hpp"
#include "engine/Resources.hpp"
#include "engine/Settings.hpp"
#include "engine/backend/sdl/SdlBackend.hpp"
#include "engine/render/Text.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/ScrollList.hpp"
#include "engine/ui/UIImage.hpp"
#include "menu/LevelSceneController.hpp"

namespace {

using engine::Object;
using engine::Vec2;
constexpr float DT = 1.0f / 60.0f;

// Per-frame durations, kept in room reserved up front so that keeping them allocates nothing.
class Samples {
public:
    Samples() { values_.reserve(1 << 20); }
    void add(double seconds) {
        if (values_.size() < values_.capacity()) values_.push_back(seconds);
    }
    void report(benchmark::State& state) {
        if (values_.empty()) return;
        std::sort(values_.begin(), values_.end());
        const auto at = [&](double q) { return values_[static_cast<std::size_t>(q * (values_.size() - 1))] * 1e6; };
        state.counters["median_us"] = at(0.5);
        state.counters["p99_us"] = at(0.99);
    }

private:
    std::vector<double> values_;
};

// A neutral cell: a panel, a round icon, a badge, a title, a subtitle, a number and a button.
void buildCell(Object& cell) {
    Object& panel = cell.createChild("Panel");
    panel.add<engine::RectTransform>().stretch(6);
    auto& bg = panel.add<engine::UIImage>(engine::Color::rgb(0x241d45), engine::ShapeKind::RoundedRect);
    bg.shape.cornerRadius = 28;
    panel.add<engine::Button>();
    Object& icon = cell.createChild("Icon");
    icon.add<engine::RectTransform>(Vec2{130, 130}).setAnchor({0, 0.5f});
    icon.transform.localPosition = {95, 0, 0};
    icon.add<engine::UIImage>(engine::Color::rgb(0x6a2fd0), engine::ShapeKind::Circle);
    Object& badge = cell.createChild("Badge");
    badge.add<engine::RectTransform>(Vec2{60, 60}).setAnchor({1, 0.5f});
    badge.transform.localPosition = {-70, 30, 0};
    badge.add<engine::UIImage>(engine::Color::rgb(0xffc94d), engine::ShapeKind::Star);
    auto label = [&](const char* name, float y, float size) -> engine::Text& {
        Object& o = cell.createChild(name);
        auto& rt = o.add<engine::RectTransform>(Vec2{560, 60});
        rt.setAnchor({0, 0.5f});
        rt.pivot = {0, 0.5f};
        o.transform.localPosition = {190, y, 0};
        auto& t = o.add<engine::Text>(std::string(), size);
        t.alignment = engine::TextAlign::Left;
        return t;
    };
    label("Title", 35, 50).bold = true;
    label("Subtitle", -25, 34).color = engine::Color::rgb(0xc9b8ff);
    label("Number", -65, 30).color = engine::Color::rgb(0x35d0ff);
}

// Writes `prefix` and `n` into `text`, reusing its buffer: short texts never reach the heap.
void writeText(std::string& text, const char* prefix, int n) {
    char buf[32];
    char* p = buf;
    while (*prefix) *p++ = *prefix++;
    p = std::to_chars(p, buf + sizeof buf, n).ptr;
    text.assign(buf, static_cast<std::size_t>(p - buf));
}

void bindCell(Object& cell, int row) {
    writeText(cell.find("Title")->get<engine::Text>()->text, "Song ", row);
    writeText(cell.find("Subtitle")->get<engine::Text>()->text, "Artist ", row % 97);
    writeText(cell.find("Number")->get<engine::Text>()->text, "Best ", row * 37 % 100000);
}

// The list in the middle of a 1080 x 1920 canvas: 1000 x 1600, rows of 180 with 20 between, so
// eight in view and nine cells.
engine::ScrollList& makeList(engine::Scene& scene, int rows) {
    Object& canvas = scene.createObject("Canvas");
    canvas.add<engine::Canvas>();
    Object& back = canvas.createChild("Backdrop");
    back.add<engine::RectTransform>().stretch();
    back.add<engine::UIImage>(engine::Color::rgb(0x0c0a1c));
    Object& view = canvas.createChild("List");
    view.add<engine::RectTransform>(Vec2{1000, 1600});
    auto& list = view.add<engine::ScrollList>();
    list.cellHeight = 180;
    list.spacing = 20;
    list.padding = {10, 10, 0, 0};
    list.cellTemplate = buildCell;
    list.bindCell = bindCell;
    list.setItemCount(rows);
    list.scrollToIndex(rows / 2 - 4);
    return list;
}

// A finger moving `speed` pixels a frame, turning every `turn` frames: the rows scroll past fast,
// the same way whatever their number.
struct Sweep {
    float y, speed;
    int turn, frame = 0;
    float next() {
        if (frame++ % turn == 0 && frame > 1) speed = -speed;
        y += speed;
        return y;
    }
};

void BM_ScrollListUpdate(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    engine::EngineConfig config;
    config.headless = true;
    auto eng = engine::Engine::create(config);
    engine::Scene& scene = eng->scene();
    engine::ScrollList& list = makeList(scene, rows);
    long long binds = 0;
    list.bindCell = [&binds](Object& cell, int row) {
        ++binds;
        bindCell(cell, row);
    };
    eng->frame(DT);
    engine::Input& input = scene.input();
    // The finger goes down on the list and drags it, the list's update driven by hand so only it
    // is timed; the frame's input and clock are made as the engine makes them.
    Sweep sweep{700, 90, 8}; // 720 pixels each way: inside the rows' ends for 18 rows too
    auto frame = [&](bool down) {
        scene.time().beginFrame(DT);
        input.beginFrame();
        if (down)
            input.touchDown(0, {540, sweep.y});
        else
            input.touchMove(0, {540, sweep.next()});
    };
    frame(true);
    list.update();
    for (int i = 0; i < 64; ++i) { // past the threshold, and every text at its longest
        frame(false);
        list.update();
    }
    Samples samples;
    long long frames = 0, allocs = 0;
    binds = 0;
    for (auto _ : state) {
        frame(false);
        const long long before = heapcount::allocations.load(std::memory_order_relaxed);
        const auto t0 = std::chrono::steady_clock::now();
        list.update();
        const auto t1 = std::chrono::steady_clock::now();
        allocs += heapcount::allocations.load(std::memory_order_relaxed) - before;
        ++frames;
        const double s = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(s);
        samples.add(s);
    }
    if (!list.isDragging()) state.SkipWithError("the finger did not drag the list");
    samples.report(state);
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
    state.counters["binds_per_frame"] = static_cast<double>(binds) / static_cast<double>(frames);
    state.counters["cells"] = list.cellCount();
}
BENCHMARK(BM_ScrollListUpdate)->ArgName("rows")->Arg(18)->Arg(10000)->UseManualTime()->Unit(benchmark::kMicrosecond);

void pushMouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
    }
    SDL_PushEvent(&e);
}

// Drags `list` with the mouse in window pixels (540 x 960, y from the top: 24 a frame, turning
// every 20), then times one such frame per iteration and reports it with its allocations, what the
// renderer drew and how many cells were shown.
void dragAndMeasure(benchmark::State& state, engine::Engine& eng, const engine::ScrollList& list,
                    engine::SdlBackend& sdl) {
    Sweep sweep{780, -24, 20};
    pushMouse(SDL_MOUSEBUTTONDOWN, 270, static_cast<int>(sweep.y));
    eng.frame(DT);
    for (int i = 0; i < 80; ++i) {
        pushMouse(SDL_MOUSEMOTION, 270, static_cast<int>(sweep.next()));
        eng.frame(DT);
    }
    Samples samples;
    long long frames = 0, allocs = 0;
    for (auto _ : state) {
        pushMouse(SDL_MOUSEMOTION, 270, static_cast<int>(sweep.next()));
        const long long before = heapcount::allocations.load(std::memory_order_relaxed);
        const auto t0 = std::chrono::steady_clock::now();
        eng.frame(DT);
        const auto t1 = std::chrono::steady_clock::now();
        allocs += heapcount::allocations.load(std::memory_order_relaxed) - before;
        ++frames;
        const double s = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(s);
        samples.add(s);
    }
    if (!list.isDragging()) state.SkipWithError("the mouse did not drag the list");
    samples.report(state);
    const auto& stats = sdl.renderer()->stats();
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
    state.counters["renderables"] = stats.renderables;
    state.counters["draw_calls"] = stats.drawCalls;
    state.counters["cells_shown"] = list.lastVisibleIndex() - list.firstVisibleIndex() + 1;
}

// A window engine on SDL's offscreen driver, its sounds on the virtual device; null, with the
// benchmark skipped, when the driver cannot start.
std::unique_ptr<engine::Engine> offscreenEngine(benchmark::State& state, const engine::EngineConfig& config,
                                                engine::SdlBackend*& sdl) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    auto backend = std::make_unique<engine::SdlBackend>();
    backend->setVirtualAudio(true);
    if (!backend->init(config)) {
        state.SkipWithError("no offscreen video driver");
        return nullptr;
    }
    sdl = backend.get();
    return std::make_unique<engine::Engine>(config, std::move(backend));
}

void BM_ScrollListWindowFrame(benchmark::State& state) {
    engine::SdlBackend* sdl = nullptr;
    const auto eng = offscreenEngine(state, engine::EngineConfig{}, sdl);
    if (!eng) return;
    engine::ScrollList& list = makeList(eng->scene(), static_cast<int>(state.range(0)));
    eng->frame(DT);
    dragAndMeasure(state, *eng, list, *sdl);
}
BENCHMARK(BM_ScrollListWindowFrame)
    ->ArgName("rows")
    ->Arg(18)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_SongListWindowFrame(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path resources = fs::path(TAMBERLIT_BINARY_DIR) / "resources";
    if (!fs::exists(resources / "Music")) {
        state.SkipWithError("build the tamberlit_resources target first");
        return;
    }
    const fs::path data = fs::temp_directory_path() / ("tamberlit-bench-list-" + std::to_string(::getpid()));
    fs::remove_all(data);
    fs::create_directories(data);
    // Straight to the list, with no interstitial over it and no trailer server to wait for.
    engine::Settings::instance().set("splashSeconds", "0");
    engine::Settings::instance().set("adsLoadDelaySeconds", "1000");
    engine::Settings::instance().set("contentBaseUrl", "http://127.0.0.1:9/");
    engine::EngineConfig config;
    config.dataDir = data.string();
    config.resourcesDir = resources.string();
    engine::Files::setPersistentDataPath(config.dataDir);
    engine::Resources::setRoot(config.resourcesDir);
    engine::PreferenceStore::reopen(config.dataDir);
    engine::SdlBackend* sdl = nullptr;
    if (auto eng = offscreenEngine(state, config, sdl)) {
        const app::MenuScene menu = app::buildMenuScene(eng->scene());
        engine::ScrollList& list = *menu.controller->loopScrollRect;
        for (int i = 0; i < 30; ++i) eng->frame(DT);
        dragAndMeasure(state, *eng, list, *sdl);
    }
    engine::PreferenceStore::instance().close();
    engine::Settings::instance().clearOverrides();
    fs::remove_all(data);
}
BENCHMARK(BM_SongListWindowFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
