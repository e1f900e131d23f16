#pragma once
// Triangles of procedural shapes in local units, with a one-pixel soft edge so hard triangle
// edges do not look jagged. The soft edge is a strip of triangles fading out (Feather), or, for
// the software renderer, half-transparent lines along the outline (Lines): it blends every
// translucent triangle through a temporary surface of its bounding box, so the hundreds of thin
// feather triangles of a dancing character cost it ten times what one line each does. Lines are
// drawn after all of a mesh's triangles, so shapes that overlap go in meshes of their own, drawn
// in order (as a slider's handle over its bar). The buffers are kept between frames.
#include <vector>

#include "engine/Math.hpp"
#include "engine/render/Shape.hpp"

namespace engine {

struct MeshVertex {
    Vec2 position; // local units
    Color color;
};

// A vertical gradient over the shape's box: `bottom` at its lower edge, `top` at its upper edge.
struct Paint {
    Color bottom;
    Color top;
    static Paint solid(Color c) { return {c, c}; }
};

enum class SoftEdge { Feather, Lines };

class ShapeMesh {
public:
    std::vector<MeshVertex> vertices;
    std::vector<int> indices;         // triangles, three per face
    std::vector<MeshVertex> lineEnds; // soft-edge line segments, two ends each (SoftEdge::Lines)
    SoftEdge softEdge = SoftEdge::Feather;
    // The screen pixels' x and y of a local point, less the offset: the rows of the local-to-pixels
    // matrix. Convex fills are cut into slabs along the screen's rows, a few pixels high where
    // their edges slant: the software renderer walks every pixel of a triangle's bounding box, and
    // a turned shape cut along its own rows would make those boxes many times its area.
    Vec2 screenX{1, 0}, screenY{0, 1};

    void clear() {
        vertices.clear();
        indices.clear();
        lineEnds.clear();
    }
    bool empty() const { return indices.empty() && lineEnds.empty(); }

    // Appends `shape` filling `box`. `pixelsPerUnit` (screen pixels per local unit) sets the number
    // of segments of curves and the width of the soft edge; 0 draws hard edges.
    void addShape(const Shape& shape, const Rect& box, const Paint& paint, float pixelsPerUnit);

    // Appends to `out` the part of this mesh (triangles and lines) where dot(p - point, normal) <= 0.
    void clipTo(Vec2 point, Vec2 normal, ShapeMesh& out) const;

    // Appends the part of this mesh inside the pie slice around `centre` that starts at the top and
    // turns clockwise (counter-clockwise when `clockwise` is false) by `fraction` of a full turn.
    void clipRadial(Vec2 centre, float fraction, bool clockwise, ShapeMesh& out, ShapeMesh& scratch) const;

    void append(const ShapeMesh& other);

private:
    void addFan(Vec2 centre, const std::vector<Vec2>& ring, const Rect& box, const Paint& paint, float feather,
                bool convex);
    // `ring` with points added along its slanting edges (see screenX); in a buffer of this mesh.
    const std::vector<Vec2>& slabbed(const std::vector<Vec2>& ring);
    void addStrip(const std::vector<Vec2>& outer, const std::vector<Vec2>& inner, const Rect& box, const Paint& paint,
                  float feather);
    // Replaces the triangles from `firstIndex` on by horizontal bands of one colour each: the
    // software renderer fills a one-colour triangle several times faster than a shaded one.
    void flattenBands(std::size_t firstIndex, const Rect& box, const Paint& paint);
    void addFeather(const std::vector<Vec2>& ring, int firstIndex, float width, float side, const Rect& box,
                    const Paint& paint);

    float bandHeight_ = 0; // local units; 0: gradients stay shaded
    std::vector<MeshVertex> slice_, sliceTmp_;
    std::vector<int> interior_;
    std::vector<Vec2> ring_, inner_, normals_, slabbed_;
    std::vector<char> valid_;
};

} // namespace engine
