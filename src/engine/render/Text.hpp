#pragma once
// A line (or lines) of text in the UI font (DejaVu Sans). The renderer rasterises the text to an
// image only when its string, size, weight, wrapping or outline change; colour and alpha are
// applied when drawing, so fades and colour changes cost nothing. On a canvas it is aligned in
// its RectTransform's rect; in the world around its object's origin.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/Math.hpp"
#include "engine/render/Renderable.hpp"
#include "engine/render/Renderer.hpp" // TextAlign
#include "engine/render/Tintable.hpp"

namespace engine {

enum class TextVerticalAlign { Top, Middle, Bottom };

class Text : public Renderable, public Tintable {
public:
    std::string text;
    float fontSize = 48.0f; // local units (canvas units on a canvas, world units in the world)
    Color color;
    TextAlign alignment = TextAlign::Center;
    TextVerticalAlign verticalAlignment = TextVerticalAlign::Middle;
    bool bold = false;
    bool wrap = false;         // break lines at the rect's width (newlines always break)
    float outlineWidth = 0.0f; // local units; 0: no outline
    Color outlineColor{0, 0, 0, 1};
    bool shadow = false;
    Vec2 shadowOffset{4.0f, -4.0f}; // local units
    Color shadowColor{0, 0, 0, 0.5f};

    Text();
    explicit Text(std::string s, float size = 48.0f, Color c = {});
    ~Text() override;

    float alpha() const override { return color.a; }
    void setAlpha(float a) override { color.a = a; }

    // How many times this text has been rasterised (for tests of the cache).
    int rasterCount() const { return rasterCount_; }
    // Size of the last rasterised text, local units; zero before the first draw.
    Vec2 renderedSize() const { return renderedSize_; }

    void draw(Renderer& renderer, const DrawSpace& space) override;
    // Announces the rasters draw() would make under `space`.
    void prepare(Renderer& renderer, const DrawSpace& space) override;

private:
    struct Raster;
    struct Wanted {
        int pixelSize = 0, wrapPixels = 0, outlinePixels = 0;
    };
    // What the text rasterises at under `space`; false when it draws nothing.
    bool wanted(const DrawSpace& space, Wanted& w) const;
    // Whether the images kept were made from other settings or by another renderer.
    bool stale(const Renderer& renderer, const Wanted& w) const;
    std::unique_ptr<Raster> raster_;
    int rasterCount_ = 0;
    Vec2 renderedSize_;
};

} // namespace engine
