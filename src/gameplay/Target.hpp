#pragma once
// The crosshair and its half width, which keeps it wholly inside the view.
namespace engine {
class Object;
}

struct Target {
    engine::Object* target = nullptr;
    float halfWidthInWP = 0.0f; // world units

    Target() = default;
    Target(engine::Object* t, float halfWidth) : target(t), halfWidthInWP(halfWidth) {}
};
