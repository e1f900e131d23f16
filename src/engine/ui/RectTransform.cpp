/*
 * Finds an element's matrix and rect by recursing up to the nearest canvas or the root, then
 * applying place() at each level on the way back down. Hit tests and point conversion invert that
 * matrix.
 */
#include "engine/ui/RectTransform.hpp"

#include "engine/Object.hpp"
#include "engine/ui/Canvas.hpp"

namespace engine {

void RectTransform::place(const RectTransform* rt, const Transform& transform, const Rect& parentRect, Affine2& local,
                          Rect& rect) {
    local = transform.localMatrix();
    if (!rt) {
        rect = parentRect;
        return;
    }
    const Vec2 ps = parentRect.size();
    // Anchors 0 to 1 in a 1080-wide parent with sizeDelta -40 give 1040; equal anchors leave
    // sizeDelta alone.
    const Vec2 size{ps.x * (rt->anchorMax.x - rt->anchorMin.x) + rt->sizeDelta.x,
                    ps.y * (rt->anchorMax.y - rt->anchorMin.y) + rt->sizeDelta.y};
    const Vec2 anchor{parentRect.x + lerp(rt->anchorMin.x, rt->anchorMax.x, rt->pivot.x) * ps.x,
                      parentRect.y + lerp(rt->anchorMin.y, rt->anchorMax.y, rt->pivot.y) * ps.y};
    // Only the translation moves, so the object's own scale and rotation turn about the pivot,
    // which is the local origin.
    local.tx += anchor.x;
    local.ty += anchor.y;
    rect = {-rt->pivot.x * size.x, -rt->pivot.y * size.y, size.x, size.y};
}

RectTransform::Placement RectTransform::placementOf(const Object& object) {
    // A canvas ends the walk, so transforms above it have no effect.
    if (const Canvas* canvas = object.get<Canvas>()) return {canvas->canvasToScreenMatrix(), canvas->rect(), true};
    const RectTransform* rt = object.get<RectTransform>();
    if (!object.parent()) {
        // With no parent rect to anchor to, sizeDelta alone is the size.
        Rect own =
            rt ? Rect{-rt->pivot.x * rt->sizeDelta.x, -rt->pivot.y * rt->sizeDelta.y, rt->sizeDelta.x, rt->sizeDelta.y}
               : Rect{};
        return {object.transform.localMatrix(), own, false};
    }
    Placement parent = placementOf(*object.parent());
    Placement out;
    Affine2 local;
    place(rt, object.transform, parent.rect, local, out.rect);
    out.toPixels = parent.toPixels * local;
    out.onCanvas = parent.onCanvas;
    return out;
}

Vec2 RectTransform::screenToLocal(Vec2 screen) const { return placementOf(object()).toPixels.inverse().apply(screen); }

bool RectTransform::containsScreenPoint(Vec2 screen) const {
    Placement p = placementOf(object());
    return p.rect.contains(p.toPixels.inverse().apply(screen));
}

} // namespace engine
