/*
 * Turns arrow key state into single lane steps: update decides each frame whether a step is due,
 * and stepFrom finds the lane centre such a step leads to.
 */
#include "gameplay/KeySteering.hpp"

float KeySteering::stepFrom(std::span<const float> laneCentres, float x, int direction) {
    // Centres closer than this count as where the crosshair already is.
    constexpr float SAME_PLACE = 1e-3f;
    bool found = false;
    float best = x;
    for (float c : laneCentres) {
        const float ahead = (c - x) * static_cast<float>(direction);
        if (ahead <= SAME_PLACE) continue;
        if (!found || (c - best) * static_cast<float>(direction) < 0.0f) best = c;
        found = true;
    }
    return best;
}

int KeySteering::update(bool left, bool right, bool leftDown, bool rightDown, float dt) {
    const int pressed = (rightDown ? 1 : 0) - (leftDown ? 1 : 0);
    if (pressed != 0) {
        heldDirection_ = pressed;
        heldFor_ = 0.0f;
        nextRepeat_ = REPEAT_DELAY;
        return pressed;
    }
    const int held = (right ? 1 : 0) - (left ? 1 : 0);
    if (held == 0 || held != heldDirection_) {
        // Holding both keys also lands here, so neither repeats until it is pressed anew.
        heldDirection_ = 0;
        return 0;
    }
    heldFor_ += dt;
    if (heldFor_ + 1e-6f < nextRepeat_) return 0;
    // Counting on from the old threshold keeps repeats due at 0.25, 0.37 and 0.49 s, without
    // drifting with the frame length.
    nextRepeat_ += REPEAT_INTERVAL;
    return held;
}
