#pragma once
// The vibration service. A device with a rumble motor (engine::Haptics, from the running
// back-end) buzzes; one without (the headless back-end, a desktop with no controller) logs each
// pulse instead. Every request is counted either way, so tests can see that a hit asked for one.
#include <cstdint>

class Vibration {
public:
    // Says in the log which way pulses will go.
    static void init();
    static bool isInitialised() { return state().initialised; }
    // Vibrates for `milliseconds`, on the motor of the engine running now if it has one.
    static void vibrate(int milliseconds);

    static int requestCount() { return state().count; }
    static std::int64_t totalMilliseconds() { return state().totalMs; }
    static int lastMilliseconds() { return state().lastMs; }
    // Requests that reached a rumble motor (and it accepted).
    static int rumbleCount() { return state().rumbles; }
    static void resetCounters();

private:
    struct State {
        bool initialised = false;
        int count = 0;
        std::int64_t totalMs = 0;
        int lastMs = 0;
        int rumbles = 0;
    };
    static State& state() {
        static State s;
        return s;
    }
};
