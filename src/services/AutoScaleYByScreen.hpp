#pragma once
// Squeezes a screen element vertically on screens wider than 9:16, so layouts made for phones
// keep their proportions on tablets. Runs once, when its object is created.
#include "engine/Component.hpp"

class AutoScaleYByScreen : public engine::Component {
public:
    explicit AutoScaleYByScreen(bool forceX_ = false) : forceX(forceX_) {}

    bool forceX; // also scale x; given at creation because the scaling happens then

    void awake() override;

    // The factor for a screen of the given size in pixels: 0.5625 / (width / height).
    static float factorFor(int width, int height);
};
