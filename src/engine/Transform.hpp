#pragma once
// Local placement of an object relative to its parent. The engine is 2D with a z for depth:
// rotation is about z in degrees, world placement is the 2D affine product of the ancestors.
#include "engine/Math.hpp"

namespace engine {

class Object;

// 2D affine matrix: [a c tx; b d ty].
struct Affine2 {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Affine2 operator*(const Affine2& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    Affine2 inverse() const;
};

class Transform {
public:
    explicit Transform(Object& owner) : object_(owner) {}

    Vec3 localPosition{0, 0, 0};
    float localRotation = 0; // degrees about z
    Vec3 localScale{1, 1, 1};

    Object& object() const { return object_; }
    Transform* parent() const;

    Affine2 localMatrix() const;
    Affine2 worldMatrix() const;

    Vec3 position() const; // world
    void setPosition(Vec3 world);
    float rotation() const; // world, degrees
    void setRotation(float worldDegrees);
    Vec3 lossyScale() const; // world scale (product of ancestors' scales)

    void setLocalX(float x) { localPosition.x = x; }
    void setLocalY(float y) { localPosition.y = y; }

    Vec2 transformPoint(Vec2 local) const { return worldMatrix().apply(local); }
    Vec2 inverseTransformPoint(Vec2 world) const { return worldMatrix().inverse().apply(world); }

private:
    float worldZ() const;

    Object& object_;
};

} // namespace engine
