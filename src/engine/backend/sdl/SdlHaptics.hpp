#pragma once
// The window back-end's rumble motor: the first game controller that can rumble, else the first
// haptic device with a rumble effect (a phone's vibrator is one). The devices are looked for once,
// when the back-end starts; one plugged in later is not picked up.
#include <SDL.h>

#include <memory>
#include <string>

#include "engine/Haptics.hpp"

namespace engine {

class SdlHaptics : public Haptics {
public:
    // Starts SDL's controller and haptic subsystems and opens a motor; nullptr (the subsystems
    // shut again) when there is none. SDL must be initialised.
    static std::unique_ptr<SdlHaptics> open();
    ~SdlHaptics() override;
    SdlHaptics(const SdlHaptics&) = delete;
    SdlHaptics& operator=(const SdlHaptics&) = delete;

    bool rumble(int milliseconds) override;
    std::string name() const override { return name_; }

private:
    SdlHaptics() = default;

    SDL_GameController* controller_ = nullptr;
    SDL_Haptic* haptic_ = nullptr;
    std::string name_;
};

} // namespace engine
