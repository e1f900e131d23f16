/*
 * Turns a Shape and its box into coloured triangles with a soft rim, and cuts finished meshes by a
 * line or a pie slice. addShape builds outlines in ring_ and inner_, and addFan or addStrip turns
 * them into vertices and fill indices; only the glow's outer bands are written directly. Both then
 * call flattenBands and, last, addFeather: flattenBands rewrites every index from firstIndex to
 * the end, so rim triangles added earlier would be cut up with the fill. The outline and slice
 * buffers are members reused by each call, so a helper must be done with one before another fills
 * it.
 */
#include "engine/render/ShapeMesh.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace engine {

namespace {

constexpr float PI = std::numbers::pi_v<float>;
constexpr float FEATHER_PIXELS = 1.0f;

float dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }

// Vertical gradient: the bottom colour at box.y, the top colour at the upper edge. The clamp gives
// points outside the box, such as a glow's or outline's rounding overshoot, the nearest end
// colour, and a box without height takes the bottom colour.
Color paintAt(const Paint& paint, const Rect& box, float y) {
    float t = box.height > 0 ? std::clamp((y - box.y) / box.height, 0.0f, 1.0f) : 0.0f;
    return {lerp(paint.bottom.r, paint.top.r, t), lerp(paint.bottom.g, paint.top.g, t),
            lerp(paint.bottom.b, paint.top.b, t), lerp(paint.bottom.a, paint.top.a, t)};
}

// Segments of a full circle of `radiusPixels` so the chord never strays more than half a pixel
// (the soft edge hides the rest); every segment costs the software renderer a few triangles.
int circleSegments(float radiusPixels) {
    // Written as a negated comparison so that a NaN radius also takes this branch instead of
    // reaching acos.
    if (!(radiusPixels > 1.0f)) return 12;
    // The step is the angle whose cosine is 1 - 0.5 / radius. A radius of 50 pixels gives
    // acos(0.99), about 0.1415, hence 45 segments; the cap of 128 takes over at a radius of about
    // 415 pixels.
    float step = std::acos(std::max(-1.0f, 1.0f - 0.5f / radiusPixels));
    int n = static_cast<int>(std::ceil(2.0f * PI / std::max(step, 1e-3f)));
    return std::clamp(n, 12, 128);
}

// Turns a shape drawn pointing up by quarter turns, so the tip (0, 0.5) becomes (-0.5, 0) for
// Left. These are pure rotations without mirroring, so a counter-clockwise outline stays
// counter-clockwise, as addFeather needs.
Vec2 rotateDir(Vec2 p, Direction d) {
    switch (d) {
    case Direction::Up:
        return p;
    case Direction::Left:
        return {-p.y, p.x};
    case Direction::Down:
        return {-p.x, -p.y};
    case Direction::Right:
        return {p.y, -p.x};
    }
    return p;
}

// Unit shapes are drawn in [-0.5, 0.5]^2 and mapped onto the box.
Vec2 toBox(const Rect& box, Vec2 u) { return {box.x + (u.x + 0.5f) * box.width, box.y + (u.y + 0.5f) * box.height}; }

// Counter-clockwise from the rightmost point, without repeating the first point at the end. Two
// ellipses made with the same n match point by point, which is how addStrip pairs them.
void ellipse(std::vector<Vec2>& out, Vec2 c, float rx, float ry, int n) {
    for (int i = 0; i < n; ++i) {
        float a = 2.0f * PI * static_cast<float>(i) / static_cast<float>(n);
        out.push_back({c.x + rx * std::cos(a), c.y + ry * std::sin(a)});
    }
}

// Counter-clockwise from the lower-left corner; every corner gets `perCorner` + 1 points.
void roundedRect(std::vector<Vec2>& out, const Rect& b, float r, int perCorner) {
    // A larger radius would make neighbouring arcs overlap. At exactly half the smaller side, two
    // arcs meet and leave repeated points in the outline, which addFeather copes with.
    r = std::clamp(r, 0.0f, 0.5f * std::min(b.width, b.height));
    const Vec2 centres[4] = {{b.x + r, b.y + r},
                             {b.x + b.width - r, b.y + r},
                             {b.x + b.width - r, b.y + b.height - r},
                             {b.x + r, b.y + b.height - r}};
    for (int c = 0; c < 4; ++c) {
        // Corner 0 sweeps from PI to 1.5 PI, from its left side round to its bottom, and each next
        // corner starts a quarter turn later, so the arcs join into one closed outline.
        float a0 = PI + static_cast<float>(c) * 0.5f * PI;
        for (int i = 0; i <= perCorner; ++i) {
            float a = a0 + 0.5f * PI * static_cast<float>(i) / static_cast<float>(perCorner);
            out.push_back({centres[c].x + r * std::cos(a), centres[c].y + r * std::sin(a)});
        }
    }
}

// Shoelace sum: positive for a counter-clockwise outline, negative for a clockwise one.
float signedArea(const std::vector<Vec2>& p) {
    float s = 0;
    for (std::size_t i = 0, n = p.size(); i < n; ++i) {
        const Vec2& a = p[i];
        const Vec2& b = p[(i + 1) % n];
        s += a.x * b.y - b.x * a.y;
    }
    return 0.5f * s;
}

MeshVertex mix(const MeshVertex& a, const MeshVertex& b, float t) {
    return {{lerp(a.position.x, b.position.x, t), lerp(a.position.y, b.position.y, t)},
            {lerp(a.color.r, b.color.r, t), lerp(a.color.g, b.color.g, t), lerp(a.color.b, b.color.b, t),
             lerp(a.color.a, b.color.a, t)}};
}

} // namespace

// The other mesh's indices count from its own first vertex, so they are shifted by the number of
// vertices held before the insertion. Line ends are whole vertices and need no shift.
void ShapeMesh::append(const ShapeMesh& other) {
    int base = static_cast<int>(vertices.size());
    vertices.insert(vertices.end(), other.vertices.begin(), other.vertices.end());
    for (int i : other.indices) indices.push_back(base + i);
    lineEnds.insert(lineEnds.end(), other.lineEnds.begin(), other.lineEnds.end());
}

// Replaces the fill triangles from firstIndex on with pieces cut along horizontal lines, each
// piece in one flat colour. Does nothing when bandHeight_ is 0 or the box is no higher than one
// band.
void ShapeMesh::flattenBands(std::size_t firstIndex, const Rect& box, const Paint& paint) {
    if (bandHeight_ <= 0 || box.height <= bandHeight_) return;
    // addShape derived bandHeight_ by dividing the height by a whole number of bands; rounding
    // recovers that number despite floating-point error.
    const int bands = std::min(512, static_cast<int>(std::lround(box.height / bandHeight_)));
    const float bh = box.height / static_cast<float>(bands);
    interior_.assign(indices.begin() + static_cast<std::ptrdiff_t>(firstIndex), indices.end());
    // Only the indices go. The old vertices stay, because addFeather still joins its rim to the
    // outline's vertices by their position in the array.
    indices.resize(firstIndex);
    // Keeps the part of `poly` on one side of the line y = `y` (above when `above`).
    auto clipY = [](const std::vector<MeshVertex>& in, std::vector<MeshVertex>& out, float y, bool above) {
        out.clear();
        for (std::size_t i = 0, n = in.size(); i < n; ++i) {
            const MeshVertex& a = in[i];
            const MeshVertex& b = in[(i + 1) % n];
            const float da = above ? a.position.y - y : y - a.position.y;
            const float db = above ? b.position.y - y : y - b.position.y;
            if (da >= 0) out.push_back(a);
            // The edge crosses the line only when its ends lie on different sides, so da - db
            // cannot be 0 here. With da = 1 and db = -3 the new vertex sits a quarter of the way
            // from a to b.
            if ((da >= 0) != (db >= 0)) out.push_back(mix(a, b, da / (da - db)));
        }
    };
    for (std::size_t f = 0; f + 2 < interior_.size(); f += 3) {
        // Copies: the vertex array grows below.
        const MeshVertex v[3] = {vertices[static_cast<std::size_t>(interior_[f])],
                                 vertices[static_cast<std::size_t>(interior_[f + 1])],
                                 vertices[static_cast<std::size_t>(interior_[f + 2])]};
        const float lo = std::min({v[0].position.y, v[1].position.y, v[2].position.y});
        const float hi = std::max({v[0].position.y, v[1].position.y, v[2].position.y});
        // A vertex on the box's top edge would fall into band number `bands`, one past the last;
        // the clamp puts it in the last band.
        const int b0 = std::clamp(static_cast<int>(std::floor((lo - box.y) / bh)), 0, bands - 1);
        const int b1 = std::clamp(static_cast<int>(std::floor((hi - box.y) / bh)), 0, bands - 1);
        for (int b = b0; b <= b1; ++b) {
            slice_.assign({v[0], v[1], v[2]});
            const float y0 = box.y + bh * static_cast<float>(b), y1 = y0 + bh;
            // The lowest band is not cut from below, nor the highest from above, so rounding in y0
            // and y1 cannot shave off the edge of the fill.
            if (b > 0) {
                clipY(slice_, sliceTmp_, y0, true);
                slice_.swap(sliceTmp_);
            }
            if (b < bands - 1) {
                clipY(slice_, sliceTmp_, y1, false);
                slice_.swap(sliceTmp_);
            }
            if (slice_.size() < 3) continue;
            // The colour at the band's middle: with two bands over a height of 10 they are sampled
            // at 2.5 and 7.5, a quarter and three quarters up the gradient.
            const Color flat = paintAt(paint, box, 0.5f * (y0 + y1));
            const int base = static_cast<int>(vertices.size());
            for (const MeshVertex& p : slice_) vertices.push_back({p.position, flat});
            // Fanning from the first point is enough because a triangle cut by horizontal lines
            // stays convex.
            for (int k = 1; k + 1 < static_cast<int>(slice_.size()); ++k)
                indices.insert(indices.end(), {base, base + k, base + k + 1});
        }
    }
}

// Adds a soft rim `width` wide along `ring`, outwards for side 1 and into a hole for side -1. The
// ring must be counter-clockwise, and its points must already be consecutive vertices starting at
// firstIndex, since the rim triangles reuse them as their opaque edge. With SoftEdge::Lines it
// writes line segments to lineEnds and adds no triangles.
void ShapeMesh::addFeather(const std::vector<Vec2>& ring, int firstIndex, float width, float side, const Rect& box,
                           const Paint& paint) {
    const std::size_t n = ring.size();
    if (n < 3 || width <= 0) return;
    // Outward normals of the edges of a counter-clockwise ring; a zero-length edge borrows its
    // neighbour's, so repeated points (a capsule's flat sides of length 0) stay well defined.
    normals_.assign(n, Vec2{});
    valid_.assign(n, 0);
    auto& valid = valid_;
    bool any = false;
    for (std::size_t i = 0; i < n; ++i) {
        Vec2 e = ring[(i + 1) % n] - ring[i];
        float len = e.length();
        if (len > 1e-7f) {
            // The edge turned a quarter clockwise: a bottom edge running (1, 0) gets the normal
            // (0, -1), which points out of a counter-clockwise ring.
            normals_[i] = Vec2{e.y / len, -e.x / len} * side;
            valid[i] = 1;
            any = true;
        }
    }
    if (!any) return;
    // One pass carries a normal forward through a run of zero-length edges. A run that wraps past
    // the end of the ring has its first entries reached before their source is valid, so they need
    // the second pass.
    for (std::size_t pass = 0; pass < 2; ++pass)
        for (std::size_t i = 0; i < n; ++i)
            if (!valid[i] && valid[(i + n - 1) % n]) {
                normals_[i] = normals_[(i + n - 1) % n];
                valid[i] = 1;
            }
    const int base = static_cast<int>(vertices.size());
    slice_.clear();
    for (std::size_t i = 0; i < n; ++i) {
        Vec2 n0 = normals_[(i + n - 1) % n], n1 = normals_[i];
        Vec2 m = n0 + n1;
        float len = m.length();
        // Two opposite normals cancel out and leave no direction to normalise, so the vertex then
        // follows its own edge's normal.
        m = len > 1e-6f ? m * (1.0f / len) : n1;
        float cosHalf = m.x * n1.x + m.y * n1.y;
        // Moving the vertex by 1 / cosHalf keeps the rim `width` thick along both edges: at a
        // right angle cosHalf is about 0.707 and the factor 1.414. The factor is capped at 2 so
        // that sharp tips do not grow long spikes.
        float miter = std::min(2.0f, 1.0f / std::max(cosHalf, 0.5f));
        const Color c = paintAt(paint, box, ring[i].y);
        if (softEdge == SoftEdge::Lines) {
            // Half a pixel out, so the line's pixels are the first ones outside the fill, at half
            // its alpha: what the feather gives them at their centres.
            slice_.push_back({ring[i] + m * (0.5f * width * miter), c.withAlpha(0.5f * c.a)});
            continue;
        }
        vertices.push_back({ring[i] + m * (width * miter), c.withAlpha(0.0f)});
    }
    if (softEdge == SoftEdge::Lines) {
        for (std::size_t i = 0; i < n; ++i) {
            const MeshVertex& a = slice_[i];
            const MeshVertex& b = slice_[(i + 1) % n];
            if ((b.position - a.position).length() <= 1e-7f) continue; // a capsule's flat side of length 0
            lineEnds.push_back(a);
            lineEnds.push_back(b);
        }
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        int a = firstIndex + static_cast<int>(i), b = firstIndex + static_cast<int>((i + 1) % n);
        int fa = base + static_cast<int>(i), fb = base + static_cast<int>((i + 1) % n);
        // Two triangles per edge, between the fill's vertices a, b and the transparent ones fa,
        // fb; alpha fades to 0 across them.
        indices.insert(indices.end(), {a, b, fb, a, fb, fa});
    }
}

// Fills an outline and adds its rim. With `convex` false, spokes run from `centre`, so each
// outline point must be visible from there; with true, the outline must be convex and the fill is
// a zig-zag that does not use the centre.
void ShapeMesh::addFan(Vec2 centre, const std::vector<Vec2>& outline, const Rect& box, const Paint& paint,
                       float feather, bool convex) {
    const std::vector<Vec2>& ring = convex ? slabbed(outline) : outline;
    const int n = static_cast<int>(ring.size());
    if (n < 3) return;
    const int base = static_cast<int>(vertices.size());
    const std::size_t firstIndex = indices.size();
    // Pushed for convex shapes too, though their triangles skip it: the ring then starts at base +
    // 1 in both cases, as the addFeather call expects.
    vertices.push_back({centre, paintAt(paint, box, centre.y)});
    for (const Vec2& p : ring) vertices.push_back({p, paintAt(paint, box, p.y)});
    if (!convex) {
        for (int i = 0; i < n; ++i) indices.insert(indices.end(), {base, base + 1 + i, base + 1 + (i + 1) % n});
    } else {
        // Zig-zag from the vertex on the highest screen row down both sides, so every triangle is
        // a thin slab along the screen's rows: the software renderer walks a triangle's whole
        // bounding box, and a fan's long spokes would make those boxes many times the shape's area.
        const auto row = [&](int i) { return dot(screenY, ring[static_cast<std::size_t>(i)]); };
        int top = 0;
        for (int i = 1; i < n; ++i)
            if (row(i) > row(top)) top = i;
        // l walks along the ring and r against it until they are neighbours. For an upright
        // rectangle (corners 0 to 3 from the lower left), top is 2, l is 3 and r is 1; the
        // triangles are 2-3-1 and then 3-0-1.
        int l = (top + 1) % n, r = (top - 1 + n) % n;
        indices.insert(indices.end(), {base + 1 + top, base + 1 + l, base + 1 + r});
        while ((l + 1) % n != r) {
            int nl = (l + 1) % n, nr = (r - 1 + n) % n;
            // The side whose next vertex is higher on the screen moves first, so l and r descend
            // together and the triangles stay thin.
            if (row(nl) >= row(nr)) {
                indices.insert(indices.end(), {base + 1 + l, base + 1 + nl, base + 1 + r});
                l = nl;
            } else {
                indices.insert(indices.end(), {base + 1 + l, base + 1 + nr, base + 1 + r});
                r = nr;
            }
        }
    }
    flattenBands(firstIndex, box, paint);
    addFeather(ring, base + 1, feather, 1.0f, box, paint);
}

// Returns a reference to slabbed_, which the next call overwrites; the outline passed in must
// therefore be another vector.
const std::vector<Vec2>& ShapeMesh::slabbed(const std::vector<Vec2>& ring) {
    // A slab between two vertices of a slanting edge has a bounding box as wide as the edge
    // drifts across it: edges that slant over more than a few pixels get points between, so the
    // zig-zag's slabs stay that high. Upright and level edges are kept whole.
    constexpr float SLAB_PIXELS = 8.0f;
    const std::size_t n = ring.size();
    slabbed_.clear();
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2 a = ring[i], e = ring[(i + 1) % n] - a;
        // The smaller of the edge's extents along the two screen axes, in pixels. An edge spanning
        // 40 by 20 drifts 20, giving ceil(2.5) = 3 pieces and two added points; a level or upright
        // edge drifts 0 and adds none.
        const float drift = std::min(std::fabs(dot(screenX, e)), std::fabs(dot(screenY, e)));
        const int pieces = std::min(64, static_cast<int>(std::ceil(drift / SLAB_PIXELS)));
        slabbed_.push_back(a);
        for (int k = 1; k < pieces; ++k)
            slabbed_.push_back(a + e * (static_cast<float>(k) / static_cast<float>(pieces)));
    }
    return slabbed_;
}

// Fills the space between two outlines by joining point i of one to point i of the other, so both
// need the same number of points in the same order; otherwise nothing is drawn.
void ShapeMesh::addStrip(const std::vector<Vec2>& outer, const std::vector<Vec2>& inner, const Rect& box,
                         const Paint& paint, float feather) {
    const int n = static_cast<int>(outer.size());
    if (n < 3 || inner.size() != outer.size()) return;
    const int outerBase = static_cast<int>(vertices.size());
    const std::size_t firstIndex = indices.size();
    for (const Vec2& p : outer) vertices.push_back({p, paintAt(paint, box, p.y)});
    const int innerBase = static_cast<int>(vertices.size());
    for (const Vec2& p : inner) vertices.push_back({p, paintAt(paint, box, p.y)});
    for (int i = 0; i < n; ++i) {
        int j = (i + 1) % n;
        indices.insert(indices.end(),
                       {outerBase + i, outerBase + j, innerBase + j, outerBase + i, innerBase + j, innerBase + i});
    }
    flattenBands(firstIndex, box, paint);
    addFeather(outer, outerBase, feather, 1.0f, box, paint);
    addFeather(inner, innerBase, feather, -1.0f, box, paint);
}

// Appends the shape to whatever the mesh already holds. A box without a positive width and height,
// NaN included, adds nothing.
void ShapeMesh::addShape(const Shape& shape, const Rect& box, const Paint& paint, float pixelsPerUnit) {
    if (!(box.width > 0) || !(box.height > 0)) return;
    // One screen pixel expressed in local units. With no usable scale there is no rim, and ppu
    // falls back to 100 merely to choose how many segments curves get.
    const float feather = pixelsPerUnit > 0 ? FEATHER_PIXELS / pixelsPerUnit : 0.0f;
    const float ppu = pixelsPerUnit > 0 ? pixelsPerUnit : 100.0f;
    // Gradients of rectangles are drawn in bands one colour level apart (and at least 3 pixels
    // high). Other shapes stay shaded: the software renderer snaps vertices to whole pixels, so
    // cutting a slanted edge into bands would make it ragged.
    bandHeight_ = 0;
    if (shape.kind == ShapeKind::Rectangle && !(paint.top == paint.bottom) && pixelsPerUnit > 0) {
        const float levels =
            255.0f * std::max({std::fabs(paint.top.r - paint.bottom.r), std::fabs(paint.top.g - paint.bottom.g),
                               std::fabs(paint.top.b - paint.bottom.b), std::fabs(paint.top.a - paint.bottom.a)});
        const float heightPixels = box.height * pixelsPerUnit;
        // A change of about 51 levels over 90 pixels is limited to 90 / 3 = 30 bands. The inner
        // max keeps the upper limit at 1 or more for boxes under 3 pixels high, because std::clamp
        // requires its limits in order.
        const float bands = std::clamp(std::ceil(levels), 1.0f, std::max(1.0f, std::floor(heightPixels / 3.0f)));
        bandHeight_ = box.height / bands;
    }
    const Vec2 c = box.center();
    const float halfMin = 0.5f * std::min(box.width, box.height);
    ring_.clear();
    inner_.clear();

    // Takes points for a shape pointing up, counter-clockwise in the unit square. They are turned
    // before being stretched onto the box, so the shape fills the box in each direction.
    auto unitPolygon = [&](std::initializer_list<Vec2> pts, Vec2 fanCentre, bool convex) {
        for (Vec2 p : pts) ring_.push_back(toBox(box, rotateDir(p, shape.direction)));
        addFan(toBox(box, rotateDir(fanCentre, shape.direction)), ring_, box, paint, feather, convex);
    };

    switch (shape.kind) {
    case ShapeKind::Rectangle:
        ring_ = {box.min(), {box.x + box.width, box.y}, box.max(), {box.x, box.y + box.height}};
        addFan(c, ring_, box, paint, feather, true);
        break;
    case ShapeKind::RoundedRect: {
        float r = std::clamp(shape.cornerRadius, 0.0f, halfMin);
        int perCorner = std::max(2, circleSegments(r * ppu) / 4);
        roundedRect(ring_, box, r, perCorner);
        addFan(c, ring_, box, paint, feather, true);
        break;
    }
    case ShapeKind::Circle:
        if (shape.drawMode == DrawMode::Sliced) {
            // A radius of half the smaller side rounds the short ends completely: a 60 by 20 box
            // gets radius 10 and straight sides 40 long.
            roundedRect(ring_, box, halfMin, std::max(3, circleSegments(halfMin * ppu) / 4));
        } else {
            ellipse(ring_, c, 0.5f * box.width, 0.5f * box.height,
                    circleSegments(0.5f * std::max(box.width, box.height) * ppu));
        }
        addFan(c, ring_, box, paint, feather, true);
        break;
    case ShapeKind::Ring: {
        float t = std::clamp(shape.thickness, 0.01f, 1.0f);
        if (shape.drawMode == DrawMode::Sliced) {
            int perCorner = std::max(3, circleSegments(halfMin * ppu) / 4);
            roundedRect(ring_, box, halfMin, perCorner);
            float inset = t * halfMin;
            Rect in{box.x + inset, box.y + inset, box.width - 2 * inset, box.height - 2 * inset};
            // At thickness 1 the inset equals half the smaller side and no hole is left, so the
            // outline is filled whole.
            if (in.width <= 0 || in.height <= 0) {
                addFan(c, ring_, box, paint, feather, true);
                break;
            }
            // Shrinking the radius by the inset keeps the inner arcs concentric with the outer
            // ones, and the same perCorner gives addStrip equal point counts.
            roundedRect(inner_, in, halfMin - inset, perCorner);
        } else {
            int n = circleSegments(0.5f * std::max(box.width, box.height) * ppu);
            ellipse(ring_, c, 0.5f * box.width, 0.5f * box.height, n);
            if (t >= 1.0f) {
                addFan(c, ring_, box, paint, feather, true);
                break;
            }
            ellipse(inner_, c, 0.5f * box.width * (1 - t), 0.5f * box.height * (1 - t), n);
        }
        addStrip(ring_, inner_, box, paint, feather);
        break;
    }
    case ShapeKind::Glow: {
        // Renderables draw glows from a smooth texture; as triangles (clipped fills) it is a disc
        // in bands of falling alpha.
        static constexpr float RADII[4] = {1.0f, 0.72f, 0.45f, 0.2f};
        static constexpr float ALPHA[4] = {0.0f, 0.27f, 0.64f, 0.92f};
        int n = circleSegments(0.5f * std::max(box.width, box.height) * ppu);
        for (int band = 0; band < 3; ++band) {
            ring_.clear();
            inner_.clear();
            ellipse(ring_, c, 0.5f * box.width * RADII[band], 0.5f * box.height * RADII[band], n);
            ellipse(inner_, c, 0.5f * box.width * RADII[band + 1], 0.5f * box.height * RADII[band + 1], n);
            const int outerBase = static_cast<int>(vertices.size());
            for (const Vec2& p : ring_) vertices.push_back({p, paintAt(paint, box, p.y)});
            for (const Vec2& p : inner_) vertices.push_back({p, paintAt(paint, box, p.y)});
            for (int i = 0; i < n; ++i) {
                // Each inner ring takes the alpha the next band's outer ring will have: the circle
                // at 0.72 of the radius gets 0.27 from both bands, so no step shows. The outermost
                // ring is at 0, which makes a feather unnecessary.
                vertices[static_cast<std::size_t>(outerBase + i)].color.a *= ALPHA[band];
                vertices[static_cast<std::size_t>(outerBase + n + i)].color.a *= ALPHA[band + 1];
                int j = (i + 1) % n;
                indices.insert(indices.end(), {outerBase + i, outerBase + j, outerBase + n + j, outerBase + i,
                                               outerBase + n + j, outerBase + n + i});
            }
        }
        ring_.clear();
        ellipse(ring_, c, 0.5f * box.width * RADII[3], 0.5f * box.height * RADII[3], n);
        const int base = static_cast<int>(vertices.size());
        addFan(c, ring_, box, paint, 0.0f, true);
        // Scales everything addFan just added, so the middle disc has the alpha of the innermost
        // ring around it. The feather is 0 in that call, so no rim lies over the bands.
        for (std::size_t i = static_cast<std::size_t>(base); i < vertices.size(); ++i) vertices[i].color.a *= ALPHA[3];
        break;
    }
    case ShapeKind::Triangle:
        unitPolygon({{0.0f, 0.5f}, {-0.5f, -0.5f}, {0.5f, -0.5f}}, {0.0f, -0.15f}, true);
        break;
    case ShapeKind::Arrow:
        // Fanned from a point just above the head's base, from where every corner is in sight.
        unitPolygon({{0.0f, 0.5f},
                     {-0.5f, -0.02f},
                     {-0.2f, -0.02f},
                     {-0.2f, -0.5f},
                     {0.2f, -0.5f},
                     {0.2f, -0.02f},
                     {0.5f, -0.02f}},
                    {0.0f, 0.0f}, false);
        break;
    case ShapeKind::Heart: {
        int n = circleSegments(0.5f * std::max(box.width, box.height) * ppu);
        // The classic parametric heart, x in [-16, 16], y in [-17, about 12].
        float yMin = 1e9f, yMax = -1e9f;
        for (int i = 0; i < n; ++i) {
            float t = 2.0f * PI * static_cast<float>(i) / static_cast<float>(n);
            float s = std::sin(t);
            float x = 16.0f * s * s * s;
            float y = 13.0f * std::cos(t) - 5.0f * std::cos(2 * t) - 2.0f * std::cos(3 * t) - std::cos(4 * t);
            ring_.push_back({x, y});
            yMin = std::min(yMin, y);
            yMax = std::max(yMax, y);
        }
        float h = yMax - yMin, mid = 0.5f * (yMax + yMin);
        // Dividing x by 32 and y by the sampled height, centred on mid, fits the curve to the unit
        // square before toBox stretches it.
        for (Vec2& p : ring_) p = toBox(box, {p.x / 32.0f, (p.y - mid) / h});
        // The curve starts at the notch and goes down the right side first, which is clockwise;
        // reversing it makes addFeather's normals point outwards.
        if (signedArea(ring_) < 0) std::reverse(ring_.begin(), ring_.end());
        addFan(toBox(box, {0.0f, (-1.0f - mid) / h}), ring_, box, paint, feather, false);
        break;
    }
    case ShapeKind::Star: {
        float inner = std::clamp(shape.starInner, 0.05f, 1.0f);
        // The points reach 0.5 up but only cos(36 deg)/2 down; shift so the star sits centred.
        float shift = 0.5f * (0.5f - 0.5f * std::cos(PI / 5.0f));
        // Even steps are tips, odd ones the notches between them, counter-clockwise from the top.
        // With the shift of about 0.048 the star reaches from -0.452 to 0.452.
        for (int i = 0; i < 10; ++i) {
            float a = 0.5f * PI + static_cast<float>(i) * PI / 5.0f;
            float r = (i % 2 == 0) ? 0.5f : 0.5f * inner;
            ring_.push_back(toBox(box, {r * std::cos(a), r * std::sin(a) - shift}));
        }
        addFan(toBox(box, {0.0f, -shift}), ring_, box, paint, feather, false);
        break;
    }
    }
}

// Appends to `out` the part of the mesh on the side `normal` points away from, points on the line
// included. The normal need not have unit length, since only signs and ratios of the distances are
// used. `out` must be a different mesh, because the loop reads this one's indices while `out`
// grows.
void ShapeMesh::clipTo(Vec2 point, Vec2 normal, ShapeMesh& out) const {
    std::array<MeshVertex, 3> tri;
    std::array<MeshVertex, 4> poly;
    for (std::size_t f = 0; f + 2 < indices.size(); f += 3) {
        for (int k = 0; k < 3; ++k)
            tri[static_cast<std::size_t>(k)] =
                vertices[static_cast<std::size_t>(indices[f + static_cast<std::size_t>(k)])];
        float d[3];
        int inside = 0;
        for (int k = 0; k < 3; ++k) {
            Vec2 p = tri[static_cast<std::size_t>(k)].position - point;
            d[k] = p.x * normal.x + p.y * normal.y;
            if (d[k] <= 0) ++inside;
        }
        if (inside == 0) continue;
        int base = static_cast<int>(out.vertices.size());
        if (inside == 3) {
            for (auto& v : tri) out.vertices.push_back(v);
            out.indices.insert(out.indices.end(), {base, base + 1, base + 2});
            continue;
        }
        // One clipping line cuts a triangle into at most a quadrilateral.
        std::size_t m = 0;
        for (int k = 0; k < 3; ++k) {
            int j = (k + 1) % 3;
            const MeshVertex& a = tri[static_cast<std::size_t>(k)];
            const MeshVertex& b = tri[static_cast<std::size_t>(j)];
            if (d[k] <= 0) poly[m++] = a;
            // One end is inside and the other outside, so the divisor is never 0. One corner
            // inside yields 3 points, two yield 4, and the new points take blended colours.
            if ((d[k] <= 0) != (d[j] <= 0)) poly[m++] = mix(a, b, d[k] / (d[k] - d[j]));
        }
        for (std::size_t k = 0; k < m; ++k) out.vertices.push_back(poly[k]);
        for (std::size_t k = 1; k + 1 < m; ++k)
            out.indices.insert(out.indices.end(), {base, base + static_cast<int>(k), base + static_cast<int>(k) + 1});
    }
    for (std::size_t i = 0; i + 1 < lineEnds.size(); i += 2) {
        const MeshVertex& a = lineEnds[i];
        const MeshVertex& b = lineEnds[i + 1];
        const float da = (a.position.x - point.x) * normal.x + (a.position.y - point.y) * normal.y;
        const float db = (b.position.x - point.x) * normal.x + (b.position.y - point.y) * normal.y;
        // With this case gone, at least one end is kept, so an outside end can be replaced by the
        // point where the segment crosses the line.
        if (da > 0 && db > 0) continue;
        out.lineEnds.push_back(da <= 0 ? a : mix(a, b, da / (da - db)));
        out.lineEnds.push_back(db <= 0 ? b : mix(a, b, da / (da - db)));
    }
}

// Appends to `out` the pie slice that starts straight up from `centre` and covers `fraction` of a
// full turn. `scratch` is cleared for each quarter, so it must be neither this mesh nor `out`.
void ShapeMesh::clipRadial(Vec2 centre, float fraction, bool clockwise, ShapeMesh& out, ShapeMesh& scratch) const {
    fraction = std::clamp(fraction, 0.0f, 1.0f);
    if (fraction <= 0) return;
    if (fraction >= 1) {
        out.append(*this);
        return;
    }
    // A slice of at most a quarter turn is the meeting of two half-planes through the centre.
    const float total = fraction * 2.0f * PI;
    const float side = clockwise ? 1.0f : -1.0f;
    // A fraction of 0.375 is 135 degrees, cut as 0 to 90 and then 90 to 135. The small margin
    // stops rounding from adding an empty slice after the last quarter.
    for (float a0 = 0; a0 < total - 1e-6f; a0 += 0.5f * PI) {
        float a1 = std::min(total, a0 + 0.5f * PI);
        Vec2 d0{side * std::sin(a0), std::cos(a0)};
        Vec2 d1{side * std::sin(a1), std::cos(a1)};
        // Keep the side of ray d0 that the sweep turns into, and the side of ray d1 it came from.
        Vec2 n0 = Vec2{-d0.y, d0.x} * side;
        // For the first clockwise quarter n0 is (-1, 0) and n1 is (0, -1); clipTo keeps the side
        // opposite each, which leaves the upper right quadrant.
        Vec2 n1 = Vec2{d1.y, -d1.x} * side;
        scratch.clear();
        clipTo(centre, n0, scratch);
        scratch.clipTo(centre, n1, out);
    }
}

} // namespace engine
