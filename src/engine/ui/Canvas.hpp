#pragma once
// The root of a UI tree. Elements below it are laid out in reference units: the canvas is
// `referenceResolution` wide (portrait 1080 x 1920 by default) and scaled to match the screen width,
// so one canvas unit is screenWidth / 1080 pixels. Canvases draw on top of every camera, in
// sortingOrder. The canvas object's own transform is ignored; its origin is the screen centre.
#include "engine/Component.hpp"
#include "engine/Math.hpp"
#include "engine/Transform.hpp"
#include "engine/render/Shape.hpp"

namespace engine {

class Canvas : public Component {
public:
    Vec2 referenceResolution{1080.0f, 1920.0f}; // canvas units
    float matchWidthOrHeight = 0.0f;            // 0: scale with the screen width, 1: with its height
    int sortingOrder = 0;

    // Pixels per canvas unit on the current screen (engine::Display).
    float scaleFactor() const;
    static float scaleFactorFor(Vec2 reference, float match, float screenWidth, float screenHeight);
    // The whole screen in canvas units, centred on the origin.
    Rect rect() const;
    // Canvas units -> screen pixels (origin bottom-left).
    Affine2 canvasToScreenMatrix() const;
    Vec2 screenToCanvasPoint(Vec2 screen) const;
    Vec2 canvasToScreenPoint(Vec2 canvas) const;
};

} // namespace engine
