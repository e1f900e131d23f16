#pragma once
// The draw pass of the window back-end. Each frame it walks the active objects, draws the world
// renderables through every enabled camera in depth order, then the canvases on top, batching
// triangles for SDL_RenderGeometry on the software renderer (identical frames on every video
// driver). Buffers are kept between frames, so a steady scene draws without allocating. A subtree
// marked with a BackdropCache (and the still renderables right after it) is drawn once into a
// texture and copied while it stays the same; the children of a UI object with a RectMask are cut
// to its rect with SDL's clip rect.
// Text is rasterised with SDL2_ttf in the UI font (TAMBERLIT_FONT). On the renderer's first frame,
// when every text is new, the UI's texts are rasterised on a worker thread while the world draws.
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/render/Renderer.hpp"

struct SDL_FPoint;
struct SDL_Rect;
struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct _TTF_Font;

namespace engine {

class BackdropCache;
class Camera;
class Canvas;
class Object;
class Renderable;
class SdlImage;
struct Fingerprint;

class SdlRenderer : public Renderer {
public:
    explicit SdlRenderer(SDL_Renderer* sdl);
    ~SdlRenderer() override;

    // Draws into the SDL renderer's current viewport.
    void render(Scene& scene, int width, int height) override;

    void drawMesh(const ShapeMesh& mesh, const Affine2& toPixels) override;
    // Drawn from a texture made once per colour (and, on the software renderer, per size).
    void drawGlow(const Rect& box, const Affine2& toPixels, Color color) override;
    void drawImage(const RenderImage& image, const Vec2 (&corners)[4], const Affine2& toPixels, Color color) override;
    std::unique_ptr<RenderImage> rasterizeText(const TextRaster& text) override;
    void prefetchText(const TextRaster& text) override;
    bool onScreen(const Rect& pixelBox) const override;
    void pushClip(const Rect& pixelBox) override;
    void popClip() override;

private:
    struct WorldItem {
        Renderable* renderable;
        int sortingLayer, sortingOrder, sequence;
        int backdrop; // index in backdrops_ of the BackdropCache above it, or -1
    };
    struct CanvasItem {
        Canvas* canvas;
        int sequence;
    };
    struct CameraItem {
        Camera* camera;
        int sequence;
    };
    struct Vertex {
        float x, y;
        std::uint8_t r, g, b, a;
        float u, v;
    };
    struct Fonts;

    // A renderable drawn after a backdrop, and for how many frames it has drawn the same.
    struct Follower {
        const Renderable* renderable = nullptr;
        std::uint64_t key = 0; // its fingerprint
        Affine2 place;         // local units -> pixels, since it began to keep still
        int stillFrames = 0;
    };
    // A backdrop drawn from its cache texture (and drawn into it first when it changed).
    struct BackdropEntry {
        const BackdropCache* owner;
        const Camera* camera;
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;   // of the texture: the screen when it was made
        std::uint64_t key = 0;       // fingerprint of what the texture holds
        std::vector<Affine2> places; // local units -> pixels of each renderable in it, in order
        bool valid = false;
        bool used = false;               // this frame; unused entries are freed after the frame
        std::vector<Follower> followers; // the renderables after it in the last frame, in order
    };

    void collect(Object& object, int& sequence, int backdrop);
    // Adds what `item` draws to `fp` and sets `place` to where (local units -> pixels); false
    // when it cannot tell (see Renderable).
    static bool describe(const WorldItem& item, const Affine2& worldToScreen, Fingerprint& fp, Affine2& place);
    // Whether a picture drawn at `a` still stands for one at `b`.
    static bool samePlace(const Affine2& a, const Affine2& b);
    // When the first world renderables `camera` draws are one cached backdrop, copies it in place
    // of the clear and returns the index in world_ after them; else 0 and draws nothing.
    std::size_t drawBackdrop(const Camera& camera, const SDL_Rect& clip, const Affine2& worldToScreen, float unit);
    void drawWorld(const WorldItem& item, const Affine2& worldToScreen, float unit);
    // With `preparing`, hands each renderable its DrawSpace through prepare() instead of drawing.
    void drawUi(Object& object, const Affine2& parentToPixels, const Rect& parentRect, float unitPixels,
                bool isCanvasRoot, bool preparing = false);
    // The text's pixels from SDL_ttf (white, with alpha), or nullptr. Only one thread at a time.
    SDL_Surface* textSurface(const TextRaster& text);
    // Waits for the worker rasterising the prefetched texts, if it runs.
    void joinTextWorker();
    // Waits for that worker, then frees the prefetched texts nothing took.
    void dropPrefetched();
    // Draws `texture` stretched over the quad `corners` (local units, counter-clockwise from the
    // lower left), tinted by `color`.
    void drawTexture(SDL_Texture* texture, const Vec2 (&corners)[4], const Affine2& toPixels, Color color);
    // On the software renderer, `image`'s copy in `color` when the colour was kept from an
    // earlier frame (SDL then copies it instead of tinting every pixel), else nullptr: draw the
    // image tinted.
    SDL_Texture* tintedTexture(const SdlImage& image, Color color);
    // A copy of the lockable ARGB texture `source` with the colour `argb` (0xAARRGGBB) multiplied
    // in, or nullptr.
    SDL_Texture* tint(SDL_Texture* source, int width, int height, std::uint32_t argb);
    // A soft disc of `tint` (alpha too) filling a texture of `width` x `height` pixels.
    SDL_Texture* glowTexture(Color tint, int width, int height);
    // The UI font (TAMBERLIT_FONT, or its bold face) at `pixelSize`, with an outline of
    // `outlinePixels`; opened once and kept. nullptr when the font cannot be opened.
    _TTF_Font* font(int pixelSize, bool bold, int outlinePixels);
    // Soft-edge lines (SoftEdge::Lines), blended over what is drawn.
    void drawLines(const std::vector<MeshVertex>& ends, const Affine2& toPixels);
    void flush();
    void setTexture(SDL_Texture* texture);
    // Hands clip_ to SDL (whose clip rect counts from the top-left of the viewport).
    void applyClip();

    SDL_Renderer* sdl_;
    bool software_ = false; // SDL's own rasteriser draws
    // Held by every image this renderer made: an image whose renderer is gone leaves its texture
    // to SDL, which frees it with the SDL renderer.
    std::shared_ptr<void> alive_;
    int width_ = 0, height_ = 0; // pixels of the screen being drawn
    std::vector<CameraItem> cameras_;
    std::vector<WorldItem> world_;
    std::vector<CanvasItem> canvases_;
    std::vector<const BackdropCache*> backdrops_;
    std::vector<BackdropEntry> backdropCache_;
    std::vector<Affine2> places_;  // scratch of drawBackdrop
    std::uint32_t backdropFormat_; // an SDL_PixelFormatEnum: of the window, else ARGB8888
    Rect clip_;                    // the area being drawn, screen pixels, origin bottom-left
    std::vector<Rect> clipStack_;  // the areas to go back to, one per pushClip
    std::vector<Vertex> vertices_;
    std::vector<int> indices_;
    SDL_Texture* texture_ = nullptr;
    bool blend_ = true;                  // untextured triangles of the pending batch are blended
    std::vector<int> remap_;             // mesh vertex -> batch vertex, for the mesh being added
    std::vector<SDL_FPoint> linePoints_; // pixels, SDL orientation
    struct GlowEntry {
        std::uint32_t key; // the baked colour, 0xAARRGGBB
        SDL_Texture* texture;
        std::uint64_t lastUse;
        int width, height; // pixels
    };
    std::vector<GlowEntry> glows_;
    std::vector<float> glowColumns_; // scratch of glowTexture
    std::uint64_t glowClock_ = 0;
    std::unique_ptr<Fonts> fonts_;
    // A text announced by prefetchText, and its pixels once the worker made them.
    struct Prefetched {
        std::string text;
        int pixelSize, wrapPixels, outlinePixels;
        bool bold;
        TextAlign align;
        SDL_Surface* surface = nullptr;
        bool taken = false; // by rasterizeText
    };
    std::vector<Prefetched> prefetched_;
    bool prefetching_ = false; // the prepare pass is on: prefetchText keeps what it is told
    bool firstFrame_ = true;
    std::uint64_t frame_ = 0; // frames rendered, this one counted
    // The only user of SDL_ttf while it runs; every other use of fonts_ waits for it first.
    std::thread textWorker_;
};

} // namespace engine
