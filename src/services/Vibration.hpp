#pragma once
// The vibration service. Phones buzz; the desktop and headless builds have nothing to buzz, so
// each request is logged and counted instead (the counts let tests see that a hit asked for one).
#include <cstdint>

class Vibration {
public:
    static void init();
    static bool isInitialised() { return state().initialised; }
    // Vibrates for `milliseconds`.
    static void vibrate(int milliseconds);

    static int requestCount() { return state().count; }
    static std::int64_t totalMilliseconds() { return state().totalMs; }
    static int lastMilliseconds() { return state().lastMs; }
    static void resetCounters();

private:
    struct State {
        bool initialised = false;
        int count = 0;
        std::int64_t totalMs = 0;
        int lastMs = 0;
    };
    static State& state() {
        static State s;
        return s;
    }
};
