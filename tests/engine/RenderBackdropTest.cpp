// The cached backdrop: a still subtree drawn once into a texture and copied each frame must give
// the same frame as drawing it live, be drawn again whenever anything in it changes, and step
// aside (draw live) when it cannot stand for the live drawing. Also: sprites off the view build
// no triangles. Frames come from SDL's offscreen driver with the software renderer.
#include <gtest/gtest.h>

#include "engine/OffscreenEngine.hpp"

#include <SDL.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/Engine.hpp"
#include "engine/backend/sdl/SdlBackend.hpp"
#include "engine/render/BackdropCache.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/render/Text.hpp"

using namespace engine;

namespace {

using Pixels = std::vector<Uint32>;

// Public: the tables of cases below change the scene from lambdas.
class BackdropFixture : public ::testing::Test {
public:
    void SetUp() override {
        engine = engine_test::makeOffscreenEngine(270, 480, backend);
        ASSERT_TRUE(engine);

        // A camera of size 6: 40 pixels per unit. Below it, a stage of translucent and shaded
        // shapes (the kinds whose blending is the costly part), and one moving sprite in front.
        Object& camObj = scene().createObject("Camera");
        camObj.transform.localPosition = {0, 0, -10};
        camera = &camObj.add<Camera>();
        camera->orthographicSize = 6;
        camera->backgroundColor = Color::rgb(0x120d22);
        stage = &scene().createObject("Stage", &camObj);
        cache = &stage->add<BackdropCache>();
        Sprite& sky = add(*stage, ShapeKind::Rectangle, {0, 0}, {8, 10}, Color::rgb(0x120d22), -100);
        sky.gradient = true;
        sky.gradientTop = Color::rgb(0x33205c);
        ring = &add(*stage, ShapeKind::Ring, {0.3f, 1}, {5, 5}, Color::rgb(0x8d6bff, 0.3f), -99);
        ring->shape.thickness = 0.1f;
        add(*stage, ShapeKind::Glow, {-1, -2}, {3, 2}, Color::rgb(0xffb38a, 0.5f), -98);
        Sprite& beam = add(*stage, ShapeKind::Triangle, {1, 2}, {2, 7}, Color::rgb(0xc18cff, 0.2f), -97);
        beam.object().transform.localRotation = 12;
        beam.gradient = true;
        beam.gradientTop = Color::rgb(0xc18cff, 0.0f);
        speaker = &scene().createObject("Speaker", stage);
        speaker->transform.localPosition = {-2.5f, -3, 0};
        add(*speaker, ShapeKind::RoundedRect, {0, 0.5f}, {1, 2}, Color::rgb(0x1c1733), -96);
        add(*speaker, ShapeKind::Circle, {0, 0.5f}, {0.7f, 0.7f}, Color::rgb(0x6a5acd, 0.6f), -95);
        front =
            &add(scene().createObject("Front"), ShapeKind::Star, {0, 0}, {1.5f, 1.5f}, Color::rgb(0xffcf3f, 0.8f), 20);
    }
    void TearDown() override { engine.reset(); }

    Scene& scene() { return engine->scene(); }
    static Sprite& add(Object& parent, ShapeKind kind, Vec2 at, Vec2 size, Color color, int order) {
        Object& o = parent.scene().createObject("Shape", &parent);
        o.transform.localPosition = {at.x, at.y, 0};
        Sprite& s = o.add<Sprite>(kind, size, color);
        s.sortingOrder = order;
        return s;
    }
    const Renderer::Stats& stats() { return backend->renderer()->stats(); }
    Pixels frame() {
        engine->frame(1.0f / 60.0f);
        const SDL_Surface* s = backend->lastFrame();
        Pixels out;
        for (int y = 0; y < s->h; ++y) {
            const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
            out.insert(out.end(), row, row + s->w);
        }
        return out;
    }
    // The same scene drawn without the cache, restoring it afterwards.
    Pixels liveFrame() {
        cache->enabled = false;
        Pixels p = frame();
        EXPECT_EQ(stats().backdropCopies, 0);
        cache->enabled = true;
        return p;
    }
    // Largest difference of a colour channel between two frames.
    static int maxDifference(const Pixels& a, const Pixels& b) {
        if (a.size() != b.size()) return 256;
        int worst = 0;
        for (std::size_t i = 0; i < a.size(); ++i)
            for (int shift = 0; shift < 24; shift += 8)
                worst = std::max(
                    worst, std::abs(static_cast<int>((a[i] >> shift) & 255) - static_cast<int>((b[i] >> shift) & 255)));
        return worst;
    }

    SdlBackend* backend = nullptr;
    std::unique_ptr<Engine> engine;
    Camera* camera = nullptr;
    Object* stage = nullptr;
    Object* speaker = nullptr;
    BackdropCache* cache = nullptr;
    Sprite* ring = nullptr;
    Sprite* front = nullptr;
};

} // namespace

TEST_F(BackdropFixture, CopiedBackdropLooksLikeTheLiveOneAndIsDrawnOnce) {
    const Pixels first = frame();
    EXPECT_EQ(stats().backdropRedraws, 1);
    EXPECT_EQ(stats().backdropCopies, 1);
    front->object().transform.localPosition = {0.5f, -1, 0}; // what moves in front stays live
    const Pixels second = frame();
    EXPECT_EQ(stats().backdropRedraws, 0);
    EXPECT_EQ(stats().backdropCopies, 1);
    EXPECT_EQ(stats().renderables, 1); // only the star in front
    EXPECT_NE(maxDifference(first, second), 0);
    EXPECT_LE(maxDifference(second, liveFrame()), 1);
}

TEST_F(BackdropFixture, EveryChangeInTheBackdropIsDrawnAgain) {
    struct Case {
        const char* what;
        std::function<void(BackdropFixture&)> change;
    };
    const Case cases[] = {
        {"colour", [](BackdropFixture& f) { f.ring->color = Color::rgb(0x19d3c5, 0.8f); }},
        {"shape", [](BackdropFixture& f) { f.ring->shape.thickness = 0.4f; }},
        {"moved subtree", [](BackdropFixture& f) { f.speaker->transform.localPosition.x = 2.0f; }},
        {"scaled",
         [](BackdropFixture& f) {
             f.ring->object().transform.localScale = {1.3f, 0.7f, 1};
         }},
        {"hidden child", [](BackdropFixture& f) { f.speaker->setActive(false); }},
        {"disabled sprite", [](BackdropFixture& f) { f.ring->enabled = false; }},
        {"sorting order", [](BackdropFixture& f) { f.ring->sortingOrder = -101; }},
        {"camera zoom", [](BackdropFixture& f) { f.camera->orthographicSize = 4; }},
        {"background", [](BackdropFixture& f) { f.camera->backgroundColor = Color::rgb(0x402000); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        const Pixels before = frame();
        c.change(*this);
        const Pixels after = frame();
        EXPECT_EQ(stats().backdropRedraws, 1);
        EXPECT_GT(maxDifference(before, after), 8);
        EXPECT_LE(maxDifference(after, liveFrame()), 1);
    }
}

TEST_F(BackdropFixture, NewScreenSizeDrawsTheBackdropAgain) {
    frame();
    SDL_SetWindowSize(backend->window(), 360, 640);
    const Pixels resized = frame(); // the resize arrives as a window event
    EXPECT_EQ(backend->lastFrame()->w, 360);
    EXPECT_EQ(stats().backdropRedraws, 1);
    EXPECT_LE(maxDifference(resized, liveFrame()), 1);
}

TEST_F(BackdropFixture, BackdropRidingOnAMovingCameraStaysCached) {
    // Far from the origin, camera position minus child position is not exact in floats: the
    // picture is a few thousandths of a pixel off from one frame to the next, on either side of
    // any rounding boundary. A run's camera climbs for minutes.
    struct Case {
        float start, step; // units, units per frame
    };
    const Case cases[] = {{12345.6f, 0.173f}, {0.0f, 0.0831f}, {300.0f, 0.1127f}, {2500.0f, 0.291f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        TearDown();
        SetUp();
        // A floor line whose edge falls half way between sixteenths of a pixel (40 px per unit
        // from the screen's middle row 240, at 250 + 1/32).
        add(*stage, ShapeKind::Rectangle, {0, 10.03125f / 40}, {8, 0.05f}, Color::rgb(0x8d6bff, 0.55f), -90);
        camera->object().transform.localPosition = {0, c.start, -10};
        frame();
        int redraws = 0;
        for (int i = 0; i < 600; ++i) {
            camera->object().transform.localPosition.y += c.step;
            frame();
            redraws += stats().backdropRedraws;
        }
        EXPECT_EQ(redraws, 0);
    }
}

// Moves too small to show are measured from the picture, not from the frame before: a creeping
// backdrop is drawn again each time it has gone a sixteenth of a pixel.
TEST_F(BackdropFixture, BackdropCreepingBySmallStepsIsDrawnAgainNowAndThen) {
    frame();
    int redraws = 0;
    for (int i = 0; i < 20; ++i) {
        speaker->transform.localPosition.x += 0.001f; // 0.04 pixels
        frame();
        redraws += stats().backdropRedraws;
    }
    EXPECT_GE(redraws, 8);  // every one or two frames
    EXPECT_LE(redraws, 14); // not every frame
    EXPECT_LE(maxDifference(frame(), liveFrame()), 8);
}

TEST_F(BackdropFixture, StillRenderablesAfterTheBackdropJoinItsCopyAndLeaveItWhenTheyChange) {
    // The star in front keeps still: after a second it is drawn into the copy, once.
    int redraws = 0;
    for (int i = 0; i < 60; ++i) {
        frame();
        redraws += stats().backdropRedraws;
    }
    EXPECT_EQ(redraws, 1) << "drawn at the first frame only, the star still live";
    const Pixels joined = frame();
    EXPECT_EQ(stats().backdropRedraws, 1);
    EXPECT_EQ(stats().renderables, 4 + 2 + 1) << "the stage, the speaker and the star drawn into the copy";
    const Pixels copied = frame();
    EXPECT_EQ(stats().backdropRedraws, 0);
    EXPECT_EQ(stats().renderables, 0) << "nothing is drawn live";
    EXPECT_EQ(joined, copied);
    EXPECT_LE(maxDifference(copied, liveFrame()), 1);

    // Moved, it leaves the copy at once and is drawn live where it now is.
    front->object().transform.localPosition = {1, 2, 0};
    const Pixels moved = frame();
    EXPECT_EQ(stats().backdropRedraws, 1);
    EXPECT_EQ(stats().renderables, 4 + 2 + 1) << "the backdrop drawn again without it, and it live";
    EXPECT_GT(maxDifference(copied, moved), 8);
    const Pixels after = frame();
    EXPECT_EQ(stats().backdropRedraws, 0);
    EXPECT_EQ(stats().renderables, 1);
    EXPECT_EQ(after, moved);
    EXPECT_LE(maxDifference(moved, liveFrame()), 1);
}

TEST_F(BackdropFixture, RenderablesThatKeepChangingStayLive) {
    struct Case {
        const char* what;
        std::function<void(BackdropFixture&, int)> change;
    };
    const Case cases[] = {
        {"moving", [](BackdropFixture& f, int i) { f.front->object().transform.localPosition.x = 0.01f * i; }},
        {"fading", [](BackdropFixture& f, int i) { f.front->color.a = 0.5f + 0.002f * static_cast<float>(i); }},
        {"changing now and then",
         [](BackdropFixture& f, int i) {
             if (i % 50 == 0) f.front->shape.starInner = 0.3f + 0.001f * static_cast<float>(i);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        frame();
        int redraws = 0;
        for (int i = 1; i <= 150; ++i) {
            c.change(*this, i);
            frame();
            redraws += stats().backdropRedraws;
            ASSERT_EQ(stats().renderables, 1) << "frame " << i;
        }
        EXPECT_EQ(redraws, 0);
    }
}

TEST_F(BackdropFixture, DrawsLiveWhenTheCacheCannotStandForIt) {
    struct Case {
        const char* what;
        std::function<void(BackdropFixture&)> change;
    };
    const Case cases[] = {
        // Drawn between two backdrop shapes, so the backdrop cannot be one picture.
        {"sorted between", [](BackdropFixture& f) { f.front->sortingOrder = -98; }},
        // Drawn before it.
        {"sorted before", [](BackdropFixture& f) { f.front->sortingOrder = -200; }},
        // A text cannot tell what it draws.
        {"text inside",
         [](BackdropFixture& f) {
             f.stage->scene().createObject("Label", f.stage).add<Text>("stage", 0.6f, Color::rgb(0xffffff));
         }},
        // Nothing is cleared under it.
        {"camera does not clear", [](BackdropFixture& f) { f.camera->clearFlags = CameraClear::Nothing; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        c.change(*this);
        const Pixels drawn = frame();
        EXPECT_EQ(stats().backdropCopies, 0);
        EXPECT_EQ(maxDifference(drawn, liveFrame()), 0);
    }
}

TEST_F(BackdropFixture, SpritesOutsideTheViewBuildNoTriangles) {
    cache->enabled = false;
    frame();
    const int triangles = stats().triangles;
    // The view is 6.75 x 12 units around the origin; these lie beyond its edges.
    for (Vec2 at : {Vec2{9, 0}, Vec2{-9, 0}, Vec2{0, 8}, Vec2{0, -8}})
        add(scene().createObject("Away"), ShapeKind::Circle, at, {2, 2}, Color::rgb(0xff0000), 0);
    // Just inside the left edge: a sliver shows, so it is drawn.
    Sprite& edge = add(scene().createObject("Edge"), ShapeKind::Circle, {-4.3f, 0}, {2, 2}, Color::rgb(0xff0000), 0);
    frame();
    EXPECT_GT(stats().triangles, triangles);
    const int withEdge = stats().triangles;
    edge.object().setActive(false);
    frame();
    EXPECT_EQ(stats().triangles, triangles);
    EXPECT_LT(stats().triangles, withEdge);
}
