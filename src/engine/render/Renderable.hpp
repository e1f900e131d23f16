#pragma once
// Base of every component that draws: sprites, texts, UI images, sliders. The renderer finds them
// in the scene each frame and calls draw() with the transform from local units to screen pixels.
#include <cstdint>

#include "engine/Component.hpp"
#include "engine/Transform.hpp"
#include "engine/render/Shape.hpp"

namespace engine {

class Renderer;

struct DrawSpace {
    Affine2 toPixels;     // local units -> screen pixels, origin bottom-left
    float unitPixels = 1; // pixels per unit of the space (camera world unit or canvas unit),
                          // without the object's own scale: texts rasterise at this size
    Rect rect;            // the element's rect in local units (UI, or a RectTransform); else empty
    bool ui = false;      // drawn by a canvas rather than a camera
};

class Renderable : public Component {
public:
    // World renderables draw in sortingLayer order, then sortingOrder, then scene order. UI elements
    // draw in scene order (later siblings on top), as canvases lay them out.
    int sortingLayer = 0;
    int sortingOrder = 0;
    int layer = 0; // 0..31; a camera draws the layers whose bit is set in its cullingMask

    virtual void draw(Renderer& renderer, const DrawSpace& space) = 0;
};

} // namespace engine
