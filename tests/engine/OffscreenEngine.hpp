#pragma once
// A window engine on SDL's offscreen video driver with the software renderer, keeping every
// frame it draws, for tests that look at pixels.
#include <cstdlib>
#include <memory>

#include "engine/Engine.hpp"
#include "engine/backend/sdl/SdlBackend.hpp"

namespace engine_test {

// Null (and `backend` untouched) when the back-end cannot start.
inline std::unique_ptr<engine::Engine> makeOffscreenEngine(int width, int height, engine::SdlBackend*& backend) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    engine::EngineConfig config;
    config.windowWidth = width;
    config.windowHeight = height;
    auto b = std::make_unique<engine::SdlBackend>();
    b->setRendererChoice(engine::RendererChoice::Software); // the same bytes on every video driver
    b->setVirtualAudio(true); // frames repeat exactly, and no sound device is opened per test
    if (!b->init(config)) return nullptr;
    b->setCaptureFrames(true);
    backend = b.get();
    return std::make_unique<engine::Engine>(config, std::move(b));
}

} // namespace engine_test
