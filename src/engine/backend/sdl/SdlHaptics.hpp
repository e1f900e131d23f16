#pragma once
// The window back-end's rumble motor: the first game controller that can rumble, else the first
// haptic device with a rumble effect (a phone's vibrator is one). The devices are looked for once,
// when the back-end asks (after its first frame: starting SDL's controller subsystem takes about a
// millisecond and a half) or at the first rumble, whichever comes first; one plugged in later is
// not picked up.
#include <SDL.h>

#include <string>

#include "engine/Haptics.hpp"

namespace engine {

class SdlHaptics : public Haptics {
public:
    SdlHaptics() = default;
    ~SdlHaptics() override;
    SdlHaptics(const SdlHaptics&) = delete;
    SdlHaptics& operator=(const SdlHaptics&) = delete;

    // Starts SDL's controller and haptic subsystems and opens a motor, the first time only (the
    // subsystems shut again when there is none); whether a motor was found. SDL must be initialised.
    bool probe();
    bool probed() const { return probed_; }

    // Looks for the motor first when it was not looked for yet.
    bool rumble(int milliseconds) override;
    // The motor's name once found; what is known of it before.
    std::string name() const override;

private:
    bool probed_ = false;
    SDL_GameController* controller_ = nullptr;
    SDL_Haptic* haptic_ = nullptr;
    std::string name_;
};

} // namespace engine
