#include "engine/Engine.hpp"

#include "engine/Haptics.hpp"
#include "engine/Log.hpp"
#include "engine/Random.hpp"
#include "engine/audio/AudioDevice.hpp"
#include "engine/audio/AudioSystem.hpp"

namespace engine {

Engine::Engine(const EngineConfig& config, std::unique_ptr<Backend> backend)
    : config_(config), backend_(std::move(backend)), scene_(std::make_unique<Scene>()) {
    Random::seed(config.seed);
    scene_->provideService(std::make_unique<AudioSystem>(*scene_, backend_->openAudioDevice(scene_->time())));
    Haptics::setCurrent(backend_->haptics());
}

Engine::~Engine() {
    scene_.reset(); // components may still talk to the back-end while they are destroyed
    if (Haptics::current() == backend_->haptics()) Haptics::setCurrent(nullptr);
    backend_.reset();
}

// The frame order. Every frame runs these steps in this order, and game code may rely on it:
//   1. poll input (touches, keys, back key, window events), then the input-phase services (web
//      transfers, when the scene downloads);
//   2. audio bookkeeping: the audio device moves its sources, a clip that ended stops at time 0,
//      music players copy their source's position into their chart, so every update in the frame
//      sees one music position;
//   3. start() for components that have not started, then update() of active components, in
//      creation order;
//   4. the scheduler: delayed calls that are due, then timed sequences whose wait is over;
//   5. tweens advance;
//   6. render (window) or nothing (headless), then deferred destroys;
//   7. after the first frame only: the log line a cold start is timed to (scripts/cold-start.sh).
void Engine::frame(float dt) {
    Scene& s = *scene_;
    s.time().beginFrame(dt);
    s.input().beginFrame();
    backend_->pollInput(s.input());
    if (s.input().quitRequested()) quit_ = true;
    s.stepServices(FramePhase::Input);
    s.stepServices(FramePhase::Audio);
    s.startAndUpdateComponents();
    s.scheduler().step();
    s.stepServices(FramePhase::Tweens);
    backend_->render(s);
    s.flushDestroys();
    if (!firstFrameDone_) {
        firstFrameDone_ = true;
        Log::info(FIRST_FRAME_LINE);
    }
}

std::int64_t Engine::run(const std::function<bool()>& until) {
    std::int64_t n = 0;
    while (!quit_ && (config_.frames < 0 || n < config_.frames)) {
        float dt = backend_->beginFrame();
        frame(dt);
        ++n;
        if (until && until()) break;
    }
    if (!config_.screenshot.empty()) {
        if (backend_->saveScreenshot(config_.screenshot))
            Log::info("screenshot saved to " + config_.screenshot);
        else
            Log::warn("no screenshot: this back-end draws nothing");
    }
    return n;
}

} // namespace engine
