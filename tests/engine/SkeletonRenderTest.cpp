// Skeletons and particles drawn by the window back-end (SDL offscreen driver, software renderer),
// checked at known pixels.
#include <gtest/gtest.h>

#include "engine/OffscreenEngine.hpp"

#include <SDL.h>

#include <cstdlib>

#include "engine/Engine.hpp"
#include "engine/anim/ParticleSystem.hpp"
#include "engine/anim/SkeletonAnimation.hpp"
#include "engine/backend/sdl/SdlBackend.hpp"
#include "engine/render/Camera.hpp"

using namespace engine;

namespace {

// Runs a real engine without a visible window and judges the picture by reading single pixels back
// from the last frame. Each test sets up objects, calls frame() and then looks at pixels; a change
// to an object shows only after the next frame(). World positions turn into test pixels as x * 80
// + 270 and y * 80 + 480, with y counted upwards.
struct Rgb {
    int r, g, b;
};

// A red box on a bone one unit right of the root, which an animation lifts by two units.
const char* FLAG = R"({
  "bones": [{"name": "root"}, {"name": "pole", "parent": "root", "x": 1}],
  "slots": [{"name": "flag", "bone": "pole", "shape": "box", "width": 1, "height": 1, "color": "#ff0000"}],
  "animations": {"Raise": {"bones": {"pole": {"translate": [[0, 0, 2]]}}}}
})";

class DrawnFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine = engine_test::makeOffscreenEngine(540, 960, backend);
        ASSERT_TRUE(engine);
        // Size 6 at the origin: 80 pixels per world unit, the origin at pixel (270, 480).
        Object& cam = engine->scene().createObject("Camera");
        cam.transform.localPosition = {0, 0, -10};
        Camera& c = cam.add<Camera>();
        // The size is half the view's height: 12 units over 960 pixels make 80 pixels per unit.
        c.orthographicSize = 6;
        c.backgroundColor = Color::rgb(0x000000);
    }
    void TearDown() override { engine.reset(); }
    void frame() { engine->frame(1.0f / 60.0f); }
    Rgb pixel(int x, int y) const {
        const SDL_Surface* s = backend->lastFrame();
        // Surface rows run from the top while the tests count y from the bottom, so y = 640 reads
        // row 960 - 1 - 640 = 319. The pitch is in bytes and a pixel takes four, hence the
        // division.
        const Uint32 p = static_cast<const Uint32*>(s->pixels)[(s->h - 1 - y) * (s->pitch / 4) + x];
        return {static_cast<int>((p >> 16) & 0xff), static_cast<int>((p >> 8) & 0xff), static_cast<int>(p & 0xff)};
    }
    // Loose limits, so that small rounding in blending does not fail a test.
    static bool isRed(Rgb c) { return c.r > 200 && c.g < 40 && c.b < 40; }
    static bool isBlue(Rgb c) { return c.b > 200 && c.r < 40 && c.g < 40; }
    static bool isBlack(Rgb c) { return c.r < 20 && c.g < 20 && c.b < 20; }

    SdlBackend* backend = nullptr;
    std::unique_ptr<Engine> engine;
};

} // namespace

TEST_F(DrawnFixture, SkeletonSlotsDrawWhereTheirBonesAre) {
    auto& sk = engine->scene().createObject("Flag").add<SkeletonAnimation>(SkeletonData::fromJson(FLAG, "flag"));
    frame();
    ASSERT_NE(backend->lastFrame(), nullptr);
    // The centre is at 270 + 80 = 350 and the box covers 310 to 390, which leaves the origin's
    // pixel black.
    EXPECT_TRUE(isRed(pixel(350, 480))) << "the box centred one unit right of the origin";
    EXPECT_TRUE(isBlack(pixel(270, 480)));

    sk.setAnimation(0, "Raise", true);
    frame();
    EXPECT_TRUE(isBlack(pixel(350, 480)));
    // The key's y of 2 adds 160 pixels to 480. Its x of 0 leaves the bone at 350, so keys are
    // offsets from the bone's own position.
    EXPECT_TRUE(isRed(pixel(350, 640))) << "lifted two units by the animation";

    sk.flipX = true;
    frame();
    // Mirroring about the object's origin takes 270 + 80 to 270 - 80 and leaves the height alone.
    EXPECT_TRUE(isRed(pixel(190, 640))) << "mirrored to the left";

    sk.setAlpha(0);
    frame();
    EXPECT_TRUE(isBlack(pixel(190, 640))) << "faded out";
}

TEST_F(DrawnFixture, ParticlesDrawInTheirSimulationSpace) {
    Object& o = engine->scene().createObject("Sparks");
    o.transform.localPosition = {-2, 2, 0};
    auto& ps = o.add<ParticleSystem>();
    // One motionless particle of fixed size that outlives the test's frames, so its pixels can be
    // worked out exactly.
    ps.burstCount = 1;
    ps.speedMin = ps.speedMax = 0;
    ps.sizeMin = ps.sizeMax = 1;
    ps.lifetimeMin = ps.lifetimeMax = 10;
    ps.endAlpha = 1;
    ps.particleShape.kind = ShapeKind::Rectangle;
    ps.startColor = Color::rgb(0x0000ff);
    ps.simulationSpace = SimulationSpace::World;
    ps.play();
    frame();
    // Born at (-2, 2): 270 - 160 = 110 and 480 + 160 = 640.
    EXPECT_TRUE(isBlue(pixel(110, 640)));

    o.transform.localPosition = {2, -2, 0};
    o.transform.localScale = {3, 3, 1};
    frame();
    EXPECT_TRUE(isBlue(pixel(110, 640))) << "a world particle stays where it was born, at its size";
    // At size 1 the particle ends at 110 + 40 = 150. Had it taken the object's scale of 3 it would
    // reach 230 and cover this pixel.
    EXPECT_TRUE(isBlack(pixel(165, 640)));

    // The world particle has to go first, and play() then gives a new burst born under the local
    // setting.
    ps.clear();
    ps.simulationSpace = SimulationSpace::Local;
    ps.play();
    frame();
    EXPECT_TRUE(isBlue(pixel(430, 320))) << "a local particle sits on its object";
    // Three units wide, it reaches 430 + 120 = 550; unscaled it would end at 470.
    EXPECT_TRUE(isBlue(pixel(530, 320))) << "scaled with it";
}
