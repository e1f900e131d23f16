/*
 * Tests points in screen pixels against the box around each mask's transformed rect.
 */
#include "engine/ui/RectMask.hpp"

#include "engine/Object.hpp"
#include "engine/ui/RectTransform.hpp"

namespace engine {

Rect RectMask::screenBox() const {
    const RectTransform::Placement p = RectTransform::placementOf(object());
    return boundsAfter(p.toPixels, p.rect);
}

bool RectMask::showsAt(const Object& object, Vec2 screen) {
    // Starting at the parent keeps an object's own mask from cutting it; one enabled mask that
    // misses the point is enough.
    for (const Object* p = object.parent(); p; p = p->parent()) {
        const RectMask* mask = p->get<RectMask>();
        if (mask && mask->enabled && !mask->containsScreenPoint(screen)) return false;
    }
    return true;
}

} // namespace engine
