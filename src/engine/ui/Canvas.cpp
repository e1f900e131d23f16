/*
 * Derives one uniform scale from the current display size, and from it both the canvas rect and
 * the canvas-to-pixel matrix. The display is read on each call, so results follow a resize.
 */
#include "engine/ui/Canvas.hpp"

#include <cmath>

#include "engine/Display.hpp"

namespace engine {

float Canvas::scaleFactorFor(Vec2 reference, float match, float screenWidth, float screenHeight) {
    // Written as negated comparisons so that NaN also falls back to a scale of 1.
    if (!(reference.x > 0) || !(reference.y > 0)) return 1.0f;
    const float byWidth = screenWidth / reference.x, byHeight = screenHeight / reference.y;
    if (match <= 0) return byWidth;
    if (match >= 1) return byHeight;
    // Between the two the blend is logarithmic, so halfway between x2 and x0.5 is x1.
    return std::exp2(lerp(std::log2(byWidth), std::log2(byHeight), match));
}

float Canvas::scaleFactor() const {
    const DisplayInfo& d = Display::current();
    return scaleFactorFor(referenceResolution, matchWidthOrHeight, static_cast<float>(d.width),
                          static_cast<float>(d.height));
}

Rect Canvas::rect() const {
    const DisplayInfo& d = Display::current();
    const float s = scaleFactor();
    const float w = static_cast<float>(d.width) / s, h = static_cast<float>(d.height) / s;
    // With the defaults, a 1080 x 2400 screen gives s = 1 and {-540, -1200, 1080, 2400}: the
    // height follows the screen, not the reference.
    return {-0.5f * w, -0.5f * h, w, h};
}

Affine2 Canvas::canvasToScreenMatrix() const {
    const DisplayInfo& d = Display::current();
    const float s = scaleFactor();
    return {s, 0, 0, s, 0.5f * static_cast<float>(d.width), 0.5f * static_cast<float>(d.height)};
}

Vec2 Canvas::screenToCanvasPoint(Vec2 screen) const { return canvasToScreenMatrix().inverse().apply(screen); }

Vec2 Canvas::canvasToScreenPoint(Vec2 canvas) const { return canvasToScreenMatrix().apply(canvas); }

} // namespace engine
