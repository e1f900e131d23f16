#pragma once
// Cuts what the children of its object draw to the object's rect, and keeps taps outside that rect
// from reaching the controls among them. On the screen the cut is the upright box around the rect
// (a rotated mask cuts to its bounding box). A scrolling list wears one, so a row half out of view
// shows only its inside part. The object's own renderables are not cut.
#include "engine/Component.hpp"
#include "engine/Math.hpp"
#include "engine/render/Shape.hpp"

namespace engine {

class Object;

class RectMask : public Component {
public:
    // The box the children are cut to: screen pixels, origin bottom-left.
    Rect screenBox() const;
    bool containsScreenPoint(Vec2 screen) const { return screenBox().contains(screen); }

    // False when a RectMask on an ancestor of `object` cuts `screen` (pixels) away: what is not
    // drawn there must not take a tap there either.
    static bool showsAt(const Object& object, Vec2 screen);
};

} // namespace engine
