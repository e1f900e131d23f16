#pragma once
// An axis-aligned box in its object's local space, for point tests and for reading a world box.
// The engine has no physics: nothing moves or collides by itself.
#include "engine/Component.hpp"
#include "engine/Math.hpp"
#include "engine/render/Shape.hpp"

namespace engine {

class BoxCollider2D : public Component {
public:
    Vec2 size{1.0f, 1.0f};   // local units, before the object's scale
    Vec2 offset{0.0f, 0.0f}; // centre of the box in local units

    BoxCollider2D() = default;
    BoxCollider2D(Vec2 size_, Vec2 offset_ = {}) : size(size_), offset(offset_) {}

    // The box in local units.
    Rect localBox() const { return {offset.x - size.x * 0.5f, offset.y - size.y * 0.5f, size.x, size.y}; }
    // The axis-aligned world box around the transformed local box (world position, rotation and
    // the lossy scale of the object and its ancestors).
    Rect bounds() const;
    // Whether the world point lies in the box (edges included); false while the collider is
    // disabled or its object is inactive.
    bool overlapPoint(Vec2 world) const;
};

} // namespace engine
