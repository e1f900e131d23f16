// Orthographic cameras (screen <-> viewport <-> world) and canvas scaling.
#include <gtest/gtest.h>

#include "engine/Display.hpp"
#include "engine/Engine.hpp"
#include "engine/render/Camera.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/RectTransform.hpp"

using namespace engine;

namespace {

// Sets the screen for the test and puts the previous one back.
struct ScreenGuard {
    // Initialised before the constructor's body runs, so it holds the previous screen and not the
    // one set there.
    DisplayInfo saved = Display::current();
    ScreenGuard(int w, int h) { Display::set({w, h, 420.0f}); }
    ~ScreenGuard() { Display::set(saved); }
};

struct CameraFixture : ::testing::Test {
    Scene scene;
    // The camera belongs to the fixture's scene, so the reference is good until that object is
    // destroyed. `rect` is in fractions of the screen, and the default covers all of it.
    Camera& makeCamera(Vec3 at, float size, Rect rect = {0, 0, 1, 1}) {
        Object& o = scene.createObject("Camera");
        o.transform.localPosition = at;
        Camera& c = o.add<Camera>();
        c.orthographicSize = size;
        c.rect = rect;
        return c;
    }
};

// Pixel checks pass a wider tolerance: near 1920 neighbouring floats are about 0.00012 apart,
// already more than the default 0.0001.
void expectNear(Vec3 got, Vec3 want, float tol = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

} // namespace

TEST_F(CameraFixture, KnownPointsOnAPortraitPhone) {
    ScreenGuard screen(1080, 1920);
    Camera& cam = makeCamera({2, 3, -10}, 6.0f);
    EXPECT_FLOAT_EQ(cam.aspect(), 1080.0f / 1920.0f);
    // The view is 2 x 6 = 12 units high, and 1920 / 12 = 160.
    EXPECT_FLOAT_EQ(cam.pixelsPerUnit(), 160.0f);

    struct Case {
        const char* what;
        Vec3 world, viewport, screen;
    };
    // Half the view's width is 6 x 1080 / 1920 = 3.375 units. The z of a viewport or screen point
    // is the distance in front of the camera, so world z 5 seen from -10 gives 15. In the last row
    // y is 12 units above the centre: 0.5 + 12 / 12 = 1.5, and 1.5 x 1920 = 2880.
    const Case cases[] = {
        {"the camera's own x, y is the screen centre", {2, 3, 0}, {0.5f, 0.5f, 10}, {540, 960, 10}},
        {"the top of the view is size units above", {2, 9, 0}, {0.5f, 1, 10}, {540, 1920, 10}},
        {"the bottom left corner", {2 - 3.375f, -3, 0}, {0, 0, 10}, {0, 0, 10}},
        {"half the width is size x aspect", {2 + 3.375f, 3, 0}, {1, 0.5f, 10}, {1080, 960, 10}},
        {"points outside the view leave 0..1", {2, 15, 5}, {0.5f, 1.5f, 15}, {540, 2880, 15}},
    };
    // Each conversion is held to the table on its own, since a round trip alone would pass two
    // that are wrong in opposite ways.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectNear(cam.worldToViewportPoint(c.world), c.viewport);
        expectNear(cam.worldToScreenPoint(c.world), c.screen, 1e-2f);
        expectNear(cam.viewportToWorldPoint(c.viewport), c.world);
        expectNear(cam.screenToWorldPoint(c.screen), c.world);
        expectNear(cam.viewportToScreenPoint(c.viewport), c.screen, 1e-2f);
        expectNear(cam.screenToViewportPoint(c.screen), c.viewport);
    }
}

TEST_F(CameraFixture, ViewportRectAndParentedCameraRoundTrip) {
    ScreenGuard screen(1536, 2048);
    // A camera on the right half of a tablet, moved by its parent (a scrolling rig).
    Object& rig = scene.createObject("Rig");
    rig.transform.localPosition = {0, 40, 0};
    Object& o = scene.createObject("Camera", &rig);
    // With the rig's offset the camera stands at (1, 40.5, -10) in the world.
    o.transform.localPosition = {1, 0.5f, -10};
    Camera& cam = o.add<Camera>();
    cam.orthographicSize = 5;
    cam.rect = {0.5f, 0, 0.5f, 1};

    // The aspect comes from the camera's own 768 x 2048 pixels, not from the whole screen's.
    const Rect pr = cam.pixelRect();
    EXPECT_FLOAT_EQ(pr.x, 768);
    EXPECT_FLOAT_EQ(pr.width, 768);
    EXPECT_FLOAT_EQ(cam.aspect(), 768.0f / 2048.0f);
    // The camera's own x, y falls in the middle of its half: 768 + 384 = 1152 across and 1024 up.
    expectNear(cam.worldToScreenPoint({1, 40.5f, 0}), {1152, 1024, 10}, 1e-2f);

    // The last point lies left of the camera's rect and below the screen, and a depth of 0 is the
    // camera's own plane. Neither is clamped, and x and y come back whatever the depth.
    const Vec3 screens[] = {{768, 0, 10}, {1536, 2048, 1}, {900.5f, 33.25f, 0}, {100, -50, 3}};
    for (const Vec3& s : screens) expectNear(cam.worldToScreenPoint(cam.screenToWorldPoint(s)), s, 1e-2f);
    const Vec3 worlds[] = {{0, 0, 0}, {-7.5f, 44, 2}, {1, 40.5f, -10}};
    for (const Vec3& w : worlds) expectNear(cam.viewportToWorldPoint(cam.worldToViewportPoint(w)), w, 1e-3f);

    // The renderer's matrix agrees with the conversions.
    const Vec2 p = cam.worldToScreenMatrix().apply({-2, 43});
    // At 2048 / 10 = 204.8 pixels a unit this is about (537.6, 1536), left of the camera's rect,
    // so the matrix must not clip either.
    const Vec3 q = cam.worldToScreenPoint({-2, 43, 0});
    EXPECT_NEAR(p.x, q.x, 1e-2f);
    EXPECT_NEAR(p.y, q.y, 1e-2f);
}

TEST_F(CameraFixture, MainIsTheLowestDepthCameraThatIsOn) {
    Camera& back = makeCamera({0, 0, -10}, 5);
    Camera& front = makeCamera({0, 0, -10}, 5);
    back.depth = 1;
    front.depth = -1;
    EXPECT_EQ(Camera::main(scene), &front);
    front.enabled = false;
    EXPECT_EQ(Camera::main(scene), &back);
    // On again, so that only the inactive object can rule this camera out in the next check.
    front.enabled = true;
    front.object().setActive(false);
    EXPECT_EQ(Camera::main(scene), &back);
    scene.destroy(back.object());
    // The destroyed camera is passed over even before the flush, and the other is still inactive.
    EXPECT_EQ(Camera::main(scene), nullptr);
    scene.flushDestroys();
    // The one left is `front`: all() lists a camera whose object is inactive, though main() skips
    // it.
    EXPECT_EQ(Camera::all(scene).size(), 1u);
}

TEST(Canvas, ScalesToMatchTheScreenWidth) {
    struct Case {
        int w, h;
        float scale, unitsHigh;
    };
    // The scale is the screen's width / 1080 and the height in units is the screen's height /
    // scale: 2048 / (1536 / 1080) = 1440.
    const Case cases[] = {{1080, 1920, 1.0f, 1920.0f},
                          {1536, 2048, 1536.0f / 1080.0f, 1440.0f},
                          {540, 960, 0.5f, 1920.0f},
                          {1080, 2340, 1.0f, 2340.0f}};
    Scene scene;
    Canvas& canvas = scene.createObject("Canvas").add<Canvas>();
    // One canvas is asked under every screen, so a size kept from an earlier one would fail.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        ScreenGuard screen(c.w, c.h);
        EXPECT_FLOAT_EQ(canvas.scaleFactor(), c.scale);
        EXPECT_NEAR(canvas.rect().width, 1080.0f, 1e-3f);
        EXPECT_NEAR(canvas.rect().height, c.unitsHigh, 1e-2f);
        // Canvas points are measured from its centre, so half the width and half the height reach
        // the top right corner.
        const Vec2 topRight = canvas.canvasToScreenPoint({540.0f, 0.5f * c.unitsHigh});
        EXPECT_NEAR(topRight.x, static_cast<float>(c.w), 1e-2f);
        EXPECT_NEAR(topRight.y, static_cast<float>(c.h), 1e-2f);
    }
}

TEST(Canvas, RectTransformsAnchorInTheParentRect) {
    ScreenGuard screen(1536, 2048); // 1080 x 1440 canvas units
    Scene scene;
    Object& root = scene.createObject("Canvas");
    root.add<Canvas>();
    // A bar across the top, 100 units high, and a button in its right end.
    Object& bar = root.createChild("Bar");
    auto& barRect = bar.add<RectTransform>();
    barRect.anchorMin = {0, 1};
    barRect.anchorMax = {1, 1};
    barRect.pivot = {0.5f, 1};
    // Across, the anchors span the parent and 0 adds nothing to its 1080. Upwards they meet, so
    // 100 is the whole height, hung below the top edge by the pivot.
    barRect.sizeDelta = {0, 100};
    Object& group = bar.createChild("Group"); // no RectTransform: takes the bar's rect
    Object& button = group.createChild("Button");
    auto& buttonRect = button.add<RectTransform>(Vec2{80, 60});
    buttonRect.setAnchor({1, 0.5f});
    buttonRect.pivot = {1, 0.5f};
    // Measured from the anchor to the pivot, both at a right edge, so the button covers 20 to 100
    // units in from the right.
    button.transform.localPosition = {-20, 0, 0};

    const auto bp = RectTransform::placementOf(bar);
    EXPECT_TRUE(bp.onCanvas);
    EXPECT_NEAR(bp.rect.width, 1080, 1e-3f);
    const Vec2 barTopLeft = bp.toPixels.apply({bp.rect.x, bp.rect.y + bp.rect.height});
    EXPECT_NEAR(barTopLeft.x, 0, 1e-2f);
    EXPECT_NEAR(barTopLeft.y, 2048, 1e-2f);

    const float s = 1536.0f / 1080.0f;
    // The button's right edge is 20 units in from the screen edge, centred in the bar.
    const Vec2 inside{1536 - 30 * s, 2048 - 50 * s};
    // 10 units in falls in the gap between button and screen edge, while 30 is on the button.
    const Vec2 outside{1536 - 10 * s, 2048 - 50 * s};
    EXPECT_TRUE(buttonRect.containsScreenPoint(inside));
    EXPECT_FALSE(buttonRect.containsScreenPoint(outside));
    // Local points are measured from the pivot, here the middle of the right edge, so that spot
    // gives (0, 0).
    const Vec2 local = buttonRect.screenToLocal({1536 - 20 * s, 2048 - 50 * s});
    EXPECT_NEAR(local.x, 0, 1e-2f);
    EXPECT_NEAR(local.y, 0, 1e-2f);
}
