/*
 * Draws a shape into its rect, whole or cut down to the fill amount. Below a full fill, draw()
 * builds the full shape in one mesh and clips it into a second, so the outline and gradient keep
 * their full size instead of being squeezed.
 */
#include "engine/ui/UIImage.hpp"

#include <algorithm>

#include "engine/render/Renderer.hpp"

namespace engine {

void UIImage::setFillAmount(float f) { fill_ = std::clamp(f, 0.0f, 1.0f); }

void UIImage::draw(Renderer& renderer, const DrawSpace& space) {
    const Rect& box = space.rect;
    if (fill_ <= 0 || box.width <= 0 || box.height <= 0) return;
    if (color.a <= 0 && (!gradient || gradientTop.a <= 0)) return;
    if (shape.kind == ShapeKind::Glow && fill_ >= 1) {
        renderer.drawGlow(box, space.toPixels, color);
        return;
    }
    ShapeMesh& whole = renderer.mesh(space.toPixels, 0);
    whole.addShape(shape, box, gradient ? Paint{color, gradientTop} : Paint::solid(color),
                   Renderer::pixelScale(space.toPixels));
    if (fill_ >= 1) {
        renderer.drawMesh(whole, space.toPixels);
        return;
    }
    ShapeMesh& part = renderer.mesh(space.toPixels, 1);
    switch (fillMethod) {
    // The direction points to the side cut away. In a box at x 0, 200 wide, a fill of 0.25 keeps 0
    // to 50, or 150 to 200 with fillFromEnd.
    case FillMethod::Horizontal:
        if (fillFromEnd)
            whole.clipTo({box.x + box.width * (1 - fill_), 0}, {-1, 0}, part);
        else
            whole.clipTo({box.x + box.width * fill_, 0}, {1, 0}, part);
        break;
    case FillMethod::Vertical:
        if (fillFromEnd)
            whole.clipTo({0, box.y + box.height * (1 - fill_)}, {0, -1}, part);
        else
            whole.clipTo({0, box.y + box.height * fill_}, {0, 1}, part);
        break;
    case FillMethod::Radial:
        whole.clipRadial(box.center(), fill_, !fillFromEnd, part, renderer.mesh(space.toPixels, 2));
        break;
    }
    renderer.drawMesh(part, space.toPixels);
}

} // namespace engine
