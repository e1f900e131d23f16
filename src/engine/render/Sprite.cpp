/*
 * Draws one procedural shape per object, skipping it when it is invisible or off screen, and
 * otherwise filling a mesh obtained from the renderer on every draw.
 */
#include "engine/render/Sprite.hpp"

#include <algorithm>

#include "engine/Object.hpp"
#include "engine/render/Renderer.hpp"

namespace engine {

Rect Sprite::worldBounds() const { return boundsAfter(transform().worldMatrix(), localBox()); }

void Sprite::draw(Renderer& renderer, const DrawSpace& space) {
    // With a gradient either end may be visible: a bottom alpha of 0 with a top of 0.5 still
    // draws.
    if (color.a <= 0 && (!gradient || gradientTop.a <= 0)) return;
    if (!renderer.onScreen(boundsAfter(space.toPixels, localBox()))) return;
    // Glows bypass the mesh and take only `color`, not the gradient.
    if (shape.kind == ShapeKind::Glow) {
        renderer.drawGlow(localBox(), space.toPixels, color);
        return;
    }
    ShapeMesh& m = renderer.mesh(space.toPixels);
    m.addShape(shape, localBox(), gradient ? Paint{color, gradientTop} : Paint::solid(color),
               Renderer::pixelScale(space.toPixels));
    renderer.drawMesh(m, space.toPixels);
}

bool Sprite::fingerprint(Fingerprint& f) const {
    f.add(static_cast<int>(shape.kind));
    f.add(static_cast<int>(shape.direction));
    f.add(static_cast<int>(shape.drawMode));
    f.add(shape.cornerRadius);
    f.add(shape.thickness);
    f.add(shape.starInner);
    f.add(size);
    f.add(pivot);
    f.add(color);
    f.add(gradient ? 1 : 0);
    if (gradient) f.add(gradientTop);
    return true;
}

} // namespace engine
