#pragma once
// A headless engine whose frames the test runs by hand, through the real frame loop.
#include "engine/Engine.hpp"

namespace engine_test {

struct HeadlessHarness {
    static constexpr float DT = 1.0f / 60.0f;
    engine::EngineConfig config = [] {
        engine::EngineConfig c;
        c.headless = true;
        return c;
    }();
    engine::Engine engine{config, engine::makeHeadlessBackend()};
    engine::Scene& scene = engine.scene();

    void frame() { engine.frame(DT); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
};

} // namespace engine_test
