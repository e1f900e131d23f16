#include "app/TitleCard.hpp"

#include <cmath>
#include <numbers>

#include "app/art/LaneColours.hpp"
#include "engine/Scene.hpp"
#include "engine/render/BackdropCache.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/render/Text.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/RectTransform.hpp"

using engine::Color;
using engine::Direction;
using engine::ShapeKind;
using engine::Sprite;
using engine::Vec2;
using engine::Vec3;

namespace app {

namespace {

constexpr float TWO_PI = 2.0f * std::numbers::pi_v<float>;

// Gentle motion for the title card's shapes: a bob up and down, a pulse of the scale and a slow
// turn, each a sine (or a steady rate) of the engine clock.
class Drift : public engine::Component {
public:
    float bobHeight = 0; // world units
    float pulse = 0;     // fraction of the scale
    float spin = 0;      // degrees per second
    float period = 2.0f; // seconds
    float phase = 0;     // fraction of a period

    void start() override {
        base_ = transform().localPosition;
        baseScale_ = transform().localScale;
    }
    void update() override {
        const float t = static_cast<float>(time().time);
        const float s = std::sin(TWO_PI * (t / period + phase));
        transform().localPosition = {base_.x, base_.y + bobHeight * s, base_.z};
        const float k = 1.0f + pulse * std::max(0.0f, s) * std::max(0.0f, s);
        transform().localScale = {baseScale_.x * k, baseScale_.y * k, baseScale_.z};
        transform().localRotation += spin * time().deltaTime;
    }

private:
    Vec3 base_;
    Vec3 baseScale_{1, 1, 1};
};

Sprite& shape(engine::Object& parent, const char* name, ShapeKind kind, Vec2 at, Vec2 size, Color color,
              int order = 0) {
    engine::Object& o = parent.createChild(name);
    o.transform.localPosition = {at.x, at.y, 0};
    Sprite& s = o.add<Sprite>(kind, size, color);
    s.sortingOrder = order;
    return s;
}

Color lighter(Color c, float t) {
    return {engine::lerp(c.r, 1.0f, t), engine::lerp(c.g, 1.0f, t), engine::lerp(c.b, 1.0f, t), c.a};
}

constexpr float LANE_X[4] = {-1.65f, -0.55f, 0.55f, 1.65f};

} // namespace

void buildSky(engine::Object& root) {
    engine::Object& camObject = root.createChild("Camera");
    camObject.transform.localPosition = {0, 0, -10};
    auto& cam = camObject.add<engine::Camera>();
    cam.orthographicSize = 6.0f;
    cam.backgroundColor = Color::rgb(0x0c0a1c);

    // Night-sky backdrop: a gradient and a few large, faint glows.
    engine::Object& sky = root.createChild("Sky");
    Sprite& backdrop = shape(sky, "Gradient", ShapeKind::Rectangle, {0, 0}, {12.0f, 12.2f}, Color::rgb(0x07071a), -100);
    backdrop.gradient = true;
    backdrop.gradientTop = Color::rgb(0x2b1452);
    shape(sky, "GlowHigh", ShapeKind::Glow, {0.0f, 2.4f}, {7.6f, 7.6f}, Color::rgb(0x8a4dff, 0.38f), -90);
    shape(sky, "GlowCore", ShapeKind::Glow, {0.0f, 2.6f}, {5.0f, 5.0f}, Color::rgb(0xb07aff, 0.22f), -89);
    shape(sky, "GlowLow", ShapeKind::Glow, {-2.4f, -4.8f}, {5.6f, 5.6f}, Color::rgb(0xff4f9a, 0.30f), -88);
    shape(sky, "GlowSide", ShapeKind::Glow, {3.2f, -0.8f}, {4.5f, 4.5f}, Color::rgb(0x35d0ff, 0.22f), -87);
    // Specks of stars at fixed places, so every run draws the same frame.
    static constexpr float SPECKS[][3] = {{-2.9f, 5.3f, 0.10f}, {-1.4f, 4.6f, 0.06f},  {0.7f, 5.6f, 0.08f},
                                          {2.6f, 4.9f, 0.12f},  {3.0f, 2.4f, 0.06f},   {-3.0f, 1.9f, 0.08f},
                                          {-2.2f, 0.4f, 0.05f}, {2.1f, 0.9f, 0.07f},   {-0.6f, 3.8f, 0.05f},
                                          {1.5f, 3.5f, 0.05f},  {-3.1f, -1.2f, 0.06f}, {3.1f, -2.6f, 0.05f}};
    for (const auto& s : SPECKS)
        shape(sky, "Speck", ShapeKind::Circle, {s[0], s[1]}, {s[2], s[2]}, Color::rgb(0xe8e0ff, 0.8f), -80);

    // Still: drawn once into a texture and copied while it stays the same.
    sky.add<engine::BackdropCache>();
}

engine::Object& buildTitleArt(engine::Object& root) {
    buildSky(root);

    // The play field in miniature: four lanes, a hit line with ring receptors, a hold tail and
    // the four arrows floating above it.
    engine::Object& field = root.createChild("Field");
    field.transform.localPosition = {0, -2.6f, 0};
    for (int i = 0; i < 4; ++i) {
        // Rectangles: their gradients are drawn as flat bands, much cheaper than shaded ones.
        Sprite& lane =
            shape(field, "Lane", ShapeKind::Rectangle, {LANE_X[i], -3.6f}, {1.0f, 5.9f}, art::laneColor(i, 0.0f), -50);
        lane.pivot = {0.5f, 0.0f};
        lane.gradient = true;
        lane.gradientTop = art::laneColor(i, 0.12f);
    }
    Sprite& hitLine =
        shape(field, "HitLine", ShapeKind::RoundedRect, {0, -1.5f}, {4.6f, 0.05f}, Color::rgb(0xffffff, 0.35f), -40);
    hitLine.shape.cornerRadius = 0.025f;
    for (int i = 0; i < 4; ++i) {
        Sprite& ring = shape(field, "Receptor", ShapeKind::Ring, {LANE_X[i], -1.5f}, {0.95f, 0.95f},
                             art::laneColor(i, 0.55f), -30);
        ring.shape.thickness = 0.12f;
    }
    // A hold tail rises out of the up arrow; its pivot sits at its base.
    Sprite& tail =
        shape(field, "HoldTail", ShapeKind::Circle, {LANE_X[2], 0.4f}, {0.42f, 2.3f}, art::laneColor(2, 0.25f), -20);
    tail.shape.drawMode = engine::DrawMode::Sliced;
    tail.pivot = {0.5f, 0.0f};
    tail.gradient = true;
    tail.gradientTop = art::laneColor(2, 0.05f);

    const Direction dirs[4] = {Direction::Left, Direction::Down, Direction::Up, Direction::Right};
    const float heights[4] = {0.9f, -0.3f, 0.4f, 1.5f};
    for (int i = 0; i < 4; ++i) {
        engine::Object& arrow = field.createChild("Arrow");
        arrow.transform.localPosition = {LANE_X[i], heights[i], 0};
        auto& drift = arrow.add<Drift>();
        drift.bobHeight = 0.18f;
        drift.period = 2.4f;
        drift.phase = 0.17f * static_cast<float>(i);
        shape(arrow, "Glow", ShapeKind::Glow, {0, 0}, {1.7f, 1.7f}, art::laneColor(i, 0.55f), 0);
        Sprite& edge = shape(arrow, "Edge", ShapeKind::Arrow, {0, 0}, {1.16f, 1.16f}, Color::rgb(0x0c0a1c, 0.9f), 1);
        edge.shape.direction = dirs[i];
        Sprite& body = shape(arrow, "Body", ShapeKind::Arrow, {0, 0}, {1.0f, 1.0f}, art::laneColor(i), 2);
        body.shape.direction = dirs[i];
        body.gradient = true;
        body.gradientTop = lighter(body.color, 0.5f);
    }

    // A star above the title.
    engine::Object& star = root.createChild("Star");
    star.transform.localPosition = {0.0f, 4.45f, 0}; // under the level screen's header
    auto& spin = star.add<Drift>();
    spin.spin = 24.0f;
    spin.pulse = 0.06f;
    spin.period = 3.0f;
    shape(star, "Halo", ShapeKind::Glow, {0, 0}, {2.0f, 2.0f}, Color::rgb(0xffd34d, 0.55f), 5);
    Sprite& starBody = shape(star, "Body", ShapeKind::Star, {0, 0}, {1.25f, 1.25f}, Color::rgb(0xffb627), 6);
    starBody.gradient = true;
    starBody.gradientTop = Color::rgb(0xfff07a);

    // Three lives under the field; the middle one beats.
    for (float x : {-0.75f, 0.75f})
        shape(root, "Life", ShapeKind::Heart, {x, -5.0f}, {0.5f, 0.45f}, Color::rgb(0xff3f7f, 0.6f), 6);
    engine::Object& heart = root.createChild("Heart");
    heart.transform.localPosition = {0.0f, -5.0f, 0};
    auto& beat = heart.add<Drift>();
    beat.pulse = 0.16f;
    beat.period = 0.9f;
    shape(heart, "Glow", ShapeKind::Glow, {0, 0}, {1.3f, 1.3f}, Color::rgb(0xff3f7f, 0.45f), 5);
    Sprite& heartBody = shape(heart, "Body", ShapeKind::Heart, {0, 0}, {0.62f, 0.56f}, Color::rgb(0xff3f7f), 6);
    heartBody.gradient = true;
    heartBody.gradientTop = Color::rgb(0xff8fb5);

    // Words on the UI canvas, laid out in 1080 x 1920 reference units.
    engine::Object& ui = root.createChild("Canvas");
    ui.add<engine::Canvas>();
    engine::Object& title = ui.createChild("Title");
    title.add<engine::RectTransform>(Vec2{1000, 220});
    title.transform.localPosition = {0, 500, 0};
    auto& titleText = title.add<engine::Text>("Tamberlit", 190.0f, Color::rgb(0xfff6ff));
    titleText.bold = true;
    titleText.outlineWidth = 5.0f;
    titleText.outlineColor = Color::rgb(0x6a2fd0);
    titleText.shadow = true;
    titleText.shadowOffset = {0, -12};
    titleText.shadowColor = Color::rgb(0x05040f, 0.6f);

    engine::Object& subtitle = ui.createChild("Subtitle");
    subtitle.add<engine::RectTransform>(Vec2{1000, 90});
    subtitle.transform.localPosition = {0, 360, 0};
    subtitle.add<engine::Text>("follow the beat, catch the light", 50.0f, Color::rgb(0xc9b8ff));

    engine::Object& version = ui.createChild("Version");
    auto& vr = version.add<engine::RectTransform>(Vec2{600, 60});
    vr.setAnchor({0.5f, 0.0f});
    vr.pivot = {0.5f, 0.0f};
    version.transform.localPosition = {0, 40, 0};
    version.add<engine::Text>(std::string("version ") + TAMBERLIT_VERSION, 34.0f, Color::rgb(0x8c80b8, 0.8f));

    return ui;
}

} // namespace app
