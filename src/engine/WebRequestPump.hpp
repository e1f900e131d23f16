#pragma once
// Moves the scene's web transfers: WebRequest::pollAll() once per frame, in the input phase right
// after input is polled, so every update of a frame sees the same progress. A component that
// starts web requests installs it with scene().service<WebRequestPump>(); it lives beside
// WebRequest, outside the engine's core, so that the core knows nothing of curl.
#include "engine/Scene.hpp"

namespace engine {

class WebRequestPump : public SceneService {
public:
    static constexpr FramePhase PHASE = FramePhase::Input;

    explicit WebRequestPump(Scene&) {}
    void step(FramePhase) override;
};

} // namespace engine
