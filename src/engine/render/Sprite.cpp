#include "engine/render/Sprite.hpp"

#include <algorithm>

#include "engine/Object.hpp"
#include "engine/render/Renderer.hpp"

namespace engine {

Rect Sprite::worldBounds() const {
    const Affine2 m = transform().worldMatrix();
    const Rect b = localBox();
    const Vec2 corners[4] = {m.apply(b.min()), m.apply({b.x + b.width, b.y}), m.apply(b.max()),
                             m.apply({b.x, b.y + b.height})};
    Vec2 lo = corners[0], hi = corners[0];
    for (const Vec2& c : corners) {
        lo = {std::min(lo.x, c.x), std::min(lo.y, c.y)};
        hi = {std::max(hi.x, c.x), std::max(hi.y, c.y)};
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

void Sprite::draw(Renderer& renderer, const DrawSpace& space) {
    if (color.a <= 0 && (!gradient || gradientTop.a <= 0)) return;
    if (shape.kind == ShapeKind::Glow) {
        renderer.drawGlow(localBox(), space.toPixels, color);
        return;
    }
    ShapeMesh& m = renderer.mesh();
    m.addShape(shape, localBox(), gradient ? Paint{color, gradientTop} : Paint::solid(color),
               Renderer::pixelScale(space.toPixels));
    renderer.drawMesh(m, space.toPixels);
}

} // namespace engine
