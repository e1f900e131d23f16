#include "engine/anim/BoxCollider2D.hpp"

#include <algorithm>
#include <cmath>

#include "engine/Object.hpp"

namespace engine {

Rect BoxCollider2D::bounds() const {
    const Affine2 m = transform().worldMatrix();
    const Rect b = localBox();
    const Vec2 corners[4] = {m.apply(b.min()), m.apply({b.x + b.width, b.y}), m.apply(b.max()),
                             m.apply({b.x, b.y + b.height})};
    Vec2 lo = corners[0], hi = corners[0];
    for (const Vec2& c : corners) {
        lo = {std::min(lo.x, c.x), std::min(lo.y, c.y)};
        hi = {std::max(hi.x, c.x), std::max(hi.y, c.y)};
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

bool BoxCollider2D::overlapPoint(Vec2 world) const {
    if (!isActiveAndEnabled()) return false;
    const Affine2 m = transform().worldMatrix();
    if (m.a * m.d - m.b * m.c == 0.0f) return false; // flattened to a line: nothing inside
    // Testing in local space keeps a rotated box exact, where its world bounds would not be.
    const Vec2 p = m.inverse().apply(world);
    const Rect b = localBox();
    constexpr float EPS = 1e-5f; // points computed on an edge land a rounding error either side
    return p.x >= b.x - EPS && p.x <= b.x + b.width + EPS && p.y >= b.y - EPS && p.y <= b.y + b.height + EPS;
}

} // namespace engine
