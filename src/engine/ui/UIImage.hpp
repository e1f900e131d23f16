#pragma once
// A UI shape that fills its RectTransform's rect: a panel, an overlay, a bar, an icon. With a fill
// amount below 1 only part of it is drawn, cut straight (horizontal, vertical) or as a pie slice
// from the top (radial), which is how progress bars and timers show.
#include "engine/Math.hpp"
#include "engine/render/Renderable.hpp"
#include "engine/render/Shape.hpp"
#include "engine/render/Tintable.hpp"

namespace engine {

enum class FillMethod { Horizontal, Vertical, Radial };

class UIImage : public Renderable, public Tintable, public Fillable {
public:
    Shape shape;
    Color color;
    bool gradient = false; // a vertical gradient from `color` (bottom) to `gradientTop`
    Color gradientTop;
    FillMethod fillMethod = FillMethod::Horizontal;
    bool fillFromEnd = false; // horizontal: from the right; vertical: from the top; radial: counter-clockwise

    UIImage() = default;
    explicit UIImage(Color c, ShapeKind kind = ShapeKind::Rectangle) : color(c) { shape.kind = kind; }

    float alpha() const override { return color.a; }
    void setAlpha(float a) override {
        color.a = a;
        gradientTop.a = a;
    }
    float fillAmount() const override { return fill_; }
    void setFillAmount(float f) override;

    void draw(Renderer& renderer, const DrawSpace& space) override;

private:
    float fill_ = 1.0f;
};

} // namespace engine
