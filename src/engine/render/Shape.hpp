#pragma once
// The procedural shapes that sprites and UI images draw. All art is made of these, so there are
// no image files to ship.
#include "engine/Math.hpp"
#include "engine/Transform.hpp"

namespace engine {

enum class ShapeKind {
    Rectangle,
    RoundedRect, // corners of radius `cornerRadius`, always circular
    Circle,      // the ellipse inscribed in the box (a disc in a square box)
    Ring,        // a circle outline, `thickness` wide
    Triangle,    // isosceles, its tip towards `direction`
    Arrow,       // a head and a shaft, pointing towards `direction`
    Heart,
    Star, // five points, inner radius `starInner` of the outer one
    Glow, // a soft disc, full colour at the centre fading out to its rim
};

// Where arrows and triangles point. The order is the order of the play field's lanes.
enum class Direction { Left = 0, Down = 1, Up = 2, Right = 3 };

// How a shape fits a box whose proportions change. Simple stretches the whole shape; Sliced keeps
// the rounded ends round (a circle becomes a capsule, a ring a stadium outline), as hold tails need.
enum class DrawMode { Simple, Sliced };

struct Shape {
    ShapeKind kind = ShapeKind::Rectangle;
    Direction direction = Direction::Up;
    DrawMode drawMode = DrawMode::Simple;
    float cornerRadius = 0.15f; // RoundedRect: local units (world or canvas), clamped to half the smaller side
    float thickness = 0.2f;     // Ring: fraction of the radius, 0..1
    float starInner = 0.45f;    // Star: inner radius / outer radius
};

// An axis-aligned rectangle given by its lower-left corner and size.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    constexpr Vec2 min() const { return {x, y}; }
    constexpr Vec2 max() const { return {x + width, y + height}; }
    constexpr Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    constexpr Vec2 size() const { return {width, height}; }
    constexpr bool contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    constexpr bool operator==(const Rect&) const = default;
};

// The axis-aligned box around `local` after the affine map `m` (rotation makes it larger).
inline Rect boundsAfter(const Affine2& m, const Rect& local) {
    const Vec2 corners[4] = {m.apply(local.min()), m.apply({local.x + local.width, local.y}), m.apply(local.max()),
                             m.apply({local.x, local.y + local.height})};
    Vec2 lo = corners[0], hi = corners[0];
    for (const Vec2& c : corners) {
        lo = {c.x < lo.x ? c.x : lo.x, c.y < lo.y ? c.y : lo.y};
        hi = {c.x > hi.x ? c.x : hi.x, c.y > hi.y ? c.y : hi.y};
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

} // namespace engine
