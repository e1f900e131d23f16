#pragma once
// A horizontal slider on a canvas: a track, a fill up to the handle and a round handle, drawn in
// its RectTransform's rect. A touch (or the mouse) that starts on it drags the handle; every
// change of the value, by dragging or by setValue, calls onValueChanged.
#include <functional>

#include "engine/Math.hpp"
#include "engine/render/Renderable.hpp"
#include "engine/render/Tintable.hpp"

namespace engine {

class Slider : public Renderable, public Tintable {
public:
    float minValue = 0.0f;
    float maxValue = 1.0f;
    bool wholeNumbers = false;
    bool interactable = true;
    Color trackColor = Color::rgb(0x3a3358);
    Color fillColor = Color::rgb(0x58c4f0);
    Color handleColor = Color::rgb(0xffffff);
    float trackThickness = 0.35f; // fraction of the rect's height
    float handleSize = 0.0f;      // handle diameter, canvas units; 0: the rect's height
    std::function<void(float)> onValueChanged;

    float value() const { return value_; }
    void setValue(float v);
    void setValueWithoutNotify(float v);
    float normalizedValue() const;
    void setNormalizedValue(float t);
    bool isDragging() const { return finger_ >= 0; }

    float alpha() const override { return alpha_; }
    void setAlpha(float a) override { alpha_ = a; }

    void update() override;
    void draw(Renderer& renderer, const DrawSpace& space) override;

private:
    float clampValue(float v) const;
    // The handle's centre runs between these x (own units), so it never leaves the rect.
    void handleRange(const Rect& rect, float& x0, float& x1, float& radius) const;

    float value_ = 0.0f;
    float alpha_ = 1.0f;
    int finger_ = -1;
};

} // namespace engine
