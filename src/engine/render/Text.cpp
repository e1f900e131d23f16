#include "engine/render/Text.hpp"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cmath>

#include "engine/render/Renderer.hpp"

namespace engine {

struct Text::Raster {
    // What the textures were made from.
    std::string text;
    int pixelSize = 0;
    bool bold = false;
    int wrapPixels = 0;
    int align = 0;
    int outlinePixels = 0;
    std::uint64_t generation = 0;

    SDL_Texture* fill = nullptr;
    SDL_Texture* outline = nullptr;
    int width = 0, height = 0;               // pixels of `fill`
    int outlineWidth = 0, outlineHeight = 0; // pixels of `outline`

    void release() {
        // A texture of a renderer that is gone was freed with it.
        if (Renderer::isAlive(generation)) {
            if (fill) SDL_DestroyTexture(fill);
            if (outline) SDL_DestroyTexture(outline);
        }
        fill = outline = nullptr;
        width = height = outlineWidth = outlineHeight = 0;
    }
    ~Raster() { release(); }
};

namespace {

SDL_Texture* rasterise(Renderer& r, TTF_Font* font, const std::string& text, int wrapPixels, int align, int* w,
                       int* h) {
    if (!font) return nullptr;
    TTF_SetFontWrappedAlign(font, align);
    SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), SDL_Color{255, 255, 255, 255},
                                                    static_cast<Uint32>(wrapPixels));
    if (!s) return nullptr;
    SDL_Texture* t = SDL_CreateTextureFromSurface(r.sdl(), s);
    if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    if (w) *w = s->w;
    if (h) *h = s->h;
    SDL_FreeSurface(s);
    return t;
}

} // namespace

Text::Text() = default;
Text::Text(std::string s, float size, Color c) : text(std::move(s)), fontSize(size), color(c) {}
Text::~Text() = default;

void Text::draw(Renderer& renderer, const DrawSpace& space) {
    if (text.empty() || space.unitPixels <= 0) return;
    const int px = static_cast<int>(std::lround(fontSize * space.unitPixels));
    if (px < 1) return;
    const int wrapPx = wrap && space.rect.width > 0 ? static_cast<int>(space.rect.width * space.unitPixels) : 0;
    const int align = alignment == TextAlign::Left    ? TTF_WRAPPED_ALIGN_LEFT
                      : alignment == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                      : TTF_WRAPPED_ALIGN_CENTER;
    const int outlinePx =
        outlineWidth > 0 ? std::max(1, static_cast<int>(std::lround(outlineWidth * space.unitPixels))) : 0;

    if (!raster_) raster_ = std::make_unique<Raster>();
    Raster& r = *raster_;
    if (r.generation != renderer.generation() || r.text != text || r.pixelSize != px || r.bold != bold ||
        r.wrapPixels != wrapPx || r.align != align || r.outlinePixels != outlinePx) {
        r.release();
        r.text = text;
        r.pixelSize = px;
        r.bold = bold;
        r.wrapPixels = wrapPx;
        r.align = align;
        r.outlinePixels = outlinePx;
        r.generation = renderer.generation();
        r.fill = rasterise(renderer, renderer.font(px, bold), text, wrapPx, align, &r.width, &r.height);
        if (outlinePx > 0)
            r.outline = rasterise(renderer, renderer.font(px, bold, outlinePx), text, wrapPx, align, &r.outlineWidth,
                                  &r.outlineHeight);
        ++rasterCount_;
    }
    if (!r.fill) return;

    const float unit = space.unitPixels;
    const float w = static_cast<float>(r.width) / unit, h = static_cast<float>(r.height) / unit;
    renderedSize_ = {w, h};
    const Rect& box = space.rect;
    float x = alignment == TextAlign::Left    ? box.x
              : alignment == TextAlign::Right ? box.x + box.width - w
                                              : box.x + 0.5f * (box.width - w);
    float y = verticalAlignment == TextVerticalAlign::Top      ? box.y + box.height - h
              : verticalAlignment == TextVerticalAlign::Bottom ? box.y
                                                               : box.y + 0.5f * (box.height - h);
    // Unrotated, unscaled text lands on whole pixels, where the glyphs were rasterised.
    const Affine2& m = space.toPixels;
    if (m.b == 0 && m.c == 0 && m.a > 0 && m.d > 0) {
        Vec2 p = m.apply({x, y});
        x += (std::round(p.x) - p.x) / m.a;
        y += (std::round(p.y) - p.y) / m.d;
    }
    // Quads are centred on the fill's box: an outlined raster is larger by the outline all round.
    auto quad = [&](SDL_Texture* tex, int texW, int texH, Vec2 offset, Color c) {
        const float qw = static_cast<float>(texW) / unit, qh = static_cast<float>(texH) / unit;
        const float x0 = x + offset.x - 0.5f * (qw - w), y0 = y + offset.y - 0.5f * (qh - h);
        const Vec2 corners[4] = {{x0, y0}, {x0 + qw, y0}, {x0 + qw, y0 + qh}, {x0, y0 + qh}};
        renderer.drawTexture(tex, corners, m, c);
    };
    if (shadow && shadowColor.a > 0) {
        const Color sc = shadowColor.withAlpha(shadowColor.a * color.a);
        if (r.outline)
            quad(r.outline, r.outlineWidth, r.outlineHeight, shadowOffset, sc);
        else
            quad(r.fill, r.width, r.height, shadowOffset, sc);
    }
    if (r.outline && outlineColor.a > 0)
        quad(r.outline, r.outlineWidth, r.outlineHeight, {}, outlineColor.withAlpha(outlineColor.a * color.a));
    quad(r.fill, r.width, r.height, {}, color);
}

} // namespace engine
