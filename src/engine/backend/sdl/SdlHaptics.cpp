/*
 * Finds one motor and plays pulses of fixed strength on it. The search leaves a controller handle,
 * a haptic handle or neither, and rumble() and the destructor branch on that pair. A held handle
 * also stands for one start of SDL's subsystems, given back on destruction.
 */
#include "engine/backend/sdl/SdlHaptics.hpp"

#include "engine/Log.hpp"

namespace engine {

namespace {

constexpr Uint32 SUBSYSTEMS = SDL_INIT_GAMECONTROLLER | SDL_INIT_HAPTIC;
// Strengths of a pulse: a short tick on a hit, felt but not a jolt.
constexpr Uint16 LOW_FREQUENCY_MOTOR = 0x6000;
constexpr Uint16 HIGH_FREQUENCY_MOTOR = 0xb000;
constexpr float HAPTIC_STRENGTH = 0.6f; // 0..1

} // namespace

bool SdlHaptics::probe() {
    if (probed_) return controller_ || haptic_;
    // Set before anything can fail, so a failed start is not tried again at every rumble.
    probed_ = true;
    if (SDL_InitSubSystem(SUBSYSTEMS) != 0) {
        Log::info(std::string("no rumble: ") + SDL_GetError());
        return false;
    }
    for (int i = 0; i < SDL_NumJoysticks() && !controller_; ++i) {
        if (!SDL_IsGameController(i)) continue;
        SDL_GameController* gc = SDL_GameControllerOpen(i);
        if (gc && SDL_GameControllerHasRumble(gc)) {
            controller_ = gc;
            const char* name = SDL_GameControllerName(gc);
            name_ = std::string("game controller: ") + (name ? name : "unnamed");
        } else if (gc) {
            SDL_GameControllerClose(gc);
        }
    }
    // Skipped once a controller is held, so at most one of the two handles is ever set.
    for (int i = 0; i < SDL_NumHaptics() && !controller_ && !haptic_; ++i) {
        SDL_Haptic* h = SDL_HapticOpen(i);
        if (h && SDL_HapticRumbleSupported(h) == SDL_TRUE && SDL_HapticRumbleInit(h) == 0) {
            haptic_ = h;
            const char* name = SDL_HapticName(i);
            name_ = std::string("haptic device: ") + (name ? name : "unnamed");
        } else if (h) {
            SDL_HapticClose(h);
        }
    }
    // The subsystems stay started while a motor is held, and are shut when there is none.
    if (!controller_ && !haptic_) SDL_QuitSubSystem(SUBSYSTEMS);
    Log::info(name_.empty() ? name() : "rumble on " + name_);
    return controller_ || haptic_;
}

SdlHaptics::~SdlHaptics() {
    // A search that found nothing has already shut the subsystems; quitting again would unbalance
    // SDL's count of starts.
    const bool started = controller_ || haptic_;
    if (controller_) SDL_GameControllerClose(controller_);
    if (haptic_) SDL_HapticClose(haptic_);
    if (started) SDL_QuitSubSystem(SUBSYSTEMS);
}

std::string SdlHaptics::name() const {
    if (!name_.empty()) return name_;
    return probed_ ? "no rumble device" : "a controller or haptic device, not looked for yet";
}

bool SdlHaptics::rumble(int milliseconds) {
    if (!probe()) return false;
    // A negative length would wrap when cast: -1 would become 4294967295 ms, about 49 days. It
    // counts as 0.
    const auto ms = static_cast<Uint32>(milliseconds > 0 ? milliseconds : 0);
    // After a successful probe(), no controller means haptic_ is set.
    const bool ok = controller_
                        ? SDL_GameControllerRumble(controller_, LOW_FREQUENCY_MOTOR, HIGH_FREQUENCY_MOTOR, ms) == 0
                        : SDL_HapticRumblePlay(haptic_, HAPTIC_STRENGTH, ms) == 0;
    if (!ok) Log::debug(std::string("rumble failed: ") + SDL_GetError());
    return ok;
}

} // namespace engine
