#pragma once
// The engine clock. Game code reads time only from here, never from the system clock.
#include <cstdint>

namespace engine {

struct Time {
    double time = 0;             // seconds since the engine started (scaled)
    double unscaledTime = 0;     // seconds since the engine started
    float deltaTime = 0;         // scaled duration of the last frame, seconds
    float unscaledDeltaTime = 0; // seconds
    float timeScale = 1;
    std::int64_t frameCount = 0; // frames started so far; the first frame is 1

    // Starts a frame that lasted `dt` real seconds.
    void beginFrame(float dt) {
        unscaledDeltaTime = dt;
        deltaTime = dt * timeScale;
        unscaledTime += dt;
        time += deltaTime;
        ++frameCount;
    }
};

} // namespace engine
