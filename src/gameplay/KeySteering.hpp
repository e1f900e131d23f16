#pragma once
// Steering with the arrow keys: a press moves the crosshair one lane, to the next lane centre in
// that direction, and a held key steps again after a short delay and then at a steady pace. A
// player on the keys lands on a lane exactly, as a finger on the screen does by eye.
#include <span>

class KeySteering {
public:
    static constexpr float REPEAT_DELAY = 0.25f;    // seconds a key is held before it repeats
    static constexpr float REPEAT_INTERVAL = 0.12f; // seconds between repeats

    // The lane centre one step from `x` towards `direction` (-1 left, +1 right): the nearest
    // centre beyond x (from between two lanes, the next one that way); `x` when there is none.
    static float stepFrom(std::span<const float> laneCentres, float x, int direction);

    // The step to take this frame (-1, 0 or +1): `left`/`right` held, `leftDown`/`rightDown`
    // pressed in this frame, `dt` seconds since the last frame.
    int update(bool left, bool right, bool leftDown, bool rightDown, float dt);

private:
    int heldDirection_ = 0;
    float heldFor_ = 0.0f;    // seconds the current direction has been held
    float nextRepeat_ = 0.0f; // seconds of holding at which the next repeat comes
};
