#include "engine/backend/sdl/SdlBackend.hpp"

#include <SDL_image.h>

#include "engine/Engine.hpp"
#include "engine/Input.hpp"
#include "engine/Log.hpp"

namespace engine {

std::unique_ptr<Backend> makeSdlBackend() { return std::make_unique<SdlBackend>(); }

SdlBackend::~SdlBackend() {
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
}

bool SdlBackend::init(const EngineConfig& config) {
    fps_ = config.fps > 0 ? config.fps : 60;
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Log::error(std::string("SDL_Init failed: ") + SDL_GetError());
        return false;
    }
    window_ = SDL_CreateWindow("Tamberlit", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, config.windowWidth,
                               config.windowHeight, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        Log::error(std::string("SDL_CreateWindow failed: ") + SDL_GetError());
        return false;
    }
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
        Log::error(std::string("SDL_CreateRenderer failed: ") + SDL_GetError());
        return false;
    }
    lastCounter_ = SDL_GetPerformanceCounter();
    return true;
}

float SdlBackend::beginFrame() {
    const double target = 1.0 / fps_;
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    double elapsed = static_cast<double>(SDL_GetPerformanceCounter() - lastCounter_) / freq;
    if (elapsed < target) SDL_Delay(static_cast<Uint32>((target - elapsed) * 1000.0));
    Uint64 now = SDL_GetPerformanceCounter();
    double dt = static_cast<double>(now - lastCounter_) / freq;
    lastCounter_ = now;
    return static_cast<float>(dt > 0.25 ? 0.25 : dt);
}

void SdlBackend::pollInput(Input& input) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) input.requestQuit();
    }
}

void SdlBackend::render(Scene&) {
    SDL_SetRenderDrawColor(renderer_, 24, 18, 40, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderPresent(renderer_);
}

bool SdlBackend::saveScreenshot(const std::string& path) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return false;
    bool ok = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) == 0 &&
              IMG_SavePNG(s, path.c_str()) == 0;
    SDL_FreeSurface(s);
    return ok;
}

std::string SdlBackend::prefPath() {
    char* p = SDL_GetPrefPath("Tamberlit", "Tamberlit");
    std::string path = p ? p : "./tamberlit-data";
    SDL_free(p);
    return path;
}

} // namespace engine
