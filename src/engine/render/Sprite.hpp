#pragma once
// A procedural shape in the world (or on a canvas, in canvas units): an arrow, a disc, a star...
// `size` is the drawn size before the object's scale; `pivot` is where the object's origin sits
// in it, so a hold tail with its pivot at the bottom grows upwards as its height changes.
#include "engine/Math.hpp"
#include "engine/render/Renderable.hpp"
#include "engine/render/Shape.hpp"
#include "engine/render/Tintable.hpp"

namespace engine {

class Sprite : public Renderable, public Tintable {
public:
    Shape shape;
    Vec2 size{1.0f, 1.0f};  // local units (world units in the world, canvas units on a canvas)
    Vec2 pivot{0.5f, 0.5f}; // normalised, in the box of `size`
    Color color;            // the bottom colour when `gradient` is set
    bool gradient = false;  // a vertical gradient from `color` (bottom) to `gradientTop`
    Color gradientTop;

    Sprite() = default;
    Sprite(ShapeKind kind, Vec2 size_, Color color_) : size(size_), color(color_) { shape.kind = kind; }

    float alpha() const override { return color.a; }
    void setAlpha(float a) override {
        color.a = a;
        gradientTop.a = a;
    }

    // The box of the shape in local units (before the object's transform).
    Rect localBox() const { return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y}; }
    // The axis-aligned world box around the transformed shape box.
    Rect worldBounds() const;

    void draw(Renderer& renderer, const DrawSpace& space) override;
    bool fingerprint(Fingerprint& f) const override;
};

} // namespace engine
