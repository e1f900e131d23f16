#pragma once
// One finger the gameplay tracks: its id, and its phase and screen position this frame.
#include "engine/Input.hpp"
#include "engine/Math.hpp"

struct TouchCover {
    engine::TouchPhase phase = engine::TouchPhase::Canceled;
    engine::Vec3 position; // screen pixels, z = 0
    int fingerId = 0;

    explicit TouchCover(int id = 0) : fingerId(id) {}
};
