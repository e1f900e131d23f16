// Frames drawn by the window back-end on SDL's offscreen driver with the software renderer,
// checked pixel by pixel at known spots; and the back-end's mapping of SDL events to input.
#include <gtest/gtest.h>

#include "engine/OffscreenEngine.hpp"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>

#include "engine/Display.hpp"
#include "engine/Engine.hpp"
#include "engine/UrlOpener.hpp"
#include "engine/backend/sdl/SdlBackend.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/render/Text.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/RectMask.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Slider.hpp"
#include "engine/ui/UIImage.hpp"

using namespace engine;

namespace {

struct Rgb {
    int r, g, b;
};

class RenderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine = engine_test::makeOffscreenEngine(540, 960, backend);
        ASSERT_TRUE(engine);
    }
    void TearDown() override { engine.reset(); }

    Scene& scene() { return engine->scene(); }
    // A camera of size 6 at the origin: 80 pixels per world unit on a 540 x 960 screen.
    Camera& camera(Color background = Color::rgb(0x000000)) {
        Object& o = scene().createObject("Camera");
        o.transform.localPosition = {0, 0, -10};
        Camera& c = o.add<Camera>();
        c.orthographicSize = 6;
        c.backgroundColor = background;
        return c;
    }
    Sprite& sprite(ShapeKind kind, Vec2 at, Vec2 size, Color color, Object* parent = nullptr) {
        Object& o = scene().createObject("Sprite", parent);
        o.transform.localPosition = {at.x, at.y, 0};
        return o.add<Sprite>(kind, size, color);
    }
    void frame() { engine->frame(1.0f / 60.0f); }
    // The pixel at screen (x, y), origin bottom-left as the game counts.
    Rgb pixel(int x, int y) const {
        const SDL_Surface* s = backend->lastFrame();
        const int row = s->h - 1 - y;
        const Uint32 p = static_cast<const Uint32*>(s->pixels)[row * (s->pitch / 4) + x];
        return {static_cast<int>((p >> 16) & 0xff), static_cast<int>((p >> 8) & 0xff), static_cast<int>(p & 0xff)};
    }
    // Pixels in the frame for which `test` holds.
    int count(const std::function<bool(Rgb)>& test) const {
        const SDL_Surface* s = backend->lastFrame();
        int n = 0;
        for (int y = 0; y < s->h; ++y)
            for (int x = 0; x < s->w; ++x)
                if (test(pixel(x, y))) ++n;
        return n;
    }
    // Every pixel of the last frame, row by row.
    std::vector<Uint32> framePixels() const {
        const SDL_Surface* s = backend->lastFrame();
        return {static_cast<const Uint32*>(s->pixels), static_cast<const Uint32*>(s->pixels) + s->h * s->pitch / 4};
    }
    static bool isRed(Rgb c) { return c.r > 200 && c.g < 40 && c.b < 40; }
    static bool isBlue(Rgb c) { return c.b > 200 && c.r < 40 && c.g < 40; }
    static bool isDark(Rgb c) { return c.r < 20 && c.g < 20 && c.b < 20; }
    Object& canvas() {
        Object& o = scene().createObject("Canvas");
        o.add<Canvas>();
        return o;
    }

    SdlBackend* backend = nullptr;
    std::unique_ptr<Engine> engine;
};

} // namespace

TEST_F(RenderFixture, ScreenIsThePortraitWindow) {
    EXPECT_EQ(Display::current().width, 540);
    EXPECT_EQ(Display::current().height, 960);
    EXPECT_GT(Display::current().dpi, 0.0f);
    camera(Color::rgb(0x102030));
    frame();
    ASSERT_NE(backend->lastFrame(), nullptr);
    EXPECT_EQ(backend->lastFrame()->w, 540);
    EXPECT_EQ(backend->lastFrame()->h, 960);
    const Rgb c = pixel(10, 10);
    EXPECT_EQ(c.r, 0x10);
    EXPECT_EQ(c.g, 0x20);
    EXPECT_EQ(c.b, 0x30);
}

TEST_F(RenderFixture, WiderWindowKeepsThePortraitScreenBetweenBars) {
    camera(Color::rgb(0xff0000));
    SDL_SetWindowSize(backend->window(), 800, 800);
    frame(); // the resize arrives as a window event
    EXPECT_EQ(Display::current().width, 450);
    EXPECT_EQ(Display::current().height, 800);
    EXPECT_EQ(backend->screenArea().x, 175);
    ASSERT_NE(backend->lastFrame(), nullptr);
    EXPECT_EQ(backend->lastFrame()->w, 450);
    EXPECT_TRUE(isRed(pixel(0, 0)));
    EXPECT_TRUE(isRed(pixel(449, 799)));
    // A click on the left bar is not a touch; one at the screen's left edge is at x = 0.
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 100;
    e.button.y = 400;
    SDL_PushEvent(&e);
    frame();
    EXPECT_EQ(scene().input().touchCount(), 0);
    e.button.x = 175;
    SDL_PushEvent(&e);
    frame();
    ASSERT_EQ(scene().input().touchCount(), 1);
    EXPECT_FLOAT_EQ(scene().input().getTouch(0).position.x, 0);
    EXPECT_FLOAT_EQ(scene().input().getTouch(0).position.y, 400);
}

TEST_F(RenderFixture, DiscIsDrawnWhereTheCameraSeesIt) {
    camera();
    sprite(ShapeKind::Circle, {1, 2}, {2, 2}, Color::rgb(0xff0000)); // radius 80 px at (350, 640)
    frame();
    EXPECT_TRUE(isRed(pixel(350, 640)));
    EXPECT_TRUE(isRed(pixel(350 + 70, 640)));
    EXPECT_TRUE(isRed(pixel(350, 640 - 70)));
    EXPECT_TRUE(isDark(pixel(350 + 90, 640)));
    EXPECT_TRUE(isDark(pixel(350 + 60, 640 + 60))); // outside the disc, inside its box
    EXPECT_TRUE(isDark(pixel(270, 480)));
    const int red = count(isRed);
    EXPECT_NEAR(red, 3.14159f * 80 * 80, 0.03f * 3.14159f * 80 * 80);
}

// The outline fades over one pixel: full colour a pixel inside, nothing two pixels out, and the
// pixels between neither.
TEST_F(RenderFixture, ShapeEdgesFadeOverAPixel) {
    struct Case {
        const char* what;
        ShapeKind kind;
        Vec2 size;                // world units
        int centreX, edgeX, rowY; // pixels: the shape's centre, its right edge, the row scanned
    };
    const Case cases[] = {
        {"disc", ShapeKind::Circle, {2, 2}, 270, 350, 480},         // radius 80 px
        {"rectangle", ShapeKind::Rectangle, {3, 1}, 270, 390, 480}, // 240 x 80 px
        {"rounded rectangle", ShapeKind::RoundedRect, {3, 1}, 270, 390, 480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        camera();
        sprite(c.kind, {0, 0}, c.size, Color::rgb(0xff0000));
        frame();
        EXPECT_TRUE(isRed(pixel(c.centreX, c.rowY)));
        EXPECT_TRUE(isRed(pixel(c.edgeX - 2, c.rowY)));
        EXPECT_TRUE(isDark(pixel(c.edgeX + 2, c.rowY)));
        int between = 0;
        for (int x = c.edgeX - 2; x <= c.edgeX + 2; ++x) {
            const int r = pixel(x, c.rowY).r;
            if (r > 40 && r < 215) ++between;
        }
        EXPECT_GE(between, 1);
        EXPECT_LE(between, 2);
    }
}

// A glow is full colour at its centre and fades as (1 - r^2)^2 to nothing at its rim, whether it
// is drawn at its own size, turned, or larger than the renderer keeps at its size.
TEST_F(RenderFixture, GlowFadesFromItsCentreToItsRim) {
    struct Case {
        const char* what;
        float size;    // world units across
        float degrees; // turned about its centre
    };
    const Case cases[] = {{"upright", 4, 0}, {"turned", 4, 30}, {"larger than the screen", 14, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        camera();
        Sprite& glow = sprite(ShapeKind::Glow, {0, 0}, {c.size, c.size}, Color::rgb(0x00ff00, 0.8f));
        glow.transform().localRotation = c.degrees;
        frame();
        const float radius = 0.5f * c.size * 80; // pixels
        for (float r : {0.0f, 0.25f, 0.5f, 0.75f, 0.95f, 1.05f}) {
            SCOPED_TRACE(r);
            const int at = static_cast<int>(std::lround(r * radius));
            if (at > 269) continue; // off the screen's width
            const float q = std::max(0.0f, 1 - r * r);
            const float expected = 255 * 0.8f * q * q;
            for (Rgb p : {pixel(270 + at, 480), pixel(270, 480 - at)}) {
                EXPECT_NEAR(p.g, expected, 8);
                EXPECT_EQ(p.r, 0);
            }
        }
    }
}

// Every pixel of a small glow drawn at its own size follows the profile, for odd and even sizes,
// square or not: the renderer bakes part of a glow from the other part's mirror image.
TEST_F(RenderFixture, EveryPixelOfAGlowFollowsItsProfile) {
    struct Case {
        int width, height; // pixels
    };
    const Case cases[] = {{7, 5}, {8, 8}, {13, 20}, {40, 9}, {1, 2}};
    constexpr int LEFT = 260, BOTTOM = 470; // the glow's lower left pixel
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        TearDown();
        SetUp();
        camera();
        const Vec2 centre{(static_cast<float>(LEFT) + 0.5f * static_cast<float>(c.width) - 270) / 80,
                          (static_cast<float>(BOTTOM) + 0.5f * static_cast<float>(c.height) - 480) / 80};
        sprite(ShapeKind::Glow, centre, {static_cast<float>(c.width) / 80, static_cast<float>(c.height) / 80},
               Color::rgb(0x00ff00, 0.8f));
        frame();
        int wrong = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const float dx = (static_cast<float>(x) + 0.5f) / (0.5f * static_cast<float>(c.width)) - 1;
                const float dy = (static_cast<float>(y) + 0.5f) / (0.5f * static_cast<float>(c.height)) - 1;
                const float q = std::max(0.0f, 1 - dx * dx - dy * dy);
                const Rgb p = pixel(LEFT + x, BOTTOM + y);
                if (std::abs(static_cast<float>(p.g) - 255 * 0.8f * q * q) > 2 || p.r != 0) ++wrong;
            }
        EXPECT_EQ(wrong, 0);
        // Nothing is drawn outside its box.
        for (int x = LEFT - 1; x <= LEFT + c.width; ++x) {
            EXPECT_EQ(pixel(x, BOTTOM - 1).g, 0);
            EXPECT_EQ(pixel(x, BOTTOM + c.height).g, 0);
        }
    }
}

// A round glow looks the same however it is turned or mirrored, so it is drawn as the upright
// glow (a spinning star's halo); one that is not round, or is squashed, turns with its object.
TEST_F(RenderFixture, RoundGlowsDrawTheSameHoweverTurned) {
    struct Case {
        const char* name;
        Vec2 size;      // world units
        float rotation; // degrees
        Vec2 scale;
        bool sameAsUpright;
    };
    const Case cases[] = {
        {"round, a little turned", {2, 2}, 17, {1, 1}, true},
        {"round, turned and grown", {2, 2}, 123, {1.3f, 1.3f}, true},
        {"round, mirrored", {2, 2}, 40, {-1.1f, 1.1f}, true},
        {"an ellipse turned", {2, 1}, 30, {1, 1}, false},
        {"round, squashed and turned", {2, 2}, 30, {1, 0.5f}, false},
    };
    // The frame of one glow, its object turned and scaled about (0.3, -0.4).
    const auto draw = [&](Vec2 size, float rotation, Vec2 scale) {
        TearDown();
        SetUp();
        camera();
        Object& holder = scene().createObject("Holder");
        holder.transform.localPosition = {0.3f, -0.4f, 0};
        holder.transform.localRotation = rotation;
        holder.transform.localScale = {scale.x, scale.y, 1};
        sprite(ShapeKind::Glow, {0, 0}, size, Color::rgb(0x40ff80, 0.8f), &holder);
        frame();
        return framePixels();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Uint32> turned = draw(c.size, c.rotation, c.scale);
        // Upright at the scale the turned glow is drawn at across its width.
        const float across = std::abs(c.scale.x);
        const std::vector<Uint32> upright = draw(c.size, 0, {across, across});
        EXPECT_EQ(turned == upright, c.sameAsUpright);
        EXPECT_GT(std::count_if(turned.begin(), turned.end(), [](Uint32 p) { return (p & 0xff00) != 0; }), 1000);
    }
    // Turned inside a parent that is squashed, a round glow is skewed: its axes come out the same
    // length but not square to each other, and it shows as an ellipse twice as wide as high.
    TearDown();
    SetUp();
    camera();
    Object& squashed = scene().createObject("Squashed");
    squashed.transform.localScale = {2, 1, 1};
    Object& turned = scene().createObject("Turned", &squashed);
    turned.transform.localRotation = 45;
    sprite(ShapeKind::Glow, {0, 0}, {2, 2}, Color::rgb(0x40ff80, 0.8f), &turned);
    frame();
    int left = 540, right = -1, bottom = 960, top = -1;
    for (int y = 0; y < 960; ++y)
        for (int x = 0; x < 540; ++x)
            if (pixel(x, y).g > 8) {
                left = std::min(left, x), right = std::max(right, x);
                bottom = std::min(bottom, y), top = std::max(top, y);
            }
    ASSERT_GT(top, bottom);
    EXPECT_NEAR(static_cast<float>(right - left + 1) / static_cast<float>(top - bottom + 1), 2.0f, 0.1f);
}

TEST_F(RenderFixture, SortingLayersOrdersAndCulling) {
    Camera& cam = camera();
    Sprite& red = sprite(ShapeKind::Rectangle, {0, 0}, {2, 2}, Color::rgb(0xff0000));
    Sprite& blue = sprite(ShapeKind::Circle, {0, 0}, {1, 1}, Color::rgb(0x0000ff));
    // Same layer and order: scene order, the later one on top.
    frame();
    EXPECT_TRUE(isBlue(pixel(270, 480)));
    red.sortingOrder = 1;
    frame();
    EXPECT_TRUE(isRed(pixel(270, 480)));
    blue.sortingLayer = 1; // a higher layer wins over any order
    frame();
    EXPECT_TRUE(isBlue(pixel(270, 480)));
    blue.layer = 5;
    cam.cullingMask = ~(1u << 5);
    frame();
    EXPECT_TRUE(isRed(pixel(270, 480)));
    red.object().setActive(false);
    frame();
    EXPECT_TRUE(isDark(pixel(270, 480)));
    EXPECT_EQ(count(isBlue), 0);
}

TEST_F(RenderFixture, InactiveParentsHideTheirSubtree) {
    camera();
    Object& group = scene().createObject("Group");
    sprite(ShapeKind::Circle, {0, 0}, {2, 2}, Color::rgb(0xff0000), &group);
    group.setActive(false);
    frame();
    EXPECT_EQ(count(isRed), 0);
    group.setActive(true);
    frame();
    EXPECT_GT(count(isRed), 1000);
}

TEST_F(RenderFixture, CamerasDrawIntoTheirViewportsInDepthOrder) {
    Camera& left = camera(Color::rgb(0xff0000));
    left.rect = {0, 0, 0.5f, 1};
    Camera& right = camera(Color::rgb(0x0000ff));
    right.rect = {0.5f, 0, 0.5f, 1};
    Camera& overlay = camera(Color::rgb(0x00ff00));
    overlay.rect = {0, 0.75f, 1, 0.25f};
    overlay.depth = 2;
    frame();
    EXPECT_TRUE(isRed(pixel(100, 100)));
    EXPECT_TRUE(isBlue(pixel(440, 100)));
    const Rgb top = pixel(100, 900);
    EXPECT_GT(top.g, 200);
    EXPECT_LT(top.r, 40);
    // A camera behind the others is drawn first and covered.
    overlay.depth = -2;
    frame();
    EXPECT_TRUE(isRed(pixel(100, 900)));
}

// The screen is not cleared under a first camera that clears all of it; wherever no camera
// clears, the frame is black, not what an earlier frame left there.
TEST_F(RenderFixture, WhatNoCameraClearsIsBlackEveryFrame) {
    struct Case {
        const char* name;
        Rect rect;              // of the camera, normalised
        CameraClear clear;      // its clear flags
        int blackX, blackY;     // a pixel it no longer covers or clears
        int coveredX, coveredY; // a pixel it clears
    };
    const Case cases[] = {
        {"shrunk to the left half", {0, 0, 0.5f, 1}, CameraClear::SolidColor, 400, 480, 100, 480},
        {"shrunk to the bottom", {0, 0, 1, 0.5f}, CameraClear::SolidColor, 270, 900, 270, 100},
        {"clearing nothing", {0, 0, 1, 1}, CameraClear::Nothing, 270, 480, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Camera& cam = camera(Color::rgb(0xff0000));
        frame();
        ASSERT_TRUE(isRed(pixel(c.blackX, c.blackY)));
        cam.rect = c.rect;
        cam.clearFlags = c.clear;
        frame();
        EXPECT_TRUE(isDark(pixel(c.blackX, c.blackY)));
        if (c.coveredX >= 0) {
            EXPECT_TRUE(isRed(pixel(c.coveredX, c.coveredY)));
        }
    }
}

// A screen with no camera, whose mask left SDL's clip at the old screen, in a window that grows
// at the game's proportions: the whole new screen is black, not only the old screen's corner.
// Whatever the new window surface held stands in for pixels nobody drew (red).
TEST_F(RenderFixture, AGrownWindowIsBlackWhereNoCameraClears) {
    Object& mask = canvas().createChild("Mask");
    mask.add<RectTransform>(Vec2{100, 100});
    mask.add<RectMask>();
    mask.createChild("Child").add<RectTransform>(Vec2{50, 50});
    frame();
    SDL_SetWindowSize(backend->window(), 1080, 1920);
    SDL_Surface* surface = SDL_GetWindowSurface(backend->window());
    ASSERT_NE(surface, nullptr);
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 255, 0, 0));
    frame(); // the resize arrives as a window event
    ASSERT_EQ(backend->lastFrame()->w, 1080);
    EXPECT_TRUE(isDark(pixel(100, 100)));
    EXPECT_TRUE(isDark(pixel(900, 1800)));
}

TEST_F(RenderFixture, ArrowPointsUpAndGradientRunsBottomToTop) {
    camera();
    Sprite& arrow = sprite(ShapeKind::Arrow, {0, 0}, {2, 2}, Color::rgb(0xff0000)); // 160 px box at centre
    arrow.shape.direction = Direction::Up;
    frame();
    EXPECT_TRUE(isRed(pixel(270, 480 + 70)));       // near the tip
    EXPECT_TRUE(isDark(pixel(270 - 70, 480 + 70))); // beside the tip
    EXPECT_TRUE(isRed(pixel(270, 480 - 70)));       // the shaft
    EXPECT_TRUE(isDark(pixel(270 - 70, 480 - 70))); // beside the shaft
    arrow.shape.direction = Direction::Left;
    frame();
    EXPECT_TRUE(isRed(pixel(270 - 70, 480)));
    EXPECT_TRUE(isDark(pixel(270 - 70, 480 + 70)));

    arrow.object().setActive(false);
    Sprite& sky = sprite(ShapeKind::Rectangle, {0, 0}, {8, 12}, Color::rgb(0x000000));
    sky.gradient = true;
    sky.gradientTop = Color::rgb(0x0000ff);
    frame();
    EXPECT_LT(pixel(270, 5).b, 10);
    EXPECT_GT(pixel(270, 954).b, 245);
    EXPECT_NEAR(pixel(270, 480).b, 128, 4);
}

TEST_F(RenderFixture, UiImageFillAmountCoversItsShare) {
    Object& ui = canvas();
    Object& o = ui.createChild("Bar");
    o.add<RectTransform>().stretch();
    UIImage& img = o.add<UIImage>(Color::rgb(0xff0000));
    const int total = 540 * 960;
    struct Case {
        FillMethod method;
        bool fromEnd;
        float fill;
        int x, y;   // a pixel that must be filled
        int ex, ey; // and one that must not
    };
    const Case cases[] = {{FillMethod::Horizontal, false, 0.5f, 100, 480, 440, 480},
                          {FillMethod::Horizontal, true, 0.25f, 500, 480, 300, 480},
                          {FillMethod::Vertical, false, 0.5f, 270, 100, 270, 800},
                          {FillMethod::Radial, false, 0.25f, 400, 700, 100, 700},
                          {FillMethod::Radial, false, 1.0f, 100, 100, -1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.method));
        img.fillMethod = c.method;
        img.fillFromEnd = c.fromEnd;
        img.setFillAmount(c.fill);
        frame();
        EXPECT_NEAR(count(isRed), c.fill * total, 0.01f * total);
        EXPECT_TRUE(isRed(pixel(c.x, c.y)));
        if (c.ex >= 0) {
            EXPECT_TRUE(isDark(pixel(c.ex, c.ey)));
        }
    }
    img.setFillAmount(0);
    frame();
    EXPECT_EQ(count(isRed), 0);
}

// A text that keeps its colour is copied from a tinted copy of its raster after its first frame
// in that colour; what shows must be what SDL's tinting drew, whatever colours come and go (and
// the outline and shadow, drawn from one raster in two colours).
TEST_F(RenderFixture, TextLooksTheSameWhenItsTintIsCopied) {
    struct Step {
        const char* name;
        Color color;
    };
    const Color violet = Color::rgb(0x8c40ff, 0.8f), amber = Color::rgb(0xffb020), dim = Color::rgb(0x8c40ff, 0.3f);
    const Color rose = Color::rgb(0xff4f9a), teal = Color::rgb(0x35d0ff, 0.9f);
    // Five colours of the fill: the fifth takes the place of the one drawn longest ago (amber),
    // whose copy is made again when it comes back.
    const Step steps[] = {{"first frame in violet", violet},
                          {"violet kept", violet},
                          {"violet again", violet},
                          {"to amber", amber},
                          {"amber kept", amber},
                          {"back to violet", violet},
                          {"dimmer violet", dim},
                          {"dim kept", dim},
                          {"to rose", rose},
                          {"rose kept", rose},
                          {"to teal, a fifth colour", teal},
                          {"teal kept", teal},
                          {"amber again", amber},
                          {"amber kept again", amber},
                          {"white", Color::rgb(0xffffff)}};
    const auto title = [&](Color color) -> Text& {
        camera(Color::rgb(0x203040));
        Object& o = canvas().createChild("Title");
        o.add<RectTransform>(Vec2{1000, 240});
        Text& text = o.add<Text>("Tamberlit", 150.0f, color);
        text.outlineWidth = 5.0f;
        text.outlineColor = Color::rgb(0x6a2fd0);
        text.shadow = true;
        text.shadowOffset = {0, -12};
        text.shadowColor = Color::rgb(0x05040f, 0.6f);
        return text;
    };
    // Each colour as SDL tints it: the first frame of a new window.
    std::vector<std::vector<Uint32>> expected;
    for (const Step& step : steps) {
        TearDown();
        SetUp();
        title(step.color);
        frame();
        expected.push_back(framePixels());
    }
    TearDown();
    SetUp();
    Text& text = title(steps[0].color);
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(steps[i].name);
        text.color = steps[i].color;
        frame();
        const std::vector<Uint32> got = framePixels();
        // SDL blends a copy with its MMX loop, which rounds a little differently from the exact
        // one it blends tinted draws with: up to a step or so for each of the three layers.
        int apart = 0, lit = 0;
        long total = 0;
        for (std::size_t p = 0; p < got.size(); ++p) {
            for (int shift : {0, 8, 16}) {
                const int a = static_cast<int>((got[p] >> shift) & 0xff);
                const int b = static_cast<int>((expected[i][p] >> shift) & 0xff);
                apart = std::max(apart, std::abs(a - b));
                total += std::abs(a - b);
            }
            if ((got[p] & 0xffffff) != 0x203040) ++lit;
        }
        EXPECT_LE(apart, 4);
        EXPECT_GT(lit, 5000);
        EXPECT_LT(static_cast<double>(total) / (3.0 * lit), 1.0);
    }
    EXPECT_EQ(text.rasterCount(), 1);
}

TEST_F(RenderFixture, TextRasterisesOnceAndDrawsGlyphs) {
    Object& ui = canvas();
    Object& o = ui.createChild("Title");
    o.add<RectTransform>(Vec2{1000, 200});
    Text& text = o.add<Text>("Tamberlit", 120.0f, Color::rgb(0xffffff));
    auto bright = [](Rgb c) { return c.r > 200 && c.g > 200 && c.b > 200; };
    frame();
    const int lit = count(bright);
    EXPECT_GT(lit, 1000);      // glyphs are there
    EXPECT_LT(lit, 540 * 100); // but not a filled box
    EXPECT_TRUE(isDark(pixel(270, 100)));
    frame();
    frame();
    EXPECT_EQ(text.rasterCount(), 1);
    // Colour and alpha are applied when drawing: no new raster.
    text.color = Color::rgb(0xff0000);
    frame();
    EXPECT_EQ(text.rasterCount(), 1);
    EXPECT_GT(count(isRed), lit / 2);
    text.text = "Tamberlit!";
    frame();
    EXPECT_EQ(text.rasterCount(), 2);
    // Centred in its rect at the canvas centre: 60 canvas units (30 px) tall, about.
    EXPECT_NEAR(text.renderedSize().y, 120.0f * 1.17f, 25.0f);
}

// Blending costs the software renderer every pixel of a triangle's bounding box, so what cannot
// be seen is not handed to it; what can be seen, however faint, still is.
TEST_F(RenderFixture, WhatIsFullyTransparentIsNotDrawn) {
    struct Case {
        const char* what;
        std::function<void(Object& ui)> build;
        bool drawn;
    };
    const Case cases[] = {
        {"clear text", [](Object& ui) { ui.add<Text>("3", 260.0f, Color::rgb(0xffffff, 0.0f)); }, false},
        {"faint text", [](Object& ui) { ui.add<Text>("3", 260.0f, Color::rgb(0xffffff, 0.05f)); }, true},
        {"clear outlined text",
         [](Object& ui) {
             Text& t = ui.add<Text>("3", 260.0f, Color::rgb(0xffffff, 0.0f));
             t.outlineWidth = 8;
             t.shadow = true;
         },
         false},
        {"clear gradient",
         [](Object& ui) {
             UIImage& img = ui.add<UIImage>(Color::rgb(0xff0000, 0.0f));
             img.gradient = true;
             img.gradientTop = Color::rgb(0x00ff00, 0.001f);
         },
         false},
        {"gradient from clear",
         [](Object& ui) {
             UIImage& img = ui.add<UIImage>(Color::rgb(0xff0000, 0.0f));
             img.gradient = true;
             img.gradientTop = Color::rgb(0xff0000, 0.5f);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Object& o = canvas().createChild("Thing");
        o.add<RectTransform>(Vec2{600, 400});
        c.build(o);
        frame();
        EXPECT_EQ(backend->renderer()->stats().triangles > 0, c.drawn);
    }
}

// The first frame's texts are rasterised ahead, on a worker thread: they must come out as texts
// rasterised when they are drawn, each raster going to the text it was made for, among texts that
// differ in one setting only, repeat one another, sit in the world or under an empty mask.
TEST_F(RenderFixture, TextsOfTheFirstFrameLookAsTextsAddedLater) {
    const auto build = [this] {
        camera(Color::rgb(0x101018));
        Object& world = scene().createObject("World text");
        world.transform.localPosition = {-1, 3, 0};
        world.add<Text>("in the world", 0.6f, Color::rgb(0x80ff80));
        Object& ui = canvas();
        // First in the UI, so the rasters of the texts drawn after it are not simply taken in order.
        Object& masked = ui.createChild("Empty mask");
        masked.add<RectTransform>(Vec2{0, 0});
        masked.add<RectMask>();
        Object& hidden = masked.createChild("Hidden");
        hidden.add<RectTransform>(Vec2{400, 100});
        hidden.add<Text>("never seen", 60.0f);
        struct Label {
            const char* text;
            float size, y;
            bool bold, wrap;
            TextAlign align;
            float outline;
        };
        const Label labels[] = {
            {"Tamberlit", 120, 700, false, false, TextAlign::Center, 0},
            {"Tamberlit", 120, 500, true, false, TextAlign::Center, 0},
            {"Tamberlit", 120, 300, false, false, TextAlign::Center, 6},
            {"Tamberlit", 118, 100, false, false, TextAlign::Center, 0},
            {"follow the beat, catch the light", 60, -100, false, true, TextAlign::Left, 0},
            {"follow the beat, catch the light", 60, -300, false, true, TextAlign::Right, 0},
            {"Tamberlit", 120, -500, false, false, TextAlign::Center, 0},
        };
        std::vector<Text*> texts;
        for (const Label& l : labels) {
            Object& o = ui.createChild(l.text);
            o.add<RectTransform>(Vec2{500, 160});
            o.transform.localPosition = {0, l.y, 0};
            Text& t = o.add<Text>(l.text, l.size, Color::rgb(0xffffff));
            t.bold = l.bold;
            t.wrap = l.wrap;
            t.alignment = l.align;
            t.outlineWidth = l.outline;
            t.outlineColor = Color::rgb(0xff0000);
            t.shadow = l.outline > 0;
            texts.push_back(&t);
        }
        return texts;
    };
    build();
    frame(); // the renderer's first frame
    const std::vector<Uint32> ahead = framePixels();

    TearDown();
    SetUp();
    frame(); // the first frame goes by empty
    const std::vector<Text*> texts = build();
    frame();
    for (const Text* t : texts) EXPECT_EQ(t->rasterCount(), 1) << t->text;
    ASSERT_EQ(backend->lastFrame()->h * backend->lastFrame()->pitch / 4, static_cast<int>(ahead.size()));
    EXPECT_EQ(0, std::memcmp(ahead.data(), backend->lastFrame()->pixels, ahead.size() * 4));
    EXPECT_GT(count([](Rgb c) { return c.r > 200 && c.g < 60; }), 100); // the outline is there
}

TEST_F(RenderFixture, SteadyFramesRepeatExactly) {
    camera(Color::rgb(0x101018));
    Sprite& star = sprite(ShapeKind::Star, {0.5f, 0.5f}, {3, 3}, Color::rgb(0xffcc00, 0.8f));
    star.transform().localRotation = 17;
    Object& ui = canvas();
    Object& t = ui.createChild("Label");
    t.add<RectTransform>(Vec2{800, 100});
    t.add<Text>("same every time", 60.0f);
    frame();
    const std::vector<Uint32> first = framePixels();
    frame();
    EXPECT_EQ(0, std::memcmp(first.data(), backend->lastFrame()->pixels, first.size() * 4));
}

TEST_F(RenderFixture, MouseTouchesAndKeysBecomeInput) {
    Input& input = scene().input();
    auto push = [](SDL_Event e) { SDL_PushEvent(&e); };
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = SDL_BUTTON_LEFT;
    down.button.x = 100;
    down.button.y = 200; // from the top of the window
    push(down);
    frame();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.getTouch(0).fingerId, 0);
    EXPECT_EQ(input.getTouch(0).phase, TouchPhase::Began);
    EXPECT_FLOAT_EQ(input.getTouch(0).position.x, 100);
    EXPECT_FLOAT_EQ(input.getTouch(0).position.y, 760);

    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = 130;
    move.motion.y = 200;
    push(move);
    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.fingerId = 9876;
    finger.tfinger.x = 0.5f;
    finger.tfinger.y = 0.25f;
    push(finger);
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.scancode = SDL_SCANCODE_AC_BACK;
    push(key);
    frame();
    ASSERT_EQ(input.touchCount(), 2);
    EXPECT_EQ(input.getTouch(0).phase, TouchPhase::Moved);
    EXPECT_FLOAT_EQ(input.getTouch(0).deltaPosition.x, 30);
    EXPECT_EQ(input.getTouch(1).fingerId, 1); // touches count from 1; the mouse is 0
    EXPECT_FLOAT_EQ(input.getTouch(1).position.x, 270);
    EXPECT_FLOAT_EQ(input.getTouch(1).position.y, 720);
    EXPECT_TRUE(input.backKeyDown());

    key.type = SDL_KEYUP;
    push(key);
    frame(); // nothing new: the mouse holds still
    EXPECT_EQ(input.getTouch(0).phase, TouchPhase::Stationary);
    EXPECT_FALSE(input.backKeyDown());
    EXPECT_FALSE(input.keyHeld(Key::Back));
    SDL_Event up{};
    up.type = SDL_MOUSEBUTTONUP;
    up.button.button = SDL_BUTTON_LEFT;
    up.button.x = 130;
    up.button.y = 200;
    push(up);
    finger.type = SDL_FINGERUP;
    push(finger);
    key.type = SDL_KEYDOWN;
    key.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    push(key);
    frame();
    EXPECT_EQ(input.getTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(input.getTouch(1).phase, TouchPhase::Ended);
    EXPECT_TRUE(input.backKeyDown());
    frame();
    EXPECT_EQ(input.touchCount(), 0);
    // The freed finger id is handed out again.
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.fingerId = 555;
    push(finger);
    frame();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.getTouch(0).fingerId, 1);
}

TEST_F(RenderFixture, MouseWheelBecomesInput) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = -2;
    e.wheel.preciseY = -2.0f;
    e.wheel.mouseX = 100;
    e.wheel.mouseY = 200; // from the top of the window
    SDL_PushEvent(&e);
    frame();
    EXPECT_EQ(scene().input().scrollDelta(), (Vec2{0, -2}));
    EXPECT_EQ(scene().input().scrollPointer(), (Vec2{100, 760}));
    EXPECT_EQ(scene().input().touchCount(), 0);
    frame();
    EXPECT_EQ(scene().input().scrollDelta(), (Vec2{0, 0}));
}

// A mask of 200 x 200 pixels in the middle of the screen (x 170..370, y 380..580) over a red bar of
// 400 x 100 pixels (x 70..470, y 430..530) and a blue one below it, wholly outside.
TEST_F(RenderFixture, RectMaskCutsWhatItsChildrenDraw) {
    Object& ui = canvas();
    Object& mask = ui.createChild("Mask");
    mask.add<RectTransform>(Vec2{400, 400});
    mask.add<RectMask>();
    Object& bar = mask.createChild("Bar");
    bar.add<RectTransform>(Vec2{800, 200});
    bar.add<UIImage>(Color::rgb(0xff0000));
    Object& below = mask.createChild("Below");
    below.add<RectTransform>(Vec2{400, 100});
    below.transform.localPosition = {0, -300, 0};
    below.add<UIImage>(Color::rgb(0x0000ff));
    frame();
    EXPECT_TRUE(isRed(pixel(270, 480)));
    EXPECT_TRUE(isRed(pixel(171, 480)));
    EXPECT_TRUE(isRed(pixel(369, 480)));
    EXPECT_TRUE(isDark(pixel(168, 480)));
    EXPECT_TRUE(isDark(pixel(372, 480)));
    EXPECT_TRUE(isDark(pixel(100, 480)));
    EXPECT_EQ(count(isBlue), 0);
    // Without the mask the children draw whole; what comes after the mask is not cut.
    mask.get<RectMask>()->enabled = false;
    Object& after = ui.createChild("After");
    after.add<RectTransform>(Vec2{100, 100});
    after.transform.localPosition = {-400, 0, 0};
    after.add<UIImage>(Color::rgb(0x0000ff));
    frame();
    EXPECT_TRUE(isRed(pixel(100, 480)));
    EXPECT_TRUE(isBlue(pixel(270, 330)));
    EXPECT_TRUE(isBlue(pixel(70, 480)));
}

TEST_F(RenderFixture, SliderFollowsTheMouse) {
    Object& ui = canvas();
    Object& o = ui.createChild("Slider");
    o.add<RectTransform>(Vec2{800, 60}); // 400 x 30 px, centred: x 70..470
    Slider& slider = o.add<Slider>();
    slider.minValue = 0.5f;
    slider.maxValue = 2.0f;
    slider.setValueWithoutNotify(1.0f);
    std::vector<float> changes;
    slider.onValueChanged = [&](float v) { changes.push_back(v); };
    frame();
    const float handleRadius = 15; // px: the rect's height
    auto windowX = [&](float t) { return static_cast<int>(70 + handleRadius + t * (400 - 2 * handleRadius)); };
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = windowX(0.0f);
    e.button.y = 480;
    SDL_PushEvent(&e);
    frame();
    EXPECT_TRUE(slider.isDragging());
    EXPECT_NEAR(slider.value(), 0.5f, 0.01f);
    e.type = SDL_MOUSEMOTION;
    e.motion.x = windowX(1.0f) + 40; // past the end: clamped
    e.motion.y = 600;                // dragging may leave the bar
    SDL_PushEvent(&e);
    frame();
    EXPECT_FLOAT_EQ(slider.value(), 2.0f);
    e = {};
    e.type = SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = windowX(0.5f);
    e.button.y = 600;
    SDL_PushEvent(&e);
    frame();
    EXPECT_FALSE(slider.isDragging());
    EXPECT_NEAR(slider.value(), 1.25f, 0.01f);
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_FLOAT_EQ(changes[1], 2.0f);
    // A press beside the slider leaves it alone.
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.x = 270;
    e.button.y = 300;
    SDL_PushEvent(&e);
    frame();
    EXPECT_FALSE(slider.isDragging());
    EXPECT_EQ(changes.size(), 3u);
}

// The handle is drawn over the track and the fill, their soft edges too: inside the handle every
// pixel is the handle's own colour, whatever the value.
TEST_F(RenderFixture, ASlidersHandleCoversTheTrackAndFillUnderIt) {
    Object& ui = canvas();
    Object& o = ui.createChild("Slider");
    o.add<RectTransform>(Vec2{800, 60}); // 400 x 30 px, centred: x 70..470, y 465..495
    Slider& slider = o.add<Slider>();
    const float handleRadius = 15; // px: the rect's height
    for (float t : {0.0f, 0.37f, 0.5f, 1.0f}) {
        SCOPED_TRACE(t);
        slider.setValueWithoutNotify(t);
        frame();
        const float cx = 70 + handleRadius + t * (400 - 2 * handleRadius), cy = 480;
        int inside = 0, other = 0;
        for (int y = 465; y < 495; ++y)
            for (int x = static_cast<int>(cx - handleRadius); x <= static_cast<int>(cx + handleRadius); ++x) {
                const float dx = static_cast<float>(x) + 0.5f - cx, dy = static_cast<float>(y) + 0.5f - cy;
                if (dx * dx + dy * dy > (handleRadius - 2) * (handleRadius - 2)) continue;
                ++inside;
                const Rgb c = pixel(x, y);
                if (c.r != 255 || c.g != 255 || c.b != 255) ++other;
            }
        EXPECT_GT(inside, 400);
        EXPECT_EQ(other, 0) << "pixels of the handle's inside that are not its white";
    }
}

TEST_F(RenderFixture, PutsBackTheUrlOpenerItReplaced) {
    // The window back-end hands URLs to SDL_OpenURL while it lives (not called here: it would
    // start the desktop's opener); afterwards the opener from before is in place again.
    engine.reset();
    std::vector<std::string> opened;
    auto previous = UrlOpener::setHandler([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    {
        SdlBackend b;
        ASSERT_TRUE(b.init(EngineConfig{}));
    }
    EXPECT_TRUE(UrlOpener::open("mailto:someone@example.invalid"));
    EXPECT_EQ(opened, std::vector<std::string>{"mailto:someone@example.invalid"});
    UrlOpener::setHandler(previous);
}
