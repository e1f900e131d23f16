#pragma once
// The headless back-end's renderer. Headless runs have no screen and nobody looks at their frames,
// and the scene updates the same whether or not it is drawn, so every stub here is empty: nothing
// is walked, drawn or rasterised, and a headless frame pays nothing for drawing.
#include "engine/render/Renderer.hpp"

namespace engine {

class NullRenderer : public Renderer {
public:
    void render(Scene&, int, int) override {}
    void drawMesh(const ShapeMesh&, const Affine2&) override {}
    void drawGlow(const Rect&, const Affine2&, Color) override {}
    void drawImage(const RenderImage&, const Vec2 (&)[4], const Affine2&, Color) override {}
    std::unique_ptr<RenderImage> rasterizeText(const TextRaster&) override { return nullptr; }
    bool onScreen(const Rect&) const override { return false; }
    void pushClip(const Rect&) override {}
    void popClip() override {}
};

} // namespace engine
