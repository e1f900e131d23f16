// The triangles of procedural shapes: they cover the right area, stay in their box, never fold
// over themselves, and fills cut them where they should.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/render/ShapeMesh.hpp"

using namespace engine;

namespace {

float triangleArea(const ShapeMesh& m, std::size_t f) {
    const Vec2 a = m.vertices[static_cast<std::size_t>(m.indices[f])].position;
    const Vec2 b = m.vertices[static_cast<std::size_t>(m.indices[f + 1])].position;
    const Vec2 c = m.vertices[static_cast<std::size_t>(m.indices[f + 2])].position;
    return 0.5f * ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
}

// Sum of unsigned triangle areas: equals the shape's area only if no two triangles overlap.
float coveredArea(const ShapeMesh& m) {
    float s = 0;
    for (std::size_t f = 0; f + 2 < m.indices.size(); f += 3) s += std::fabs(triangleArea(m, f));
    return s;
}

ShapeMesh build(ShapeKind kind, Rect box, float ppu = 0, Direction dir = Direction::Up,
                DrawMode mode = DrawMode::Simple) {
    Shape s;
    s.kind = kind;
    s.direction = dir;
    s.drawMode = mode;
    s.cornerRadius = 0.5f;
    s.thickness = 0.25f;
    ShapeMesh m;
    m.addShape(s, box, Paint::solid(Color{1, 0, 0, 1}), ppu);
    return m;
}

constexpr float PI = std::numbers::pi_v<float>;

} // namespace

TEST(RenderShape, AreasOfEveryShapeWithoutSoftEdges) {
    const Rect box{-1, -2, 4, 4}; // a 4 x 4 box off the origin
    struct Case {
        ShapeKind kind;
        float expected, tolerance;
    };
    const Case cases[] = {
        {ShapeKind::Rectangle, 16.0f, 1e-3f},
        {ShapeKind::RoundedRect, 16.0f - (4.0f - PI) * 0.25f, 0.02f}, // four corners of radius 0.5
        {ShapeKind::Circle, PI * 4.0f, 0.05f},
        {ShapeKind::Ring, PI * 4.0f * (1.0f - 0.75f * 0.75f), 0.05f},
        {ShapeKind::Triangle, 8.0f, 1e-3f},
        // Head 4 wide and 2.08 high, shaft 1.6 wide and 1.92 high.
        {ShapeKind::Arrow, 0.5f * 4.0f * 2.08f + 1.6f * 1.92f, 1e-2f},
        {ShapeKind::Star, 0.0f, 0.0f}, // checked for overlap below
        {ShapeKind::Heart, 0.0f, 0.0f},
        {ShapeKind::Glow, PI * 4.0f, 0.05f}, // the triangle form, used when a fill cuts it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        ShapeMesh m = build(c.kind, box);
        ASSERT_FALSE(m.empty());
        for (const MeshVertex& v : m.vertices) {
            EXPECT_GE(v.position.x, box.x - 1e-4f);
            EXPECT_LE(v.position.x, box.x + box.width + 1e-4f);
            EXPECT_GE(v.position.y, box.y - 1e-4f);
            EXPECT_LE(v.position.y, box.y + box.height + 1e-4f);
        }
        if (c.tolerance > 0) {
            EXPECT_NEAR(coveredArea(m), c.expected, c.tolerance);
        }
    }
}

TEST(RenderShape, NonConvexShapesDoNotFoldOverThemselves) {
    // A fan from a point that cannot see the whole outline would count some area twice, or draw
    // outside the shape; the signed areas then disagree with the unsigned ones.
    const Direction dirs[] = {Direction::Up, Direction::Left, Direction::Down, Direction::Right};
    for (ShapeKind kind : {ShapeKind::Arrow, ShapeKind::Star, ShapeKind::Heart}) {
        for (Direction d : dirs) {
            SCOPED_TRACE(std::to_string(static_cast<int>(kind)) + "/" + std::to_string(static_cast<int>(d)));
            ShapeMesh m = build(kind, {0, 0, 2, 3}, 0, d);
            float signedSum = 0;
            for (std::size_t f = 0; f + 2 < m.indices.size(); f += 3) signedSum += triangleArea(m, f);
            EXPECT_NEAR(std::fabs(signedSum), coveredArea(m), 1e-3f);
            EXPECT_GT(coveredArea(m), 0.25f * 6.0f);
        }
    }
}

TEST(RenderShape, ConvexFillsAreThinSlabsAlongTheScreensRows) {
    // The software renderer walks every pixel of a triangle's bounding box, so the boxes, taken on
    // screen, must stay near the shape's own area whichever way the shape is turned. Cut along its
    // own rows, a turned limb makes boxes up to forty times its area.
    struct Case {
        ShapeKind kind;
        DrawMode mode;
        Rect box; // screen pixels: the mesh is drawn one local unit to a pixel
    };
    const Case cases[] = {
        {ShapeKind::Circle, DrawMode::Sliced, {-30, -6, 60, 12}}, // a limb
        {ShapeKind::Circle, DrawMode::Simple, {-20, -8, 40, 16}}, // a head or a hand
        {ShapeKind::Rectangle, DrawMode::Simple, {-25, -10, 50, 20}},
    };
    for (const Case& c : cases)
        for (float degrees : {0.0f, 30.0f, 45.0f, 80.0f, 135.0f}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(c.kind)) + " turned " + std::to_string(degrees));
            const float a = degrees * PI / 180.0f;
            ShapeMesh m;
            m.softEdge = SoftEdge::Lines; // as the software renderer draws it: no feather triangles
            m.screenX = {std::cos(a), -std::sin(a)};
            m.screenY = {std::sin(a), std::cos(a)};
            Shape shape;
            shape.kind = c.kind;
            shape.drawMode = c.mode;
            m.addShape(shape, c.box, Paint::solid(Color{1, 0, 0, 1}), 1.0f);
            float boxes = 0;
            for (std::size_t f = 0; f + 2 < m.indices.size(); f += 3) {
                Vec2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
                for (std::size_t k = 0; k < 3; ++k) {
                    const Vec2 p = m.vertices[static_cast<std::size_t>(m.indices[f + k])].position;
                    const Vec2 s{m.screenX.x * p.x + m.screenX.y * p.y, m.screenY.x * p.x + m.screenY.y * p.y};
                    lo = {std::min(lo.x, s.x), std::min(lo.y, s.y)};
                    hi = {std::max(hi.x, s.x), std::max(hi.y, s.y)};
                }
                boxes += (hi.x - lo.x) * (hi.y - lo.y);
            }
            EXPECT_LT(boxes, 4.0f * coveredArea(m));
        }
}

TEST(RenderShape, ArrowsPointWhereTheyAreTold) {
    // The tip of the arrow is the only vertex on the box edge it points at, in the middle of it.
    struct Case {
        Direction dir;
        Vec2 tip;
    };
    const Case cases[] = {
        {Direction::Up, {1, 2}}, {Direction::Down, {1, 0}}, {Direction::Left, {0, 1}}, {Direction::Right, {2, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.dir));
        ShapeMesh m = build(ShapeKind::Arrow, {0, 0, 2, 2}, 0, c.dir);
        int atTip = 0;
        for (const MeshVertex& v : m.vertices)
            if (std::fabs(v.position.x - c.tip.x) < 1e-4f && std::fabs(v.position.y - c.tip.y) < 1e-4f) ++atTip;
        EXPECT_EQ(atTip, 1);
    }
}

TEST(RenderShape, SlicedCircleKeepsRoundEndsAsItGrows) {
    // A hold tail: 1 wide, growing from 2 to 10 high. Stretched, a circle stays an ellipse; sliced,
    // it is a capsule whose area grows by exactly the added straight part.
    for (float h : {2.0f, 10.0f}) {
        ShapeMesh sliced = build(ShapeKind::Circle, {0, 0, 1, h}, 0, Direction::Up, DrawMode::Sliced);
        ShapeMesh simple = build(ShapeKind::Circle, {0, 0, 1, h});
        EXPECT_NEAR(coveredArea(sliced), PI * 0.25f + (h - 1.0f), 0.01f);
        EXPECT_NEAR(coveredArea(simple), PI * 0.25f * h, 0.02f * h);
    }
}

TEST(RenderShape, SoftEdgeIsOnePixelWideAndFadesOut) {
    const Rect box{0, 0, 2, 2};
    const float ppu = 50; // 1 pixel = 0.02 units
    ShapeMesh m = build(ShapeKind::Circle, box, ppu);
    float maxReach = 0;
    int transparent = 0;
    for (const MeshVertex& v : m.vertices) {
        const float r = (v.position - Vec2{1, 1}).length();
        maxReach = std::max(maxReach, r);
        if (v.color.a == 0) {
            ++transparent;
            EXPECT_NEAR(r, 1.0f + 0.02f, 0.005f);
        }
    }
    EXPECT_GT(transparent, 12);
    EXPECT_LT(maxReach, 1.03f);
}

// The line edge rings the fill half a pixel out at half its alpha, as one closed outline, and a
// cut keeps only the part of it on the kept side.
TEST(RenderShape, LineEdgeRingsTheShapeHalfAPixelOut) {
    const float ppu = 50; // 1 pixel = 0.02 units
    struct Case {
        ShapeKind kind;
        float area;               // of the fill, square units
        float reachMin, reachMax; // distance of the line from the centre, units
    };
    const Case cases[] = {
        {ShapeKind::Circle, PI, 1.01f - 0.002f, 1.01f + 0.002f},
        {ShapeKind::Rectangle, 4.0f, 1.01f - 0.002f, std::sqrt(2.0f) * 1.01f + 0.002f},
        {ShapeKind::RoundedRect, 4.0f - (4.0f - PI) * 0.25f, 1.01f - 0.002f, std::sqrt(2.0f) * 1.01f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        Shape s;
        s.kind = c.kind;
        s.cornerRadius = 0.5f;
        ShapeMesh m;
        m.softEdge = SoftEdge::Lines;
        m.addShape(s, {0, 0, 2, 2}, Paint::solid(Color{1, 0, 0, 0.8f}), ppu);
        ShapeMesh feathered = build(c.kind, {0, 0, 2, 2}, ppu);
        // The fill is the shape's alone: no fading triangles overlap it or reach past it.
        EXPECT_NEAR(coveredArea(m), c.area, 0.02f);
        EXPECT_LT(m.indices.size(), feathered.indices.size());
        ASSERT_GE(m.lineEnds.size(), 8u);
        ASSERT_EQ(m.lineEnds.size() % 2, 0u);
        for (std::size_t i = 0; i < m.lineEnds.size(); i += 2) {
            for (const MeshVertex& v : {m.lineEnds[i], m.lineEnds[i + 1]}) {
                const float r = (v.position - Vec2{1, 1}).length();
                EXPECT_GE(r, c.reachMin);
                EXPECT_LE(r, c.reachMax);
                EXPECT_FLOAT_EQ(v.color.a, 0.4f);
            }
            const Vec2 next = m.lineEnds[(i + 2) % m.lineEnds.size()].position;
            EXPECT_LT((m.lineEnds[i + 1].position - next).length(), 1e-5f) << "segment " << i / 2;
        }
        ShapeMesh left;
        m.clipTo({1, 0}, {1, 0}, left);
        EXPECT_FALSE(left.lineEnds.empty());
        for (const MeshVertex& v : left.lineEnds) EXPECT_LE(v.position.x, 1 + 1e-5f);
    }
}

TEST(RenderShape, FillsCutTheShape) {
    const Rect box{0, 0, 4, 2};
    ShapeMesh whole = build(ShapeKind::Rectangle, box);
    struct Case {
        const char* what;
        Vec2 point, normal;
        float area;
    };
    const Case cases[] = {{"left half", {2, 0}, {1, 0}, 4.0f},
                          {"right quarter", {3, 0}, {-1, 0}, 2.0f},
                          {"bottom 30 percent", {0, 0.6f}, {0, 1}, 2.4f},
                          {"nothing", {-1, 0}, {1, 0}, 0.0f},
                          {"a diagonal", {0, 0}, {1, -2}, 4.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShapeMesh part;
        whole.clipTo(c.point, c.normal, part);
        EXPECT_NEAR(coveredArea(part), c.area, 1e-3f);
    }
    // Radial: a pie slice of a disc, clockwise from the top.
    ShapeMesh disc = build(ShapeKind::Circle, {0, 0, 2, 2}, 200);
    ShapeMesh discHard = build(ShapeKind::Circle, {0, 0, 2, 2});
    const float full = coveredArea(discHard);
    for (float f : {0.1f, 0.25f, 0.5f, 0.8f}) {
        SCOPED_TRACE(f);
        ShapeMesh part, scratch;
        discHard.clipRadial({1, 1}, f, true, part, scratch);
        EXPECT_NEAR(coveredArea(part), f * full, 1e-3f);
    }
    // A quarter clockwise from the top lies right of and above the centre; counter-clockwise, left.
    ShapeMesh cw, ccw, scratch;
    disc.clipRadial({1, 1}, 0.25f, true, cw, scratch);
    disc.clipRadial({1, 1}, 0.25f, false, ccw, scratch);
    for (const MeshVertex& v : cw.vertices) {
        EXPECT_GE(v.position.x, 1 - 1e-4f);
        EXPECT_GE(v.position.y, 1 - 1e-4f);
    }
    for (const MeshVertex& v : ccw.vertices) EXPECT_LE(v.position.x, 1 + 1e-4f);
}

TEST(RenderShape, RectangleGradientsAreBandsOfOneColour) {
    ShapeMesh m;
    Shape s;
    m.addShape(s, {0, 0, 1, 10}, Paint{Color::rgb(0x000000), Color::rgb(0x4000ff)}, 100);
    // Every interior triangle has one colour; the colours climb from the bottom to the top.
    int flat = 0;
    float lastBlue = -1, lastY = -1;
    for (std::size_t f = 0; f + 2 < m.indices.size(); f += 3) {
        const MeshVertex& a = m.vertices[static_cast<std::size_t>(m.indices[f])];
        const MeshVertex& b = m.vertices[static_cast<std::size_t>(m.indices[f + 1])];
        const MeshVertex& c = m.vertices[static_cast<std::size_t>(m.indices[f + 2])];
        if (a.color.a < 1 || b.color.a < 1 || c.color.a < 1) continue; // the soft edge
        EXPECT_EQ(a.color, b.color);
        EXPECT_EQ(a.color, c.color);
        ++flat;
        const float y = (a.position.y + b.position.y + c.position.y) / 3;
        if (y > lastY) {
            EXPECT_GE(a.color.b, lastBlue);
            lastBlue = a.color.b;
            lastY = y;
        }
    }
    EXPECT_GE(flat, 2 * 200); // one band per colour level at least
    EXPECT_NEAR(lastBlue, 1.0f, 0.01f);
}
