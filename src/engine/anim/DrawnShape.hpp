#pragma once
// One procedural shape placed in a frame, as skeletons and particle systems hand them to the
// renderer: the shape's box in its own frame and the affine map from that frame to the target
// space (the world for collectShapes).
#include <vector>

#include "engine/Math.hpp"
#include "engine/Transform.hpp"
#include "engine/render/Shape.hpp"

namespace engine {

class Renderer;
struct DrawSpace;

struct DrawnShape {
    Shape shape;
    Rect box;         // in the shape's own frame, usually centred on its origin
    Affine2 toTarget; // shape frame -> target space (world, or the drawing object's local space)
    Color color;      // bottom colour when `gradient` is set
    Color colorTop;   // top colour of a vertical gradient over `box`
    bool gradient = false;
    int order = 0; // draw order: lower first (skeleton slot z); stable for equal values
};

// Draws `shapes`, whose target space is the drawing object's local space, with `space`'s mapping
// from local units to pixels. Shapes are drawn in the vector's order.
void drawShapes(Renderer& renderer, const DrawSpace& space, const std::vector<DrawnShape>& shapes);

} // namespace engine
