/*
 * Turns touches into a clamped value and draws the bar and knob from it. On each frame update()
 * follows the touch whose id is in finger_, or adopts one that has just begun on the slider, and
 * maps it into the rect's own units. The position then goes through setNormalizedValue to
 * setValue, the one path that notifies. Dragging and drawing both take the knob's travel from
 * handleRange, so they agree on where each end lies.
 */
#include "engine/ui/Slider.hpp"

#include <algorithm>
#include <cmath>

#include "engine/Object.hpp"
#include "engine/Scene.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/ui/RectTransform.hpp"

namespace engine {

float Slider::clampValue(float v) const {
    // std::clamp needs the lower limit first, so the limits are sorted and a slider with minValue
    // above maxValue is clamped too.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    return wholeNumbers ? std::round(v) : v;
}

void Slider::setValueWithoutNotify(float v) { value_ = clampValue(v); }

void Slider::setValue(float v) {
    float next = clampValue(v);
    // The comparison comes after clamping and rounding: with wholeNumbers on, a drag from 3.2 to
    // 3.4 stays at 3 and does not notify again.
    if (next == value_) return;
    value_ = next;
    if (onValueChanged) onValueChanged(value_);
}

float Slider::normalizedValue() const {
    // An empty range gives 0 instead of dividing by zero. Reversed limits work: 2 in a range from
    // 10 to 0 gives -8 / -10 = 0.8.
    return maxValue == minValue ? 0.0f : (value_ - minValue) / (maxValue - minValue);
}

void Slider::setNormalizedValue(float t) { setValue(lerp(minValue, maxValue, std::clamp(t, 0.0f, 1.0f))); }

void Slider::handleRange(const Rect& rect, float& x0, float& x1, float& radius) const {
    radius = 0.5f * (handleSize > 0 ? handleSize : rect.height);
    // At most half the width, so x0 never passes x1. A rect at x 0, 200 wide and 40 high, with
    // handleSize 0, gives radius 20 and a run from 20 to 180.
    radius = std::min(radius, 0.5f * rect.width);
    x0 = rect.x + radius;
    x1 = rect.x + rect.width - radius;
}

void Slider::update() {
    const Input& input = scene().input();
    if (finger_ >= 0) {
        bool present = false;
        for (const Touch& t : input.touches())
            if (t.fingerId == finger_) present = true;
        // A touch that vanished without an Ended or Canceled phase would otherwise hold the slider
        // and keep new touches out.
        if (!present) finger_ = -1;
    }
    if (!interactable) {
        finger_ = -1;
        return;
    }
    for (const Touch& t : input.touches()) {
        const bool mine = t.fingerId == finger_;
        if (!mine && !(finger_ < 0 && t.phase == TouchPhase::Began)) continue;
        const RectTransform::Placement p = RectTransform::placementOf(object());
        const Vec2 local = p.toPixels.inverse().apply(t.position);
        float x0, x1, radius;
        handleRange(p.rect, x0, x1, radius);
        if (!mine) {
            // The handle may stick out above and below a thin rect; it can be grabbed there too.
            const float reach = std::max(radius, 0.5f * p.rect.height);
            const float cy = p.rect.y + 0.5f * p.rect.height;
            if (local.x < p.rect.x - radius * 0.5f || local.x > p.rect.x + p.rect.width + radius * 0.5f ||
                std::fabs(local.y - cy) > reach)
                continue;
            finger_ = t.fingerId;
        }
        if (t.phase == TouchPhase::Canceled) {
            finger_ = -1;
            continue;
        }
        // When the knob is as wide as the rect there is no travel to divide by, and the value
        // stays.
        if (x1 > x0) setNormalizedValue((local.x - x0) / (x1 - x0));
        if (t.phase == TouchPhase::Ended) finger_ = -1;
    }
}

void Slider::draw(Renderer& renderer, const DrawSpace& space) {
    const Rect& r = space.rect;
    if (r.width <= 0 || r.height <= 0 || alpha_ <= 0) return;
    float x0, x1, radius;
    handleRange(r, x0, x1, radius);
    const float cy = r.y + 0.5f * r.height;
    const float th = std::max(1e-3f, trackThickness * r.height);
    // The limits are public and can change without value_ being clamped again, so the share may
    // fall outside 0 to 1.
    const float hx = lerp(x0, x1, std::clamp(normalizedValue(), 0.0f, 1.0f));
    const float ppu = Renderer::pixelScale(space.toPixels);
    auto tint = [&](Color c) { return c.withAlpha(c.a * alpha_); };

    Shape bar;
    bar.kind = ShapeKind::RoundedRect;
    bar.cornerRadius = 0.5f * th;
    ShapeMesh& m = renderer.mesh(space.toPixels);
    m.addShape(bar, {r.x, cy - 0.5f * th, r.width, th}, Paint::solid(tint(trackColor)), ppu);
    if (hx > r.x) m.addShape(bar, {r.x, cy - 0.5f * th, hx - r.x, th}, Paint::solid(tint(fillColor)), ppu);
    renderer.drawMesh(m, space.toPixels);
    // The handle is a mesh of its own, or the bar's soft-edge lines would cross it (ShapeMesh).
    Shape knob;
    knob.kind = ShapeKind::Circle;
    ShapeMesh& handle = renderer.mesh(space.toPixels);
    handle.addShape(knob, {hx - radius, cy - radius, 2 * radius, 2 * radius}, Paint::solid(tint(handleColor)), ppu);
    renderer.drawMesh(handle, space.toPixels);
}

} // namespace engine
