#include "engine/anim/DrawnShape.hpp"

#include "engine/render/Renderable.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/ShapeMesh.hpp"

namespace engine {

void drawShapes(Renderer& renderer, const DrawSpace& space, const std::vector<DrawnShape>& shapes) {
    for (const DrawnShape& s : shapes) {
        if (s.color.a <= 0 && (!s.gradient || s.colorTop.a <= 0)) continue;
        const Affine2 toPixels = space.toPixels * s.toTarget;
        const float ppu = Renderer::pixelScale(toPixels);
        if (!(ppu > 0)) continue;
        // Each shape has its own frame, so it gets its own mesh; the renderer batches them into
        // one draw call as long as no texture comes between.
        ShapeMesh& m = renderer.mesh(toPixels);
        m.addShape(s.shape, s.box, s.gradient ? Paint{s.color, s.colorTop} : Paint::solid(s.color), ppu);
        renderer.drawMesh(m, toPixels);
    }
}

} // namespace engine
