#include "services/Vibration.hpp"

#include <string>

#include "engine/Haptics.hpp"
#include "engine/Log.hpp"

void Vibration::init() {
    if (state().initialised) return;
    state().initialised = true;
    if (engine::Haptics* motor = engine::Haptics::current())
        engine::Log::debug("vibration ready (" + motor->name() + ")");
    else
        engine::Log::debug("vibration ready (no motor on this platform)");
}

void Vibration::vibrate(int milliseconds) {
    State& s = state();
    ++s.count;
    s.totalMs += milliseconds;
    s.lastMs = milliseconds;
    // The motor is looked up on every pulse: the engine that owns it may have been replaced.
    engine::Haptics* motor = engine::Haptics::current();
    const bool rumbled = motor && motor->rumble(milliseconds);
    if (rumbled) ++s.rumbles;
    // Built only when someone reads debug lines: a hit must not allocate.
    if (engine::Log::writes(engine::Log::Level::debug))
        engine::Log::debug("vibrate " + std::to_string(milliseconds) + (rumbled ? " (rumble)" : ""));
}

void Vibration::resetCounters() {
    State& s = state();
    s.count = 0;
    s.totalMs = 0;
    s.lastMs = 0;
    s.rumbles = 0;
}
