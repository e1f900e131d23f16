#pragma once
// Gives the preference store a chance, every frame, to write what a busy file refused, so kept
// changes reach the disk soon even when the game writes nothing more. The store itself tries at
// most once per PreferenceStore::RETRY_INTERVAL, so a locked file costs one short wait that often.
// The game installs it with scene().service<PreferenceRetry>().
#include "engine/Scene.hpp"

namespace engine {

class PreferenceRetry : public SceneService {
public:
    static constexpr FramePhase PHASE = FramePhase::Tweens;

    explicit PreferenceRetry(Scene&) {}
    void step(FramePhase) override;
};

} // namespace engine
