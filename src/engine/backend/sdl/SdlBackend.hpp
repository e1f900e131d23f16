#pragma once
// The window back-end: a portrait SDL2 window with the software renderer (identical frames on
// every video driver), real time, mouse and touch input.
#include <SDL.h>

#include <string>

#include "engine/backend/Backend.hpp"

namespace engine {

class SdlBackend : public Backend {
public:
    ~SdlBackend() override;
    bool init(const EngineConfig& config) override;
    float beginFrame() override;
    void pollInput(Input& input) override;
    void render(Scene& scene) override;
    bool saveScreenshot(const std::string& path) override;
    std::string prefPath() override;
    bool isHeadless() const override { return false; }

private:
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    Uint64 lastCounter_ = 0;
    int fps_ = 60;
};

} // namespace engine
