#include "services/Vibration.hpp"

#include <string>

#include "engine/Log.hpp"

void Vibration::init() {
    if (state().initialised) return;
    state().initialised = true;
    engine::Log::debug("vibration ready (no motor on this platform)");
}

void Vibration::vibrate(int milliseconds) {
    State& s = state();
    ++s.count;
    s.totalMs += milliseconds;
    s.lastMs = milliseconds;
    // Built only when someone reads debug lines: a hit must not allocate.
    if (engine::Log::get().should_log(spdlog::level::debug))
        engine::Log::debug("vibrate " + std::to_string(milliseconds));
}

void Vibration::resetCounters() {
    State& s = state();
    s.count = 0;
    s.totalMs = 0;
    s.lastMs = 0;
}
