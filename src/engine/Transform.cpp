/*
 * Converts between an object's local placement and world values by walking up its parents. Nothing
 * is cached, so world queries cost time in proportion to depth and see an ancestor's change at
 * once. The xy plane goes through matrices, while z is only summed, untouched by scale.
 */
#include "engine/Transform.hpp"

#include <cmath>
#include <numbers>

#include "engine/Object.hpp"

namespace engine {

Affine2 Affine2::inverse() const {
    float det = a * d - b * c;
    // A zero scale on either axis gives zero here; the identity is returned instead of dividing,
    // so setPosition() then stores world xy unchanged as local.
    if (det == 0) return {};
    float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

Transform* Transform::parent() const {
    Object* p = object_.parent();
    return p ? &p->transform : nullptr;
}

Affine2 Transform::localMatrix() const {
    const float r = localRotation * std::numbers::pi_v<float> / 180.0f;
    // Most objects are not turned; the cosine and sine of a zero angle are exact (the sign kept).
    const float cs = r == 0.0f ? 1.0f : std::cos(r), sn = r == 0.0f ? r : std::sin(r);
    return {cs * localScale.x, sn * localScale.x, -sn * localScale.y,
            cs * localScale.y, localPosition.x,   localPosition.y};
}

Affine2 Transform::worldMatrix() const {
    Affine2 m = localMatrix();
    // Ancestors multiply from the left, so a point takes the innermost placement first and the
    // root's last.
    for (Transform* p = parent(); p; p = p->parent()) m = p->localMatrix() * m;
    return m;
}

// Summed from the root down, as the world position of each ancestor in turn would.
float Transform::worldZ() const {
    Transform* p = parent();
    return p ? p->worldZ() + localPosition.z : localPosition.z;
}

Vec3 Transform::position() const {
    Transform* p = parent();
    if (!p) return localPosition;
    Vec2 w = p->worldMatrix().apply(localPosition.xy());
    return {w.x, w.y, p->worldZ() + localPosition.z};
}

void Transform::setPosition(Vec3 world) {
    Transform* p = parent();
    if (!p) {
        localPosition = world;
        return;
    }
    Vec2 l = p->worldMatrix().inverse().apply(world.xy());
    localPosition = {l.x, l.y, world.z - p->worldZ()};
}

float Transform::rotation() const {
    float r = localRotation;
    for (Transform* p = parent(); p; p = p->parent()) r += p->localRotation;
    return r;
}

void Transform::setRotation(float worldDegrees) {
    Transform* p = parent();
    localRotation = worldDegrees - (p ? p->rotation() : 0.0f);
}

// Multiplies axis by axis and ignores rotation: scale (1, 2) turned 90 degrees under a parent of
// (3, 1) still gives (3, 2).
Vec3 Transform::lossyScale() const {
    Vec3 s = localScale;
    for (Transform* p = parent(); p; p = p->parent())
        s = {s.x * p->localScale.x, s.y * p->localScale.y, s.z * p->localScale.z};
    return s;
}

} // namespace engine
