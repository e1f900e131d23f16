#include "engine/anim/BoxCollider2D.hpp"

#include <algorithm>
#include <cmath>

#include "engine/Object.hpp"

namespace engine {

Rect BoxCollider2D::bounds() const { return boundsAfter(transform().worldMatrix(), localBox()); }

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
