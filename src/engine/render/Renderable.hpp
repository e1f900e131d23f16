#pragma once
// Base of every component that draws: sprites, texts, UI images, sliders. The renderer finds them
// in the scene each frame and calls draw() with the transform from local units to screen pixels.
#include <cstddef>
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

// A 64-bit FNV-1a hash of what is drawn. Cached layers compare it between frames, so two
// different pictures must (almost surely) give different values.
struct Fingerprint {
    std::uint64_t value = 14695981039346656037ull;
    void addBytes(const void* data, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i) value = (value ^ p[i]) * 1099511628211ull;
    }
    void add(float v) { addBytes(&v, sizeof v); }
    void add(int v) { addBytes(&v, sizeof v); }
    void add(std::uint64_t v) { addBytes(&v, sizeof v); }
    void add(const void* p) { add(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p))); }
    void add(Vec2 v) {
        add(v.x);
        add(v.y);
    }
    void add(const Color& c) {
        for (float f : {c.r, c.g, c.b, c.a}) add(f);
    }
    void add(const Rect& r) {
        for (float f : {r.x, r.y, r.width, r.height}) add(f);
    }
    void add(const Affine2& m) {
        for (float f : {m.a, m.b, m.c, m.d, m.tx, m.ty}) add(f);
    }
};

class Renderable : public Component {
public:
    // World renderables draw in sortingLayer order, then sortingOrder, then scene order. UI elements
    // draw in scene order (later siblings on top), as canvases lay them out.
    int sortingLayer = 0;
    int sortingOrder = 0;
    int layer = 0; // 0..31; a camera draws the layers whose bit is set in its cullingMask

    virtual void draw(Renderer& renderer, const DrawSpace& space) = 0;
    // Called with the DrawSpace draw() will get, before the frame is drawn, on the frames where the
    // renderer asks (a UI element on its first frame): what draw() will ask to be rasterised may be
    // announced here (Renderer::prefetchText), so it is made while other things draw.
    virtual void prepare(Renderer&, const DrawSpace&) {}
    // Adds everything draw() depends on besides its DrawSpace and returns true; false (the
    // default) when the picture may change on its own, so it is never drawn from a cache.
    virtual bool fingerprint(Fingerprint&) const { return false; }
};

} // namespace engine
