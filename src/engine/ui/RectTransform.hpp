#pragma once
// The size and anchoring of a UI element inside its parent's rect. The object's Transform still
// places it: its local position is the offset of the pivot from the anchor point (so tweens of
// position, scale and rotation work on UI as on anything else). An object under a canvas without
// a RectTransform takes its parent's rect unchanged, so plain grouping objects are transparent.
#include "engine/Component.hpp"
#include "engine/Math.hpp"
#include "engine/Transform.hpp"
#include "engine/render/Shape.hpp"

namespace engine {

class Object;

class RectTransform : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f}; // normalised, in the parent's rect
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};         // normalised, in the own rect
    Vec2 sizeDelta{100.0f, 100.0f}; // parent units; with stretched anchors, added to the anchored span

    RectTransform() = default;
    explicit RectTransform(Vec2 size) : sizeDelta(size) {}

    void setSize(Vec2 size) { sizeDelta = size; }
    void setAnchor(Vec2 anchor) { anchorMin = anchorMax = anchor; }
    // Fills the parent's rect, less `inset` on every side.
    void stretch(float inset = 0.0f) {
        anchorMin = {0, 0};
        anchorMax = {1, 1};
        sizeDelta = {-2.0f * inset, -2.0f * inset};
    }

    // The local matrix (own units -> parent units) and own rect of an element placed by `rt`
    // (nullptr: a plain object) in `parentRect`.
    static void place(const RectTransform* rt, const Transform& transform, const Rect& parentRect, Affine2& local,
                      Rect& rect);

    struct Placement {
        Affine2 toPixels; // own units -> screen pixels
        Rect rect;        // own rect, own units
        bool onCanvas = false;
    };
    // Where `object` is on the screen now, walking up to its canvas.
    static Placement placementOf(const Object& object);

    Rect rect() const { return placementOf(object()).rect; }
    // The screen point (pixels, origin bottom-left) in own units.
    Vec2 screenToLocal(Vec2 screen) const;
    bool containsScreenPoint(Vec2 screen) const;
};

} // namespace engine
