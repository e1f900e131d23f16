// The look of the gameplay screen: a dusk-violet stage with two spotlit dancers, arrows in the
// four lane colours (LaneColours.hpp), glowing hold tails, bursts of stars on hits.
// Everything is drawn from the engine's shapes; the dancers are skeleton files in
// assets/characters/.
#include <memory>
#include <string>
#include <tuple>

#include "app/art/CharacterAssets.hpp"
#include "app/art/FollowingSprite.hpp"
#include "app/art/GameplayArt.hpp"
#include "app/art/TintGroup.hpp"
#include "engine/Log.hpp"
#include "engine/Object.hpp"
#include "engine/anim/Animator.hpp"
#include "engine/anim/ParticleSystem.hpp"
#include "engine/anim/SkeletonAnimation.hpp"
#include "engine/anim/SkeletonData.hpp"
#include "engine/render/BackdropCache.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/render/Text.hpp"
#include "gameplay/StageNames.hpp"

namespace art {

using engine::AnimationClip;
using engine::AnimProperty;
using engine::Color;
using engine::Object;
using engine::ShapeKind;
using engine::Sprite;
using engine::Vec2;

namespace {

constexpr engine::Direction LANE_DIRECTIONS[4] = {engine::Direction::Left, engine::Direction::Down,
                                                  engine::Direction::Up, engine::Direction::Right};
constexpr const char* LANE_NAMES[4] = {"Left", "Down", "Up", "Right"};
using stage::HOLD_STATES;
using stage::KEY_STATES;
constexpr const char* REST_STATE = "Rest";

// Sorting orders in the world, back to front: stage, characters, tails, arrows, effects, texts.
constexpr int ORDER_STAGE = -100;
constexpr int ORDER_CHARACTER = 0;
constexpr int ORDER_TAIL = 10;
constexpr int ORDER_ARROW = 20;
constexpr int ORDER_EFFECT = 30;
constexpr int ORDER_CROSSHAIR = 40;
constexpr int ORDER_TEXT = 50;

// Where the dancers stand in the camera's frame (their feet); the stage lights them there.
constexpr Vec2 LEFT_SPOT{stage::LEFT_SPOT.x, stage::LEFT_SPOT.y};
constexpr Vec2 RIGHT_SPOT{stage::RIGHT_SPOT.x, stage::RIGHT_SPOT.y};

Color mix(Color a, Color b, float t) {
    return {engine::lerp(a.r, b.r, t), engine::lerp(a.g, b.g, t), engine::lerp(a.b, b.b, t), engine::lerp(a.a, b.a, t)};
}
Color lighter(Color c, float t) { return mix(c, Color{1, 1, 1, c.a}, t); }

Sprite& shapeChild(Object& parent, const std::string& name, ShapeKind kind, Vec2 size, Color color, int order,
                   Vec2 at = {0, 0}, float rotation = 0) {
    Object& o = parent.createChild(name);
    o.transform.localPosition = {at.x, at.y, 0.0f};
    o.transform.localRotation = rotation;
    auto& s = o.add<Sprite>(kind, size, color);
    s.sortingOrder = order;
    return s;
}

// A stand-in dancer for a skeleton file that cannot be read: a grey capsule that knows every
// animation name, so a broken install shows something wrong without stopping the run.
std::shared_ptr<const engine::SkeletonData> standInSkeleton(const std::string& name) {
    auto s = std::make_shared<engine::SkeletonData>();
    s->name = name + " (missing)";
    s->bones = {{"root", -1, 0, 0}};
    engine::SlotData body;
    body.name = "body";
    body.shape = engine::SlotShape::Capsule;
    body.width = 0.6f;
    body.height = 2.2f;
    body.y = 1.1f;
    body.color = Color::rgb(0x777777);
    s->slots.push_back(body);
    auto clip = [&](const std::string& n) { s->animations.push_back({n, 0.5f, {}}); };
    clip(stage::IDLE);
    clip(stage::HOST_IDLE);
    for (const stage::LaneNames* names : {&stage::POSES, &stage::POSES_LOOP, &stage::POSES_2, &stage::POSES_2_LOOP})
        for (const char* n : *names) clip(n);
    // Defeated, the capsule sways, topples over onto the floor and stays there.
    using engine::BoneProperty;
    const engine::BoneTimeline topple{
        0, BoneProperty::Rotate, {{0.0f, 0.0f}, {0.2f, -8.0f}, {0.9f, 90.0f}, {1.0f, 84.0f}, {1.1f, 90.0f}}};
    const engine::BoneTimeline lieOnTheFloor{0, BoneProperty::Translate, {{0.2f, 0.0f, 0.0f}, {0.9f, 0.0f, 0.3f}}};
    s->animations.push_back({stage::DEFEAT, 1.2f, {topple, lieOnTheFloor}});
    return s;
}

engine::SkeletonAnimation* addDancer(Object& obj, const std::string& name, const char* idle) {
    auto data = loadCharacter(name);
    if (!data) {
        engine::Log::error("character " + name + " has no skeleton at " + characterFile(name) +
                           "; a stand-in dances instead");
        data = standInSkeleton(name);
    }
    auto& sk = obj.add<engine::SkeletonAnimation>(std::move(data));
    sk.sortingOrder = ORDER_CHARACTER;
    sk.setAnimation(0, idle, true);
    obj.setActive(false);
    return &sk;
}

// A soft pool of light on the stage floor and a glow behind the dancer standing there.
void spotlight(Object& stage, const std::string& name, Vec2 feet, Color tint) {
    shapeChild(stage, name + "Halo", ShapeKind::Glow, {3.0f, 3.6f}, tint.withAlpha(0.16f), ORDER_STAGE + 2,
               {feet.x, feet.y + 1.4f});
    shapeChild(stage, name + "Pool", ShapeKind::Glow, {2.4f, 0.55f}, tint.withAlpha(0.35f), ORDER_STAGE + 4,
               {feet.x, feet.y - 0.02f});
    // A beam falling from above the view onto the dancer.
    Sprite& beam = shapeChild(stage, name + "Beam", ShapeKind::Triangle, {2.2f, 7.6f}, tint.withAlpha(0.0f),
                              ORDER_STAGE + 1, {feet.x * 0.8f, feet.y + 3.9f}, feet.x * 2.0f);
    beam.shape.direction = engine::Direction::Up;
    beam.gradient = true;
    beam.color = tint.withAlpha(0.09f);
    beam.gradientTop = tint.withAlpha(0.0f);
}

// A speaker stack at the side of the stage: a cabinet with two cones.
void speaker(Object& stage, const std::string& name, float x, float floorY) {
    const Color cabinet = Color::rgb(0x1c1733);
    const Color cone = Color::rgb(0x2e2752);
    Object& o = stage.createChild(name);
    o.transform.localPosition = {x, floorY, 0.0f};
    Sprite& box =
        shapeChild(o, "Cabinet", ShapeKind::RoundedRect, {1.1f, 2.0f}, cabinet, ORDER_STAGE + 3, {0.0f, 1.0f});
    box.shape.cornerRadius = 0.08f;
    box.gradient = true;
    box.gradientTop = lighter(cabinet, 0.06f);
    for (int i = 0; i < 2; ++i) {
        const float y = 0.55f + 0.85f * static_cast<float>(i);
        const float d = i == 0 ? 0.72f : 0.5f;
        shapeChild(o, "Cone" + std::to_string(i), ShapeKind::Circle, {d, d}, cone, ORDER_STAGE + 4, {0.0f, y});
        Sprite& rim = shapeChild(o, "Rim" + std::to_string(i), ShapeKind::Ring, {d, d}, Color::rgb(0x6a5acd, 0.35f),
                                 ORDER_STAGE + 5, {0.0f, y});
        rim.shape.thickness = 0.12f;
        shapeChild(o, "Cap" + std::to_string(i), ShapeKind::Circle, {d * 0.28f, d * 0.28f}, Color::rgb(0x4b3f86),
                   ORDER_STAGE + 5, {0.0f, y});
    }
}

} // namespace

TileParts buildTile(Object& tile) {
    TileParts parts;
    // Tails first, so the arrows (same tile, higher order) always sit on top of them.
    for (int lane = 0; lane < 4; ++lane) {
        const Color c = laneColor(lane);
        Object& tail = tile.createChild(std::string("Tail") + LANE_NAMES[lane]);
        auto& ts = tail.add<Sprite>(ShapeKind::RoundedRect, Vec2{0.46f, 1.0f}, c.withAlpha(0.6f));
        ts.shape.drawMode = engine::DrawMode::Sliced;
        ts.shape.cornerRadius = 0.23f;
        ts.pivot = {0.5f, 0.0f};
        ts.gradient = true;
        ts.gradientTop = lighter(c, 0.35f).withAlpha(0.6f);
        ts.sortingOrder = ORDER_TAIL;
        auto& anim = tail.add<engine::Animator>();
        anim.addState(REST_STATE);
        // While held the tail brightens and breathes a little wider.
        anim.addState("Glow", AnimationClip{}
                                  .key("", AnimProperty::Alpha, 0.0f, 0.75f)
                                  .key("", AnimProperty::Alpha, 0.18f, 1.0f)
                                  .key("", AnimProperty::Alpha, 0.36f, 0.75f)
                                  .key("", AnimProperty::ScaleX, 0.0f, 1.1f)
                                  .key("", AnimProperty::ScaleX, 0.18f, 1.3f)
                                  .key("", AnimProperty::ScaleX, 0.36f, 1.1f)
                                  .looping());
        anim.addTransition(REST_STATE, "Glow", stage::TAIL_GLOW_PARAMETER, true);
        anim.addTransition("Glow", REST_STATE, stage::TAIL_GLOW_PARAMETER, false);
        tail.setActive(false);
        parts.tails[static_cast<std::size_t>(lane)] = &anim;
    }
    for (int lane = 0; lane < 4; ++lane) {
        const Color c = laneColor(lane);
        Object& arrow = tile.createChild(std::string("Arrow") + LANE_NAMES[lane]);
        auto& s = arrow.add<Sprite>(ShapeKind::Arrow, Vec2{1.0f, 1.0f}, c);
        s.shape.direction = LANE_DIRECTIONS[lane];
        s.gradient = true;
        s.gradientTop = lighter(c, 0.45f);
        s.sortingOrder = ORDER_ARROW;
        // As on the title card: a glow in the lane's colour and a dark edge, which set the note off
        // the stage and the lane guides. Children of the arrow, so they scale and show with it,
        // and they fade with it.
        Object& glow = arrow.createChild("Glow");
        glow.add<FollowingSprite>(ShapeKind::Glow, Vec2{1.6f, 1.6f}, c.withAlpha(0.5f), s).sortingOrder =
            ORDER_ARROW - 2;
        Object& edge = arrow.createChild("Edge");
        auto& e = edge.add<FollowingSprite>(ShapeKind::Arrow, Vec2{1.14f, 1.14f}, Color::rgb(0x0c0a1c, 0.9f), s);
        e.shape.direction = LANE_DIRECTIONS[lane];
        e.sortingOrder = ORDER_ARROW - 1;
        arrow.setActive(false);
        parts.arrows[static_cast<std::size_t>(lane)] = &s;
    }
    return parts;
}

engine::SkeletonAnimation* buildCharacter(Object& obj, Character_Type type) {
    return addDancer(obj, characterName(type), stage::IDLE);
}

engine::SkeletonAnimation* buildHost(Object& obj) { return addDancer(obj, HOST_NAME, stage::HOST_IDLE); }

void buildShadow(Object& obj) {
    auto& s = obj.add<Sprite>(ShapeKind::Circle, Vec2{1.3f, 0.24f}, Color{0.02f, 0.0f, 0.06f, 0.45f});
    s.sortingOrder = ORDER_CHARACTER - 1;
}

engine::Sprite* buildCrosshair(Object& obj) {
    // The ring comes first: the gameplay takes the crosshair's width from the first sprite, and
    // keeps that width inside the view.
    auto& ring = obj.add<Sprite>(ShapeKind::Ring, Vec2{0.8f, 0.8f}, Color::rgb(0xffffff));
    ring.shape.thickness = 0.2f;
    ring.sortingOrder = ORDER_CROSSHAIR;
    shapeChild(obj, "Glow", ShapeKind::Glow, {1.5f, 1.5f}, Color::rgb(0xbfa8ff, 0.35f), ORDER_CROSSHAIR - 1);
    shapeChild(obj, "Dot", ShapeKind::Circle, {0.14f, 0.14f}, Color::rgb(0xffffff), ORDER_CROSSHAIR);
    // Four short ticks inside the ring, pointing at the dot like a sight; outside it they would
    // stick out of the view when the crosshair is steered to an edge.
    for (int i = 0; i < 4; ++i) {
        const bool vertical = i % 2 == 0;
        const float sign = i < 2 ? 1.0f : -1.0f;
        const Vec2 at = vertical ? Vec2{0.0f, 0.225f * sign} : Vec2{0.225f * sign, 0.0f};
        const Vec2 size = vertical ? Vec2{0.06f, 0.13f} : Vec2{0.13f, 0.06f};
        Sprite& t = shapeChild(obj, "Tick" + std::to_string(i), ShapeKind::RoundedRect, size,
                               Color::rgb(0xffffff, 0.9f), ORDER_CROSSHAIR, at);
        t.shape.cornerRadius = 0.03f;
    }
    return &ring;
}

void buildLaneDivider(Object& obj) {
    auto& s = obj.add<Sprite>(ShapeKind::Rectangle, Vec2{0.03f, 12.0f}, Color{0.85f, 0.8f, 1.0f, 0.2f});
    s.gradient = true;
    s.gradientTop = Color{0.85f, 0.8f, 1.0f, 0.04f};
    s.sortingOrder = ORDER_STAGE + 10;
}

void buildLaneMarks(Object& obj, int lane) {
    const Color c = laneColor(lane);
    // The guide: a faint band the lane's width and a brighter thread down its centre, both
    // strongest at the crosshair line and fading upwards; a short stretch runs on below it.
    for (const auto& [name, width, alpha] : {std::tuple{"Band", 0.78f, 0.07f}, std::tuple{"Thread", 0.04f, 0.22f}}) {
        Sprite& up = shapeChild(obj, std::string(name) + "Up", ShapeKind::Rectangle, {width, 12.0f}, c.withAlpha(alpha),
                                ORDER_STAGE + 8);
        up.pivot = {0.5f, 0.0f};
        up.gradient = true;
        up.gradientTop = c.withAlpha(alpha * 0.15f);
        Sprite& down = shapeChild(obj, std::string(name) + "Down", ShapeKind::Rectangle, {width, 3.0f},
                                  c.withAlpha(0.0f), ORDER_STAGE + 8);
        down.pivot = {0.5f, 1.0f};
        down.gradient = true;
        down.gradientTop = c.withAlpha(alpha);
    }
    // The receptor: the lane's arrow as a bright outline round a dark, faintly tinted middle,
    // under the notes that land on it.
    Sprite& outline =
        shapeChild(obj, "Receptor", ShapeKind::Arrow, {0.8f, 0.8f}, c.withAlpha(0.85f), ORDER_CHARACTER + 2);
    Sprite& hollow = shapeChild(obj, "ReceptorHollow", ShapeKind::Arrow, {0.62f, 0.62f}, Color::rgb(0x120d22, 0.92f),
                                ORDER_CHARACTER + 3);
    Sprite& tint =
        shapeChild(obj, "ReceptorTint", ShapeKind::Arrow, {0.62f, 0.62f}, c.withAlpha(0.2f), ORDER_CHARACTER + 4);
    for (Sprite* s : {&outline, &hollow, &tint}) s->shape.direction = LANE_DIRECTIONS[lane];
}

void buildStage(Object& obj, engine::Camera& camera) {
    const Color night = Color::rgb(0x120d22);
    camera.backgroundColor = night;
    const float floorY = LEFT_SPOT.y;
    // Nothing on the stage moves, so it is drawn once and copied each frame.
    obj.add<engine::BackdropCache>();

    // Sky: dark at the bottom where the notes are hit, a dusky violet high up.
    auto& sky = obj.add<Sprite>(ShapeKind::Rectangle, Vec2{12.0f, 12.2f}, night);
    sky.gradient = true;
    sky.gradientTop = Color::rgb(0x33205c);
    sky.sortingOrder = ORDER_STAGE;

    // Faint rings like the rims of a big speaker behind the stage.
    for (int i = 0; i < 3; ++i) {
        const float d = 3.2f + 1.9f * static_cast<float>(i);
        Sprite& ring = shapeChild(obj, "BackRing" + std::to_string(i), ShapeKind::Ring, {d, d},
                                  Color::rgb(0x8d6bff, 0.07f - 0.015f * static_cast<float>(i)), ORDER_STAGE + 1,
                                  {0.1f, floorY + 2.2f});
        ring.shape.thickness = 0.04f;
    }

    // A sprinkle of still stars in the upper half.
    static constexpr float STARS[][3] = {{-2.9f, 5.1f, 0.16f}, {-1.6f, 4.2f, 0.1f},  {-0.4f, 5.4f, 0.12f},
                                         {0.9f, 4.6f, 0.09f},  {2.2f, 5.3f, 0.14f},  {3.0f, 3.9f, 0.1f},
                                         {-3.1f, 3.2f, 0.08f}, {1.6f, 3.4f, 0.07f},  {-2.2f, 2.5f, 0.07f},
                                         {2.7f, 2.1f, 0.08f},  {-0.9f, 3.1f, 0.06f}, {0.3f, 2.6f, 0.06f}};
    int n = 0;
    for (const auto& s : STARS)
        shapeChild(obj, "Star" + std::to_string(n++), ShapeKind::Star, {s[2], s[2]}, Color::rgb(0xe8dcff, 0.35f),
                   ORDER_STAGE + 1, {s[0], s[1]});

    spotlight(obj, "LeftSpot", LEFT_SPOT, Color::rgb(0xc18cff));
    spotlight(obj, "RightSpot", RIGHT_SPOT, Color::rgb(0xffb38a));
    speaker(obj, "SpeakerLeft", -3.35f, floorY);
    speaker(obj, "SpeakerRight", 3.35f, floorY);

    // The stage floor: a lit front edge, the boards below fading into the dark.
    Sprite& floor = shapeChild(obj, "Floor", ShapeKind::Rectangle, {12.0f, 1.3f}, Color::rgb(0x140f28), ORDER_STAGE + 3,
                               {0.0f, floorY - 0.65f});
    floor.gradient = true;
    floor.gradientTop = Color::rgb(0x2b2150);
    shapeChild(obj, "FloorEdge", ShapeKind::Rectangle, {12.0f, 0.05f}, Color::rgb(0x8d6bff, 0.55f), ORDER_STAGE + 4,
               {0.0f, floorY - 1.3f});
    shapeChild(obj, "FloorLine", ShapeKind::Rectangle, {12.0f, 0.03f}, Color::rgb(0x5a47a8, 0.6f), ORDER_STAGE + 4,
               {0.0f, floorY});
    for (int i = 0; i < 7; ++i) {
        const float x = -3.0f + static_cast<float>(i);
        shapeChild(obj, "Footlight" + std::to_string(i), ShapeKind::Glow, {0.5f, 0.22f},
                   laneColor(i % 4).withAlpha(0.55f), ORDER_STAGE + 5, {x, floorY - 1.3f});
    }
}

engine::Animator* buildKeyAnimator(Object& obj, int lane) {
    const Color c = laneColor(lane);
    // Everything starts invisible: the animator's rest pose is what the scene holds when it binds.
    shapeChild(obj, "Flash", ShapeKind::Glow, {1.8f, 1.8f}, c.withAlpha(0.0f), ORDER_EFFECT);
    Sprite& ring =
        shapeChild(obj, "Ring", ShapeKind::Ring, {1.1f, 1.1f}, lighter(c, 0.2f).withAlpha(0.0f), ORDER_EFFECT + 1);
    ring.shape.thickness = 0.16f;
    Sprite& arrow =
        shapeChild(obj, "Arrow", ShapeKind::Arrow, {1.1f, 1.1f}, lighter(c, 0.45f).withAlpha(0.0f), ORDER_EFFECT + 2);
    arrow.shape.direction = LANE_DIRECTIONS[lane];

    auto& a = obj.add<engine::Animator>();
    a.addState(REST_STATE);
    a.addState(KEY_STATES[lane], AnimationClip{}
                                     .key("Flash", AnimProperty::Alpha, 0.0f, 0.9f)
                                     .key("Flash", AnimProperty::Alpha, 0.3f, 0.0f)
                                     .key("Ring", AnimProperty::Alpha, 0.0f, 1.0f)
                                     .key("Ring", AnimProperty::Alpha, 0.3f, 0.0f)
                                     .key("Ring", AnimProperty::ScaleX, 0.0f, 0.8f)
                                     .key("Ring", AnimProperty::ScaleX, 0.3f, 1.9f)
                                     .key("Ring", AnimProperty::ScaleY, 0.0f, 0.8f)
                                     .key("Ring", AnimProperty::ScaleY, 0.3f, 1.9f)
                                     .key("Arrow", AnimProperty::Alpha, 0.0f, 0.95f)
                                     .key("Arrow", AnimProperty::Alpha, 0.22f, 0.0f)
                                     .key("Arrow", AnimProperty::ScaleX, 0.0f, 1.0f)
                                     .key("Arrow", AnimProperty::ScaleX, 0.22f, 1.35f)
                                     .key("Arrow", AnimProperty::ScaleY, 0.0f, 1.0f)
                                     .key("Arrow", AnimProperty::ScaleY, 0.22f, 1.35f));
    return &a;
}

engine::Animator* buildKeyHoldAnimator(Object& obj) {
    auto& a = obj.add<engine::Animator>();
    a.addState(REST_STATE);
    for (int lane = 0; lane < 4; ++lane) {
        const Color c = laneColor(lane);
        const std::string path = "Lane" + std::to_string(lane);
        Object& group = obj.createChild(path);
        shapeChild(group, "Glow", ShapeKind::Glow, {1.9f, 1.9f}, c.withAlpha(0.0f), ORDER_EFFECT);
        Sprite& ring = shapeChild(group, "Ring", ShapeKind::Ring, {1.0f, 1.0f}, lighter(c, 0.3f).withAlpha(0.0f),
                                  ORDER_EFFECT + 1);
        ring.shape.thickness = 0.22f;
        a.addState(HOLD_STATES[lane], AnimationClip{}
                                          .key(path + "/Glow", AnimProperty::Alpha, 0.0f, 0.45f)
                                          .key(path + "/Glow", AnimProperty::Alpha, 0.15f, 0.8f)
                                          .key(path + "/Glow", AnimProperty::Alpha, 0.3f, 0.45f)
                                          .key(path + "/Ring", AnimProperty::Alpha, 0.0f, 0.7f)
                                          .key(path + "/Ring", AnimProperty::Alpha, 0.15f, 1.0f)
                                          .key(path + "/Ring", AnimProperty::Alpha, 0.3f, 0.7f)
                                          .key(path + "/Ring", AnimProperty::ScaleX, 0.0f, 1.0f)
                                          .key(path + "/Ring", AnimProperty::ScaleX, 0.15f, 1.25f)
                                          .key(path + "/Ring", AnimProperty::ScaleX, 0.3f, 1.0f)
                                          .key(path + "/Ring", AnimProperty::ScaleY, 0.0f, 1.0f)
                                          .key(path + "/Ring", AnimProperty::ScaleY, 0.15f, 1.25f)
                                          .key(path + "/Ring", AnimProperty::ScaleY, 0.3f, 1.0f)
                                          .looping());
    }
    return &a;
}

engine::ParticleSystem* buildLaneParticles(Object& obj, int lane) {
    // Stars in the lane's colour, with white sparks from a child system that plays along.
    auto& ps = obj.add<engine::ParticleSystem>();
    ps.burstCount = 14;
    ps.rateOverTime = 26.0f;
    ps.duration = 1.0f;
    ps.looping = true;
    ps.maxParticles = 48;
    ps.lifetimeMin = 0.3f;
    ps.lifetimeMax = 0.55f;
    ps.speedMin = 2.2f;
    ps.speedMax = 5.0f;
    ps.sizeMin = 0.12f;
    ps.sizeMax = 0.22f;
    ps.rotationMin = 0.0f;
    ps.rotationMax = 72.0f;
    ps.rotationSpeed = 300.0f;
    ps.startColor = lighter(laneColor(lane), 0.15f);
    ps.particleShape.kind = ShapeKind::Star;
    ps.gravity = {0.0f, -5.0f};
    ps.endSize = 0.35f;
    ps.radius = 0.15f;
    ps.sortingOrder = ORDER_EFFECT + 3;

    Object& sparks = obj.createChild("Sparks");
    auto& sp = sparks.add<engine::ParticleSystem>();
    sp.burstCount = 10;
    sp.rateOverTime = 18.0f;
    sp.duration = 1.0f;
    sp.looping = true;
    sp.maxParticles = 32;
    sp.lifetimeMin = 0.15f;
    sp.lifetimeMax = 0.3f;
    sp.speedMin = 3.0f;
    sp.speedMax = 6.5f;
    sp.sizeMin = 0.05f;
    sp.sizeMax = 0.09f;
    sp.startColor = Color::rgb(0xffffff);
    sp.particleShape.kind = ShapeKind::Circle;
    sp.endSize = 0.2f;
    sp.sortingOrder = ORDER_EFFECT + 4;
    return &ps;
}

void buildJudgement(Object& obj, Judgement which) {
    struct Look {
        const char* text;
        unsigned fill, outline, glow;
    };
    static constexpr Look LOOKS[3] = {
        {"PERFECT", 0xffd93d, 0x6b2c00, 0xffb020},
        {"BAD", 0x7fd6ff, 0x0b2a4a, 0x3a86ff},
        {"MISS", 0xff5470, 0x3d0010, 0xff1f4b},
    };
    const Look& look = LOOKS[static_cast<int>(which)];
    // The group is the object's first tintable, so the gameplay's fade takes the glow and the
    // stars along with the word.
    obj.add<TintGroup>();
    auto& t = obj.add<engine::Text>(look.text, 0.78f, Color::rgb(look.fill));
    t.bold = true;
    t.outlineWidth = 0.06f;
    t.outlineColor = Color::rgb(look.outline);
    t.sortingOrder = ORDER_TEXT;
    const float width = 0.55f * 0.78f * static_cast<float>(std::char_traits<char>::length(look.text));
    shapeChild(obj, "Glow", ShapeKind::Glow, {width + 1.2f, 1.5f}, Color::rgb(look.glow, 0.4f), ORDER_TEXT - 1);
    if (which == Judgement::Perfect) {
        for (int side = -1; side <= 1; side += 2) {
            const float x = static_cast<float>(side) * (width * 0.5f + 0.45f);
            shapeChild(obj, side < 0 ? "StarLeft" : "StarRight", ShapeKind::Star, {0.42f, 0.42f}, Color::rgb(0xfff3b0),
                       ORDER_TEXT, {x, 0.05f}, static_cast<float>(side) * 12.0f);
        }
    }
}

engine::Text* buildStreakCounter(Object& obj) {
    auto& t = obj.add<engine::Text>("", 0.5f, Color::rgb(0xfff3b0));
    t.bold = true;
    t.outlineWidth = 0.045f;
    t.outlineColor = Color::rgb(0x6b2c00);
    t.sortingOrder = ORDER_TEXT;
    return &t;
}

} // namespace art
