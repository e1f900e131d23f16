#pragma once
// What the drawables draw through. Each frame the back-end's renderer walks the active objects of
// a scene, hands every visible renderable a DrawSpace and takes the triangles, glows and images it
// draws. The window back-end's renderer is SdlRenderer (engine/backend/sdl); the headless one draws
// nothing. Renderers keep their buffers between frames, so a steady scene draws without allocating.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Math.hpp"
#include "engine/Transform.hpp"
#include "engine/render/ShapeMesh.hpp"

namespace engine {

class Scene;

enum class TextAlign { Left, Center, Right };

// Pixels a renderer made and keeps for later draws (rasterised text). Only the renderer that made
// an image draws it; destroying the image frees its pixels, even after that renderer is gone.
class RenderImage {
public:
    virtual ~RenderImage() = default;
    int width() const { return width_; }   // pixels
    int height() const { return height_; } // pixels

protected:
    RenderImage(int width, int height) : width_(width), height_(height) {}

private:
    int width_, height_;
};

// A text to rasterise in the UI font, white on transparent: colour is applied when drawing. With
// outlinePixels > 0 the image holds the glyphs' outline of that width instead of their fill (larger
// by the outline all round), to be drawn under the fill.
struct TextRaster {
    const std::string& text; // UTF-8; newlines break lines
    int pixelSize;
    bool bold = false;
    int wrapPixels = 0;                  // break lines at this width; 0: only at newlines
    TextAlign align = TextAlign::Center; // of wrapped lines within the image
    int outlinePixels = 0;
};

class Renderer {
public:
    Renderer();
    virtual ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Draws `scene` into a screen of `width` x `height` pixels.
    virtual void render(Scene& scene, int width, int height) = 0;

    // --- for renderables ---
    // Scratch meshes, cleared, with the soft edges this renderer draws best, for shapes that will be
    // drawn through `toPixels`: a renderable builds its triangles here and hands them to drawMesh.
    ShapeMesh& mesh(const Affine2& toPixels, int slot = 0);
    virtual void drawMesh(const ShapeMesh& mesh, const Affine2& toPixels) = 0;
    // A soft disc of `color` filling `box` (local units): full colour at the centre, its alpha
    // falling smoothly to 0 at the rim.
    virtual void drawGlow(const Rect& box, const Affine2& toPixels, Color color) = 0;
    // `image` stretched over the quad `corners` (local units, counter-clockwise from the lower
    // left), tinted by `color`. The image must come from this renderer.
    virtual void drawImage(const RenderImage& image, const Vec2 (&corners)[4], const Affine2& toPixels,
                           Color color) = 0;
    // nullptr when the text cannot be rasterised (no font, empty result).
    virtual std::unique_ptr<RenderImage> rasterizeText(const TextRaster& text) = 0;
    // A text rasterizeText will be asked for in this frame (see Renderable::prepare), which the
    // renderer may start on; nothing by default.
    virtual void prefetchText(const TextRaster&) {}
    // False when `pixelBox` (screen pixels, origin bottom-left) misses the area being drawn, so
    // its renderable can skip building triangles nobody would see.
    virtual bool onScreen(const Rect& pixelBox) const = 0;

    // --- for the UI pass (RectMask) ---
    // Until the matching popClip, draws are cut to `pixelBox` (screen pixels, origin bottom-left)
    // within the area already being drawn, and onScreen() answers for what is left of it.
    virtual void pushClip(const Rect& pixelBox) = 0;
    virtual void popClip() = 0;
    // Screen pixels per local unit under `m` (the square root of its area scale).
    static float pixelScale(const Affine2& m);

    // Every renderer gets its own generation, so what a renderable keeps from one renderer (its
    // images) is made again when it is drawn by another.
    std::uint64_t generation() const { return generation_; }

    struct Stats {
        int drawCalls = 0;
        int triangles = 0;
        int renderables = 0;     // drawn live or into a backdrop cache this frame
        int backdropCopies = 0;  // cached backdrops copied onto the screen
        int backdropRedraws = 0; // cached backdrops drawn again because something changed
    };
    // Of the last frame rendered.
    const Stats& stats() const { return stats_; }

protected:
    Stats stats_;
    SoftEdge softEdge_ = SoftEdge::Feather; // of the scratch meshes

private:
    std::uint64_t generation_;
    std::vector<ShapeMesh> meshes_;
};

} // namespace engine
