// Cost of the frame's walk over the components: 50 updating components on the screen in view,
// and 0, 2,000 or 20,000 more under hidden screens, some of them started before their screen was
// hidden. The walk's cost must not grow with the hidden ones; with `toggling`, one object is
// deactivated and activated again every frame, so the waiting components are looked at again.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/Component.hpp"
#include "engine/Object.hpp"
#include "engine/Scene.hpp"

namespace {

struct Counter : engine::Component {
    long updates = 0;
    void update() override { ++updates; }
};

void BM_FrameWalk(benchmark::State& state) {
    const int hidden = static_cast<int>(state.range(0));
    const bool toggling = state.range(1) != 0;
    engine::Scene scene;
    engine::Object& shown = scene.createObject("Shown");
    for (int i = 0; i < 50; ++i) shown.createChild("Part" + std::to_string(i)).add<Counter>();
    // Hidden screens of 20 parts each, four levels deep, as the menu's are.
    std::vector<engine::Object*> screens;
    for (int s = 0; s < hidden / 20; ++s) {
        engine::Object& screen = scene.createObject("Screen" + std::to_string(s));
        engine::Object& panel = screen.createChild("Panel").createChild("Body").createChild("Rows");
        for (int i = 0; i < 20; ++i) panel.createChild("Row" + std::to_string(i)).add<Counter>();
        screens.push_back(&screen);
    }
    scene.startAndUpdateComponents(); // half of them start while their screen is up...
    for (std::size_t s = 0; s < screens.size(); ++s) screens[s]->setActive(false);
    for (std::size_t s = 0; s < screens.size(); s += 2)
        for (int i = 0; i < 20; ++i) screens[s]->child(0)->child(0)->child(0)->child(i)->add<Counter>();
    scene.startAndUpdateComponents(); // ...the others wait, hidden
    engine::Object& blinking = shown.createChild("Blinking");
    for (auto _ : state) {
        if (toggling) {
            blinking.setActive(false);
            blinking.setActive(true);
        }
        scene.startAndUpdateComponents();
    }
    state.counters["components"] = static_cast<double>(scene.componentCount());
}
BENCHMARK(BM_FrameWalk)
    ->ArgsProduct({{0, 2000, 20000}, {0, 1}})
    ->ArgNames({"hidden", "toggling"})
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
