#pragma once
// The engine: one scene, one back-end, and the frame loop. The scene's audio plays on the device
// the back-end hands out.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/Scene.hpp"
#include "engine/backend/Backend.hpp"

namespace engine {

struct EngineConfig {
    bool headless = false;
    int fps = 60;             // headless: fixed step 1/fps; window: frame cap
    std::int64_t frames = -1; // stop after this many frames; -1 = until quit
    std::uint64_t seed = 1;
    std::string dataDir;      // empty: the platform's folder
    std::string resourcesDir; // empty: the default resources folder
    std::string screenshot;   // window build: PNG of the last frame
    std::string inputScript;  // headless: timed touches to replay
    int windowWidth = 540;
    int windowHeight = 960;
    int displayWidth = 1080; // headless: reported screen size and DPI
    int displayHeight = 1920;
    float displayDpi = 420.0f;
};

class Engine {
public:
    Engine(const EngineConfig& config, std::unique_ptr<Backend> backend);
    ~Engine();

    // Picks the back-end from the configuration and initialises it; nullptr when that fails. The
    // window's back-end changes the process's environment as it starts: make the engine before
    // starting other threads.
    // Defined in the tamberlit_engine library, beside both back-ends; a program linking only the
    // engine's core builds its Engine with the constructor.
    [[nodiscard]] static std::unique_ptr<Engine> create(const EngineConfig& config);

    Scene& scene() { return *scene_; }
    Backend& backend() { return *backend_; }
    const EngineConfig& config() const { return config_; }

    // Runs one frame of `dt` seconds (the back-end's pacing is not consulted). The log gets
    // FIRST_FRAME_LINE once, at the end of the first (presented, in a window).
    void frame(float dt);
    static constexpr const char* FIRST_FRAME_LINE = "first frame done";
    // Runs frames until the configured frame count, a quit request or `until` returns true.
    // Returns the number of frames run.
    std::int64_t run(const std::function<bool()>& until = {});
    void requestQuit() { quit_ = true; }
    bool quitRequested() const { return quit_; }

private:
    EngineConfig config_;
    std::unique_ptr<Backend> backend_;
    std::unique_ptr<Scene> scene_;
    bool quit_ = false;
    bool firstFrameDone_ = false;
};

} // namespace engine
