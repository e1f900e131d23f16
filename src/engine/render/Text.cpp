/*
 * Lays out and draws a string through images kept between frames. Both prepare() and draw() first
 * turn the current settings into whole pixels with wanted(), then ask stale() whether the kept
 * images still match. prepare() only announces the coming rasters, while draw() makes them,
 * records what they were made from and places them as quads. Position, colour and alpha are
 * applied at drawing, so changing them leaves the images in use.
 */
#include "engine/render/Text.hpp"

#include <algorithm>
#include <cmath>

#include "engine/render/Renderer.hpp"

namespace engine {

struct Text::Raster {
    // What the images were made from.
    std::string text;
    int pixelSize = 0;
    bool bold = false;
    int wrapPixels = 0;
    TextAlign align = TextAlign::Center;
    int outlinePixels = 0;
    std::uint64_t generation = 0; // of the renderer that made them

    std::unique_ptr<RenderImage> fill;
    std::unique_ptr<RenderImage> outline;
};

Text::Text() = default;
Text::Text(std::string s, float size, Color c) : text(std::move(s)), fontSize(size), color(c) {}
Text::~Text() = default;

bool Text::wanted(const DrawSpace& space, Wanted& w) const {
    if (text.empty() || space.unitPixels <= 0) return false;
    // A font size of 48 at 0.5 pixels per unit gives 24; a size that rounds to 0 draws nothing.
    w.pixelSize = static_cast<int>(std::lround(fontSize * space.unitPixels));
    if (w.pixelSize < 1) return false;
    w.wrapPixels = wrap && space.rect.width > 0 ? static_cast<int>(space.rect.width * space.unitPixels) : 0;
    // A thin outline keeps at least one pixel: 1 unit at 0.3 pixels per unit would round to 0,
    // which stands for no outline.
    w.outlinePixels =
        outlineWidth > 0 ? std::max(1, static_cast<int>(std::lround(outlineWidth * space.unitPixels))) : 0;
    return true;
}

bool Text::stale(const Renderer& renderer, const Wanted& w) const {
    const Raster* r = raster_.get();
    return !r || r->generation != renderer.generation() || r->text != text || r->pixelSize != w.pixelSize ||
           r->bold != bold || r->wrapPixels != w.wrapPixels || r->align != alignment ||
           r->outlinePixels != w.outlinePixels;
}

void Text::prepare(Renderer& renderer, const DrawSpace& space) {
    Wanted w;
    if (!wanted(space, w) || !stale(renderer, w)) return;
    // These are the same requests draw() makes. raster_ is left alone, so draw() still finds it
    // stale and fetches the images itself.
    renderer.prefetchText({text, w.pixelSize, bold, w.wrapPixels, alignment, 0});
    if (w.outlinePixels > 0) renderer.prefetchText({text, w.pixelSize, bold, w.wrapPixels, alignment, w.outlinePixels});
}

void Text::draw(Renderer& renderer, const DrawSpace& space) {
    Wanted want;
    if (!wanted(space, want)) return;
    const int px = want.pixelSize, wrapPx = want.wrapPixels, outlinePx = want.outlinePixels;

    const bool remake = stale(renderer, want);
    if (!raster_) raster_ = std::make_unique<Raster>();
    Raster& r = *raster_;
    if (remake) {
        r.fill.reset();
        r.outline.reset();
        // The settings are recorded even if rasterizeText() returns null, so a failed raster is
        // not tried again until one of them changes.
        r.text = text;
        r.pixelSize = px;
        r.bold = bold;
        r.wrapPixels = wrapPx;
        r.align = alignment;
        r.outlinePixels = outlinePx;
        r.generation = renderer.generation();
        r.fill = renderer.rasterizeText({text, px, bold, wrapPx, alignment, 0});
        if (outlinePx > 0) r.outline = renderer.rasterizeText({text, px, bold, wrapPx, alignment, outlinePx});
        ++rasterCount_;
    }
    if (!r.fill) return;

    const float unit = space.unitPixels;
    const float w = static_cast<float>(r.fill->width()) / unit, h = static_cast<float>(r.fill->height()) / unit;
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
    // The shift is found in pixels and divided by the scale: at pixel 10.25 with a scale of 2, x
    // moves by -0.125 to land on 10.
    if (m.b == 0 && m.c == 0 && m.a > 0 && m.d > 0) {
        Vec2 p = m.apply({x, y});
        x += (std::round(p.x) - p.x) / m.a;
        y += (std::round(p.y) - p.y) / m.d;
    }
    // Quads are centred on the fill's box: an outlined raster is larger by the outline all round.
    auto quad = [&](const RenderImage& image, Vec2 offset, Color c) {
        const float qw = static_cast<float>(image.width()) / unit, qh = static_cast<float>(image.height()) / unit;
        // An outline image 106 wide around a fill 100 wide starts 3 further left.
        const float x0 = x + offset.x - 0.5f * (qw - w), y0 = y + offset.y - 0.5f * (qh - h);
        const Vec2 corners[4] = {{x0, y0}, {x0 + qw, y0}, {x0 + qw, y0 + qh}, {x0, y0 + qh}};
        renderer.drawImage(image, corners, m, c);
    };
    // Drawn first so that the outline and fill cover it. Its alpha is multiplied by the text's, so
    // 0.5 under a half-faded text gives 0.25.
    if (shadow && shadowColor.a > 0) {
        const Color sc = shadowColor.withAlpha(shadowColor.a * color.a);
        quad(r.outline ? *r.outline : *r.fill, shadowOffset, sc);
    }
    if (r.outline && outlineColor.a > 0) quad(*r.outline, {}, outlineColor.withAlpha(outlineColor.a * color.a));
    quad(*r.fill, {}, color);
}

} // namespace engine
