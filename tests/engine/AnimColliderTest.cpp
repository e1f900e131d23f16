// BoxCollider2D: world bounds through the object's hierarchy, and point tests.
#include <gtest/gtest.h>

#include "engine/Scene.hpp"
#include "engine/anim/BoxCollider2D.hpp"

using namespace engine;

namespace {

void expectRect(const Rect& r, float x, float y, float w, float h) {
    EXPECT_NEAR(r.x, x, 1e-5f);
    EXPECT_NEAR(r.y, y, 1e-5f);
    EXPECT_NEAR(r.width, w, 1e-5f);
    EXPECT_NEAR(r.height, h, 1e-5f);
}

// A collider on a child of a moved and scaled layer, as tiles sit in the tile layer.
struct ScaledLayer : ::testing::Test {
    Scene scene;
    Object& layer = scene.createObject("Layer");
    Object& tile = layer.createChild("Tile");
    BoxCollider2D& box = tile.add<BoxCollider2D>(Vec2{1, 2}, Vec2{0, 0.5f});

    void SetUp() override {
        layer.transform.localPosition = {1, 1, 0};
        layer.transform.localScale = {2, 3, 1};
        tile.transform.localPosition = {0.5f, 0, 0};
    }
};

} // namespace

TEST_F(ScaledLayer, BoundsFollowPositionOffsetAndLossyScale) {
    // Centre (0.5, 0) in the layer is (2, 1) in the world; the box spans x -0.5..0.5 and
    // y -0.5..1.5 locally, scaled by (2, 3).
    expectRect(box.bounds(), 1.0f, -0.5f, 2.0f, 6.0f);
    tile.transform.localScale = {0.5f, 1, 1};
    expectRect(box.bounds(), 1.5f, -0.5f, 1.0f, 6.0f);
    box.offset = {1, 0};
    expectRect(box.bounds(), 2.5f, -2.0f, 1.0f, 6.0f);
}

TEST_F(ScaledLayer, BoundsOfARotatedBoxAreItsWorldAxisBox) {
    tile.transform.localRotation = 90;
    layer.transform.localScale = {1, 1, 1};
    box.offset = {0, 0};
    // A 1 x 2 box turned a quarter becomes 2 wide and 1 tall around (1.5, 1).
    expectRect(box.bounds(), 0.5f, 0.5f, 2.0f, 1.0f);
}

TEST_F(ScaledLayer, OverlapPointTable) {
    struct Case {
        Vec2 p;
        bool inside;
        const char* what;
    } cases[] = {
        {{2, 1}, true, "centre of the object"},  {{2, 2.5f}, true, "centre of the offset box"},
        {{1, -0.5f}, true, "lower-left corner"}, {{3, 5.5f}, true, "upper-right corner"},
        {{0.99f, 1}, false, "just left"},        {{3.01f, 1}, false, "just right"},
        {{2, -0.51f}, false, "just below"},      {{2, 5.51f}, false, "just above"},
    };
    for (const Case& c : cases) EXPECT_EQ(box.overlapPoint(c.p), c.inside) << c.what;

    tile.transform.localRotation = 45; // tested in local space: the box's corners are cut off
    EXPECT_TRUE(box.overlapPoint(tile.transform.transformPoint({0.45f, 1.45f})));
    EXPECT_FALSE(box.overlapPoint(tile.transform.transformPoint({0.55f, 1.45f})));

    tile.transform.localRotation = 0;
    box.enabled = false;
    EXPECT_FALSE(box.overlapPoint({2, 1})) << "a disabled collider";
    box.enabled = true;
    layer.setActive(false);
    EXPECT_FALSE(box.overlapPoint({2, 1})) << "an inactive object";
    layer.setActive(true);
    tile.transform.localScale = {0, 1, 1};
    EXPECT_FALSE(box.overlapPoint({2, 1})) << "a box flattened to a line holds no point";
}
