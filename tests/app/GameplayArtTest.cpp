// The gameplay screen's art: the dancers' skeleton files (every animation the choreography names,
// poses that read as their direction, loops that repeat seamlessly), the tile's arrows and
// glowing tails, the effect animators' state names, and every builder on a running scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <SDL.h>
#include <unistd.h>

#include "app/art/CharacterAssets.hpp"
#include "app/art/GameplayArt.hpp"
#include "engine/Engine.hpp"
#include "engine/Log.hpp"
#include "engine/OffscreenEngine.hpp"
#include "engine/Scene.hpp"
#include "engine/anim/Animator.hpp"
#include "engine/anim/DrawnShape.hpp"
#include "engine/anim/ParticleSystem.hpp"
#include "engine/anim/SkeletonAnimation.hpp"
#include "engine/anim/SkeletonData.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/render/Text.hpp"
#include "engine/render/Tintable.hpp"

using namespace engine;

namespace {

constexpr const char* BASES[4] = {"Note-Down", "Note-Left", "Note-Right", "Note-Up"};
constexpr const char* SUFFIXES[4] = {"", "-Loop", "-2", "-2-Loop"};

// Counts the enum from 0 up to Quaddrel, so a new character has to be placed before Quaddrel,
// without gaps, or it is never tested. The host is not in the enum and is added by name.
std::vector<std::string> dancerNames() {
    std::vector<std::string> names;
    for (int i = 0; i <= static_cast<int>(Character_Type::Quaddrel); ++i)
        names.push_back(art::characterName(static_cast<Character_Type>(i)));
    names.push_back(art::HOST_NAME);
    return names;
}

// Two fixed names and 4 x 4 combinations make 18; "Note-Left" with "-2-Loop" gives
// "Note-Left-2-Loop", for example.
std::vector<std::string> requiredAnimations() {
    std::vector<std::string> names{"Idle", "dies"};
    for (const char* b : BASES)
        for (const char* s : SUFFIXES) names.push_back(std::string(b) + s);
    return names;
}

// The box around every shape of a skeleton in its current pose, skeleton units.
Rect shapeBounds(const SkeletonAnimation& sk) {
    std::vector<DrawnShape> shapes;
    sk.collectShapes(shapes, Affine2{});
    // The box starts inside out, so the first corner replaces all four limits. With no shapes at
    // all it stays that way and yields a huge origin and a negative size, which the range checks
    // of the callers reject.
    float x0 = std::numeric_limits<float>::max(), y0 = x0, x1 = -x0, y1 = -x0;
    for (const DrawnShape& s : shapes) {
        // All four corners are needed because the transform may rotate. A unit square turned by 45
        // degrees about its min corner puts min at (0, 0) and max at (0, 1.41): those two alone
        // would give a width of 0 instead of 1.41.
        for (Vec2 corner :
             {s.box.min(), s.box.max(), Vec2{s.box.x, s.box.y + s.box.height}, Vec2{s.box.x + s.box.width, s.box.y}}) {
            const Vec2 p = s.toTarget.apply(corner);
            x0 = std::min(x0, p.x);
            y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x);
            y1 = std::max(y1, p.y);
        }
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// One dancer on its own object, outside any engine: the skeleton is driven by advance().
struct Dancer {
    // The order of the members matters: each is initialised from the one before it, `obj` from
    // `scene` and `sk` from `obj`, and they are destroyed in reverse, so the scene outlives both
    // references.
    Scene scene;
    Object& obj = scene.createObject("Dancer");
    SkeletonAnimation& sk;
    explicit Dancer(const std::string& name) : sk(obj.add<SkeletonAnimation>(art::loadCharacter(name))) {}

    Vec2 bone(const std::string& b) const {
        // An unknown bone gives NaN rather than zero. Ordered comparisons with NaN are false, so a
        // direct check on a missing bone fails instead of passing by chance on a plausible
        // position.
        auto w = sk.boneLocal(b);
        return w ? w->position : Vec2{NAN, NAN};
    }
    // Plays `animation` from its start for `seconds`.
    void pose(const std::string& animation, float seconds) {
        // Setting track 0 again restarts the clip, so consecutive calls don't continue from each
        // other's time. To move on within a clip, call sk.advance() directly, as the idle check
        // does.
        sk.setAnimation(0, animation, false);
        sk.advance(seconds);
    }
    // Drops whatever is playing. The tests read their reference bone positions after this and
    // before the first pose(), since every later limit is relative to those.
    void setupPose() { sk.clearTracks(); }
};

// The parameter is the dancer's name, and each test loads that dancer's file afresh, so no pose
// carries over from one test to another.
class EveryDancer : public ::testing::TestWithParam<std::string> {};

} // namespace

TEST_P(EveryDancer, FileLoadsWithEveryAnimationTheChoreographyNames) {
    LogCapture log;
    auto data = art::loadCharacter(GetParam());
    // The loader's own first log line becomes the failure message, so the capture has to exist
    // before the load. The empty check guards the index when nothing was logged.
    ASSERT_NE(data, nullptr) << art::characterFile(GetParam()) << ": " << (log.lines().empty() ? "" : log.lines()[0]);
    EXPECT_EQ(data->name, GetParam());
    for (const std::string& a : requiredAnimations()) {
        const SkeletonClip* clip = data->findAnimation(a);
        ASSERT_NE(clip, nullptr) << GetParam() << " lacks " << a;
        EXPECT_GT(clip->duration, 0.2f) << a;
        EXPECT_FALSE(clip->timelines.empty()) << a << " moves nothing";
    }
    // Comparing two booleans checks both directions at once: the host must have the clip, and a
    // dancer who has it without being the host fails as well.
    EXPECT_EQ(data->findAnimation("Dancing-Beat") != nullptr, GetParam() == art::HOST_NAME)
        << "only the host has the beat dance";
}

TEST_P(EveryDancer, StandsOnItsOriginAndIsAboutTwoAndAHalfUnitsTall) {
    Dancer d(GetParam());
    const Rect box = shapeBounds(d.sk);
    // y points up, so box.y is the lowest edge of any shape. The tolerance of 0.02 allows neither
    // floating nor sunken feet.
    EXPECT_NEAR(box.y, 0.0f, 0.02f) << "the feet are at the origin";
    EXPECT_GT(box.height, 1.9f);
    EXPECT_LT(box.height, 3.1f);
    EXPECT_LT(box.width, 2.2f) << "it must fit beside the note lanes";
    // The middle is the left edge plus half the width: a box from -0.9 to 1.1 has its middle at
    // 0.1 and passes, while one from -0.5 to 1.5 has it at 0.5 and fails.
    EXPECT_NEAR(box.x + box.width * 0.5f, 0.0f, 0.35f) << "centred on its origin";
}

TEST_P(EveryDancer, LoopsEndWhereTheyStart) {
    auto data = art::loadCharacter(GetParam());
    ASSERT_NE(data, nullptr);
    // Only clips meant to repeat belong here; the plain "Note-…" moves and "dies" play once and
    // may end anywhere.
    std::vector<std::string> loops{"Idle"};
    for (const char* b : BASES) {
        loops.push_back(std::string(b) + "-Loop");
        loops.push_back(std::string(b) + "-2-Loop");
    }
    if (GetParam() == art::HOST_NAME) loops.push_back("Dancing-Beat");
    for (const std::string& name : loops) {
        const SkeletonClip* clip = data->findAnimation(name);
        ASSERT_NE(clip, nullptr) << name;
        // A loop jumps from its last key back to its first, so the two must hold the same values.
        // They must also sit exactly at 0 and at the clip's end, otherwise the seam would fall
        // somewhere these two keys don't describe.
        for (const BoneTimeline& t : clip->timelines) {
            const BoneKey& first = t.keys.front();
            const BoneKey& last = t.keys.back();
            EXPECT_FLOAT_EQ(first.time, 0.0f) << name;
            EXPECT_NEAR(last.time, clip->duration, 1e-4f) << name;
            EXPECT_NEAR(first.x, last.x, 1e-3f) << name << " bone " << data->bones[t.bone].name;
            EXPECT_NEAR(first.y, last.y, 1e-3f) << name << " bone " << data->bones[t.bone].name;
        }
    }
}

// The poses must read from across the screen: left and right throw a hand that way and lean,
// up raises both hands over the shoulders, down crouches with the feet kept on the floor.
TEST_P(EveryDancer, PosesReadAsTheirDirection) {
    Dancer d(GetParam());
    d.setupPose();
    const Vec2 hip0 = d.bone("hip");
    const Vec2 handL0 = d.bone("handL"), handR0 = d.bone("handR");
    const Vec2 footL0 = d.bone("footL"), footR0 = d.bone("footR");
    // The shoulder height is taken once from the standing pose, as the fixed line the raised hands
    // are compared with.
    const float shoulders = d.bone("upperArmL").y;
    ASSERT_FALSE(std::isnan(hip0.x)) << "the rig's bones are named hip, handL, handR, footL, footR, upperArmL";

    // The two loops spell out the four suffixes "", "-Loop", "-2" and "-2-Loop", so each direction
    // is judged in all its forms by the same limits.
    for (const char* variant : {"", "-2"}) {
        for (const char* kind : {"", "-Loop"}) {
            const std::string v = std::string(variant) + kind;
            SCOPED_TRACE(GetParam() + " variant '" + v + "'");
            d.pose("Note-Left" + v, 0.2f);
            // Either hand may make the throw, so the leftmost hand now is compared with the
            // leftmost hand at rest. With hands resting at -0.5 and 0.5, one of them has to get
            // below -0.7.
            EXPECT_LT(std::min(d.bone("handL").x, d.bone("handR").x), std::min(handL0.x, handR0.x) - 0.2f);
            EXPECT_LT(d.bone("head").x, -0.05f) << "leans left";

            d.pose("Note-Right" + v, 0.2f);
            EXPECT_GT(std::max(d.bone("handL").x, d.bone("handR").x), std::max(handL0.x, handR0.x) + 0.2f);
            EXPECT_GT(d.bone("head").x, 0.05f) << "leans right";

            d.pose("Note-Up" + v, 0.2f);
            // The root's height is taken off so that a hop doesn't pass for raised hands. With
            // shoulders at 1.7 and the root up by 0.3, a hand at 1.9 counts as 1.6 and fails.
            const float lift = d.bone("root").y;
            EXPECT_GT(d.bone("handL").y - lift, shoulders);
            EXPECT_GT(d.bone("handR").y - lift, shoulders);

            d.pose("Note-Down" + v, 0.2f);
            // Hip and feet are checked together: lowering the whole body would also bring the hip
            // down, but it would push the feet through the floor.
            EXPECT_LT(d.bone("hip").y, hip0.y - 0.12f) << "crouches";
            EXPECT_NEAR(d.bone("footL").y, footL0.y, 0.02f) << "the feet stay on the floor";
            EXPECT_NEAR(d.bone("footR").y, footR0.y, 0.02f);
        }
    }
    // The second set is another move, not the first one again.
    d.pose("Note-Left", 0.3f);
    // Both sets are sampled at the same 0.3 s, so the distance comes from a different move and not
    // from a different moment of one move.
    const Vec2 first = d.bone("handR");
    d.pose("Note-Left-2", 0.3f);
    EXPECT_GT(std::hypot(d.bone("handR").x - first.x, d.bone("handR").y - first.y), 0.2f);
    // The idle dance moves.
    d.pose("Idle", 0.0f);
    // The pose at time zero is the starting point, and the advance below continues the same clip
    // because the animation isn't set again.
    const Vec2 a = d.bone("handL");
    d.sk.advance(0.25f);
    EXPECT_GT(std::hypot(d.bone("handL").x - a.x, d.bone("handL").y - a.y), 0.03f);
}

// The defeat is played once while the continue countdown runs: a fall of about a second that
// ends low on the floor with the arms dropped, and holds its last keys.
TEST_P(EveryDancer, DiesFallsToTheFloorAndStaysDown) {
    Dancer d(GetParam());
    d.setupPose();
    const float head0 = d.bone("head").y, hip0 = d.bone("hip").y;
    const SkeletonClip* clip = d.sk.skeletonData()->findAnimation("dies");
    ASSERT_NE(clip, nullptr);
    EXPECT_GE(clip->duration, 1.0f);
    EXPECT_LE(clip->duration, 1.6f);
    // A timeline may finish before the clip does, but a key later than the clip's end would never
    // be reached.
    for (const BoneTimeline& t : clip->timelines)
        EXPECT_LE(t.keys.back().time, clip->duration + 1e-4f)
            << "bone " << d.sk.skeletonData()->bones[t.bone].name << " would be held mid-move";

    d.sk.setAnimation(0, "dies", false);
    // Holds one position per bone, in the order of the skeleton's bones. It is filled before the
    // first advance, so the step from standing into the first frame of the fall is measured too.
    std::vector<Vec2> before;
    for (const BoneData& b : d.sk.skeletonData()->bones) before.push_back(d.bone(b.name));
    // Runs half a second past the clip's end, so the floor and jump checks also cover the held
    // final pose.
    for (float t = 0; t < clip->duration + 0.5f; t += 1.0f / 60.0f) {
        d.sk.advance(1.0f / 60.0f);
        SCOPED_TRACE(GetParam() + " at " + std::to_string(t) + " s");
        EXPECT_GT(shapeBounds(d.sk).y, -0.25f) << "nothing sinks through the floor (a coat may spread on it)";
        // A key that turns a limb the long way round shows as a jump between two frames.
        for (std::size_t i = 0; i < before.size(); ++i) {
            const Vec2 now = d.bone(d.sk.skeletonData()->bones[i].name);
            // 0.4 units in a sixtieth of a second is a speed of 24 units per second, far above
            // what a fall of this size needs, so only a real jump trips it.
            EXPECT_LT(std::hypot(now.x - before[i].x, now.y - before[i].y), 0.4f) << d.sk.skeletonData()->bones[i].name;
            before[i] = now;
        }
    }
    // The finished animation has to stay on its track, marked complete; a track that emptied
    // itself would no longer hold the dancer down.
    ASSERT_NE(d.sk.current(0), nullptr);
    EXPECT_TRUE(d.sk.current(0)->complete);
    // These limits scale with each dancer's own standing height, so short and tall ones are judged
    // alike: a head that stood at 2.0 must end below 1.2.
    EXPECT_LT(d.bone("head").y, head0 * 0.6f) << "down, not standing";
    EXPECT_LT(d.bone("hip").y, hip0 * 0.4f) << "the legs gave way";
    EXPECT_LT(d.bone("handL").y, d.bone("upperArmL").y) << "the arms dropped";
    EXPECT_LT(d.bone("handR").y, d.bone("upperArmR").y);
}

// The dancer's name becomes part of the test's name. GoogleTest accepts only letters, digits and
// underscores there and requires unique names, so a dancer's name has to keep to that.
INSTANTIATE_TEST_SUITE_P(Cast, EveryDancer, ::testing::ValuesIn(dancerNames()),
                         [](const auto& info) { return info.param; });

TEST(GameplayArt, DancersLookDifferentFromEachOther) {
    // No two files share a palette, and the outlines range from short to tall and slim to wide.
    std::set<std::set<std::string>> palettes;
    // The starting values lie outside any height or width the other tests accept, so the first
    // dancer replaces all four.
    float shortest = 10, tallest = 0, slimmest = 10, widest = 0;
    for (const std::string& name : dancerNames()) {
        Dancer d(name);
        const Rect box = shapeBounds(d.sk);
        shortest = std::min(shortest, box.height);
        tallest = std::max(tallest, box.height);
        slimmest = std::min(slimmest, box.width);
        widest = std::max(widest, box.width);
        // Channels are rounded to whole steps of 255, so tiny float differences can't make equal
        // palettes look distinct: 0.5 becomes 128. Alpha is left out, so two palettes that differ
        // only in transparency count as the same.
        std::set<std::string> colours;
        for (const SlotData& s : d.sk.skeletonData()->slots)
            colours.insert(std::to_string(std::lround(s.color.r * 255)) + "," +
                           std::to_string(std::lround(s.color.g * 255)) + "," +
                           std::to_string(std::lround(s.color.b * 255)));
        palettes.insert(colours);
    }
    // Equal palettes collapse into one entry, so the set is smaller than the cast as soon as two
    // dancers match.
    EXPECT_EQ(palettes.size(), dancerNames().size());
    EXPECT_GT(tallest - shortest, 0.6f);
    EXPECT_GT(widest - slimmest, 0.4f);
}

TEST(GameplayArt, BuiltDancersIdleInactiveAndTheHostDancesTheBeat) {
    Scene scene;
    for (int i = 0; i <= static_cast<int>(Character_Type::Quaddrel); ++i) {
        Object& o = scene.createObject("C");
        SkeletonAnimation* sk = art::buildCharacter(o, static_cast<Character_Type>(i));
        ASSERT_NE(sk, nullptr);
        EXPECT_FALSE(o.activeSelf()) << "the gameplay places and shows it";
        ASSERT_NE(sk->current(0), nullptr);
        EXPECT_EQ(sk->current(0)->animationName, "Idle");
        EXPECT_TRUE(sk->current(0)->loop);
    }
    Object& h = scene.createObject("Host");
    SkeletonAnimation* host = art::buildHost(h);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->current(0)->animationName, "Dancing-Beat");
    EXPECT_TRUE(host->hasAnimation("Note-Left-2")) << "opponent notes of the second set also reach the host";
}

TEST(GameplayArt, MissingCharacterFileIsReportedByName) {
    // Must be in place before the load, as the name is looked for in what the load itself logs.
    LogCapture log;
    EXPECT_EQ(art::loadCharacter("NoSuchDancer"), nullptr);
    EXPECT_TRUE(log.contains("NoSuchDancer"));
}

TEST(GameplayArt, TileHasFourArrowsAndFourTailsThatGlowWhilePlaying) {
    Scene scene;
    Object& tile = scene.createObject("Tile");
    const art::TileParts parts = art::buildTile(tile);
    // The index is the lane: left, down, up, right. This isn't the order of BASES above, so the
    // two tables can't be indexed by the same number.
    constexpr Direction expected[4] = {Direction::Left, Direction::Down, Direction::Up, Direction::Right};
    std::set<std::tuple<float, float, float>> colours;
    for (int lane = 0; lane < 4; ++lane) {
        Sprite* arrow = parts.arrows[static_cast<std::size_t>(lane)];
        ASSERT_NE(arrow, nullptr);
        EXPECT_EQ(arrow->shape.kind, ShapeKind::Arrow);
        EXPECT_EQ(arrow->shape.direction, expected[lane]);
        EXPECT_FALSE(arrow->object().activeSelf());
        EXPECT_EQ(arrow->object().parent(), &tile);
        colours.insert({art::laneColor(lane).r, art::laneColor(lane).g, art::laneColor(lane).b});

        Animator* tail = parts.tails[static_cast<std::size_t>(lane)];
        ASSERT_NE(tail, nullptr);
        EXPECT_FALSE(tail->object().activeSelf());
        auto* tailSprite = tail->object().get<Sprite>();
        ASSERT_NE(tailSprite, nullptr) << "the tail sprite sits on the effect's own object";
        EXPECT_EQ(tailSprite->shape.drawMode, DrawMode::Sliced);
        // With the pivot at the bottom centre, a longer tail grows upwards only and its lower end
        // stays put.
        EXPECT_EQ(tailSprite->pivot, (Vec2{0.5f, 0.0f}));
        EXPECT_LT(tailSprite->sortingOrder, arrow->sortingOrder) << "drawn behind the arrows";

        // A step of zero seconds applies the resting state without moving time on, so the alpha
        // read next is the animator's and not the value the sprite was built with.
        tail->advance(0.0f);
        const float rest = tailSprite->alpha();
        tail->setBool("play", true);
        EXPECT_TRUE(tail->getBool("play")) << "the tail has a \"play\" parameter";
        // Keeps the peak over 30 frames, half a second. The glow may pulse, and a single sample
        // could land in a dim moment.
        float brightest = rest;
        for (int f = 0; f < 30; ++f) {
            tail->advance(1.0f / 60.0f);
            brightest = std::max(brightest, tailSprite->alpha());
        }
        EXPECT_NE(tail->currentStateName(), tail->defaultStateName());
        EXPECT_GT(brightest, rest + 0.2f) << "glows while held";
        // Release has to take effect within one frame and restore the resting alpha exactly, so
        // there is no fade-out to wait for.
        tail->setBool("play", false);
        tail->advance(1.0f / 60.0f);
        EXPECT_EQ(tail->currentStateName(), tail->defaultStateName());
        EXPECT_FLOAT_EQ(tailSprite->alpha(), rest);
    }
    EXPECT_EQ(colours.size(), 4u) << "each lane has its own colour";
    const Rect box = parts.arrows[0]->worldBounds();
    EXPECT_GT(box.width, 0.0f);
    EXPECT_GT(box.height, 0.0f);
}

// Every tintable below an effect, for checking what it shows.
float maxAlphaBelow(const Object& o) {
    std::vector<Tintable*> tints;
    o.collectInChildren<Tintable>(tints);
    // With nothing tintable below the object the result is 0, the same as for an invisible effect.
    // A test that expects 0 therefore needs a second check that the effect does show at some
    // point, as the animator tests have.
    float a = 0;
    for (Tintable* t : tints) a = std::max(a, t->alpha());
    return a;
}

TEST(GameplayArt, KeyAnimatorsRestInvisibleAndFlashTheirLaneState) {
    // Indexed by lane. The states are played by these strings, so the spelling is part of what the
    // builder promises.
    constexpr const char* names[4] = {"LeftKey", "DownKey", "UpKey", "RightKey"};
    Scene scene;
    for (int lane = 0; lane < 4; ++lane) {
        Object& o = scene.createObject("Key");
        Animator* a = art::buildKeyAnimator(o, lane);
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(a->hasState(names[lane]));
        a->rebind();
        a->advance(0.0f);
        EXPECT_FLOAT_EQ(maxAlphaBelow(o), 0.0f) << "nothing shown at rest";
        a->Play(names[lane]);
        // Barely more than one frame at 60 Hz, so the flash has to be bright almost at once rather
        // than fade in.
        a->advance(0.02f);
        EXPECT_GT(maxAlphaBelow(o), 0.5f) << names[lane];
        a->advance(1.0f);
        EXPECT_LT(maxAlphaBelow(o), 0.05f) << "plays once and fades";
    }
}

TEST(GameplayArt, HoldKeyAnimatorHasAStatePerLaneThatKeepsGlowing) {
    Scene scene;
    Object& o = scene.createObject("Hold");
    Animator* a = art::buildKeyHoldAnimator(o);
    ASSERT_NE(a, nullptr);
    // The first name starts with a small letter and the others with a capital; they are looked up
    // as written here.
    for (const char* name : {"leftHold", "DownHold", "UpHold", "RightHold"}) {
        ASSERT_TRUE(a->hasState(name)) << name;
        a->rebind();
        a->advance(0.0f);
        EXPECT_FLOAT_EQ(maxAlphaBelow(o), 0.0f);
        a->Play(name);
        // One long step instead of many frames: after more than two seconds the state must still
        // be current and still bright, which a state that plays once would not be.
        a->advance(2.37f);
        EXPECT_TRUE(a->isInState(name)) << "loops until rebound";
        EXPECT_GT(maxAlphaBelow(o), 0.4f) << name;
    }
    // Covers the release of the last lane. The earlier ones are covered by the rebind at the top
    // of the next pass, which must clear the glow left by the lane before.
    a->rebind();
    a->advance(0.0f);
    EXPECT_FLOAT_EQ(maxAlphaBelow(o), 0.0f);
}

TEST(GameplayArt, JudgementsFadeAsOneAndDifferInColour) {
    Scene scene;
    std::set<std::tuple<float, float, float>> colours;
    for (art::Judgement j : {art::Judgement::Perfect, art::Judgement::Bad, art::Judgement::Miss}) {
        Object& o = scene.createObject("Judgement");
        art::buildJudgement(o, j);
        Text* text = o.findInChildren<Text>();
        ASSERT_NE(text, nullptr);
        EXPECT_FALSE(text->text.empty());
        colours.insert({text->color.r, text->color.g, text->color.b});
        // The gameplay fades the first tintable it finds; everything drawn must follow it.
        Tintable* first = o.findInChildren<Tintable>();
        ASSERT_NE(first, nullptr);
        first->setAlpha(0.0f);
        EXPECT_FLOAT_EQ(maxAlphaBelow(o), 0.0f);
        // Raising the alpha again shows that the text follows in both directions, so a judgement
        // that has faded out can be shown a second time.
        first->setAlpha(1.0f);
        EXPECT_FLOAT_EQ(text->alpha(), 1.0f);
    }
    EXPECT_EQ(colours.size(), 3u);
}

TEST(GameplayArt, CrosshairWidthComesFromItsRing) {
    Scene scene;
    Object& o = scene.createObject("CrossHair");
    Sprite* ring = art::buildCrosshair(o);
    ASSERT_NE(ring, nullptr);
    // This depends on the order in which the builder adds its sprites: one added ahead of the ring
    // would be found, and measured, in its place.
    EXPECT_EQ(o.findInChildren<Sprite>(), ring) << "the gameplay measures the first sprite it finds";
    EXPECT_GT(ring->worldBounds().width, 0.4f);
    EXPECT_LT(ring->worldBounds().width, 1.2f);
    // The gameplay keeps the ring in the view, so nothing solid may reach past it.
    const Rect r = ring->worldBounds();
    std::vector<Sprite*> parts;
    o.collectInChildren<Sprite>(parts);
    for (const Sprite* s : parts) {
        if (s->shape.kind == ShapeKind::Glow) continue;
        const Rect b = s->worldBounds();
        // The ring is itself among the parts and equals its own bounds, so the limits include
        // equality, with a small margin for rounding.
        EXPECT_GE(b.x, r.x - 1e-4f) << s->object().name;
        EXPECT_GE(b.y, r.y - 1e-4f) << s->object().name;
        EXPECT_LE(b.x + b.width, r.x + r.width + 1e-4f) << s->object().name;
        EXPECT_LE(b.y + b.height, r.y + r.height + 1e-4f) << s->object().name;
    }
}

TEST(GameplayArt, LaneMarksAreTheLanesArrowUnderTheNotesAndAGuideUpTheView) {
    Scene scene;
    Object& tile = scene.createObject("Tile");
    const art::TileParts notes = art::buildTile(tile);
    constexpr Direction expected[4] = {Direction::Left, Direction::Down, Direction::Up, Direction::Right};
    for (int lane = 0; lane < 4; ++lane) {
        Object& o = scene.createObject("Lane");
        art::buildLaneMarks(o, lane);
        const Object* receptor = o.find("Receptor");
        ASSERT_NE(receptor, nullptr);
        const Sprite& r = *receptor->get<Sprite>();
        EXPECT_EQ(r.shape.kind, ShapeKind::Arrow);
        EXPECT_EQ(r.shape.direction, expected[lane]);
        // Only the transparency may differ from the lane's colour: the receptor can be faint, but
        // its red, green and blue must match exactly.
        EXPECT_EQ(r.color.withAlpha(1.0f), art::laneColor(lane));
        EXPECT_LT(r.worldBounds().width, 0.83f) << "fits between the dividers of a phone's lanes";
        // Everything of the marks is drawn under the notes and their tails; the guide reaches the
        // top of the view from a crosshair line as low as its bottom.
        std::vector<Sprite*> parts;
        o.collectInChildren<Sprite>(parts);
        float top = 0;
        for (const Sprite* s : parts) {
            // The tile's arrows sort above their tails, so being below a tail puts a mark below
            // the arrows too. The comparison is strict, since an equal order would leave open
            // which is drawn on top.
            EXPECT_LT(s->sortingOrder, notes.tails[0]->object().get<Sprite>()->sortingOrder) << s->object().name;
            // Tracks the highest upper edge of any part. A camera of size 6 shows 12 units from
            // bottom to top, hence the limit of 12 below for a guide that starts at the very
            // bottom.
            top = std::max(top, s->worldBounds().y + s->worldBounds().height);
        }
        EXPECT_GE(top, 12.0f);
    }
}

TEST(GameplayArt, EveryBuilderRunsOnABareScene) {
    // The process id in the name keeps test processes that run side by side out of each other's
    // data.
    const auto dir = std::filesystem::temp_directory_path() / ("tamberlit-art-" + std::to_string(::getpid()));
    EngineConfig config;
    config.headless = true;
    config.dataDir = dir.string();
    auto engine = Engine::create(config);
    ASSERT_NE(engine, nullptr);
    Scene& scene = engine->scene();
    Object& camObj = scene.createObject("Camera");
    auto& cam = camObj.add<Camera>();
    cam.orthographicSize = 6;
    // Read before buildStage() runs, as that call is expected to overwrite it.
    const Color before = cam.backgroundColor;
    art::buildStage(camObj.createChild("Stage"), cam);
    EXPECT_NE(cam.backgroundColor, before) << "the stage sets the camera's colour";
    art::buildLaneDivider(camObj.createChild("Line"));
    for (int lane = 0; lane < 4; ++lane) art::buildLaneMarks(camObj.createChild("Lane"), lane);
    art::buildShadow(camObj.createChild("Shadow"));
    art::buildCrosshair(camObj.createChild("CrossHair"));
    art::buildTile(scene.createObject("Tile"));
    std::vector<ParticleSystem*> particles;
    for (int lane = 0; lane < 4; ++lane) {
        // Pushed in lane order, so particles[2] below is lane 2.
        particles.push_back(art::buildLaneParticles(camObj.createChild("P"), lane));
        art::buildKeyAnimator(camObj.createChild("K"), lane);
    }
    art::buildKeyHoldAnimator(camObj.createChild("H"));
    art::buildJudgement(camObj.createChild("Perfect"), art::Judgement::Perfect);
    art::buildJudgement(camObj.createChild("Bad"), art::Judgement::Bad);
    art::buildJudgement(camObj.createChild("Miss"), art::Judgement::Miss);
    Text* streak = art::buildStreakCounter(camObj.createChild("Streak"));
    ASSERT_NE(streak, nullptr);
    streak->text = "x3";
    std::vector<SkeletonAnimation*> dancers;
    for (int i = 0; i <= static_cast<int>(Character_Type::Quaddrel); ++i) {
        Object& c = camObj.createChild("C");
        dancers.push_back(art::buildCharacter(c, static_cast<Character_Type>(i)));
        // The builder leaves a character inactive; it is switched on here so that the frames below
        // really update and draw it.
        c.setActive(true);
    }
    Object& host = camObj.createChild("Host");
    dancers.push_back(art::buildHost(host));
    host.setActive(true);

    for (int f = 0; f < 10; ++f) engine->frame(1.0f / 60.0f);
    for (ParticleSystem* p : particles) EXPECT_EQ(p->particleCount(), 0) << "hit particles wait for a hit";
    // Only the parent system is told to play. The checks on its child below therefore show that
    // the sparks start from this one call.
    particles[2]->play(true);
    dancers[0]->setAnimation(0, "Note-Up-2", false);
    for (int f = 0; f < 10; ++f) engine->frame(1.0f / 60.0f);
    EXPECT_GT(particles[2]->particleCount(), 0);
    ASSERT_EQ(particles[2]->object().childCount(), 1u);
    ParticleSystem* sparks = particles[2]->object().child(0)->get<ParticleSystem>();
    ASSERT_NE(sparks, nullptr);
    EXPECT_GT(sparks->particleCount(), 0) << "the sparks play along";
    // Ten frames of a sixtieth make about 0.17 s since the animation was set, comfortably above
    // 0.1.
    EXPECT_GT(dancers[0]->current(0)->trackTime, 0.1f) << "skeletons advance with the frames";
    // The engine goes first, so that nothing of it still uses the data directory when that is
    // removed.
    engine.reset();
    std::filesystem::remove_all(dir);
}

// Drawn by the window back-end: a note shows a glow in its lane's colour beyond its arrow, and the
// glow goes when the arrow fades, as the press fade and the miss flashing only tween the arrow.
TEST(GameplayArtDrawn, NoteGlowShowsAndFadesWithItsArrow) {
    // Filled in by the call below and used only while the engine is alive.
    SdlBackend* backend = nullptr;
    auto engine = engine_test::makeOffscreenEngine(540, 960, backend);
    ASSERT_TRUE(engine);
    // Size 6 at the origin: 80 pixels per world unit, the origin at pixel (270, 480).
    Object& cam = engine->scene().createObject("Camera");
    cam.transform.localPosition = {0, 0, -10};
    Camera& c = cam.add<Camera>();
    c.orthographicSize = 6;
    // On black, a pixel that nothing covers reads exactly 0, which the checks after the fade rely
    // on.
    c.backgroundColor = Color::rgb(0x000000);
    Object& tile = engine->scene().createObject("Tile");
    const art::TileParts parts = art::buildTile(tile);
    // Lane 2 is the up arrow. Arrows are built inactive, so it has to be switched on to be drawn.
    Sprite& up = *parts.arrows[2];
    up.object().setActive(true);
    auto pixel = [&](int x, int y) {
        const SDL_Surface* s = backend->lastFrame();
        // y counts up from the bottom while the surface's rows run from the top: in a picture 960
        // high, y = 480 is row 479. The pitch is in bytes and may include padding, so a quarter of
        // it, not the width, is the step between rows.
        const Uint32 p = static_cast<const Uint32*>(s->pixels)[(s->h - 1 - y) * (s->pitch / 4) + x];
        return std::tuple<int, int, int>{(p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff};
    };
    // Half a unit out from the arrow's centre, beside its head: outside the arrow, inside the glow.
    const int gx = 270 + 52, gy = 480;

    engine->frame(1.0f / 60.0f);
    ASSERT_NE(backend->lastFrame(), nullptr);
    const Color lane = art::laneColor(2);
    // 52 pixels at 80 per unit put this point 0.65 units to the right of the arrow's centre.
    auto [r, g, b] = pixel(gx, gy);
    EXPECT_GT(g, 8) << "the glow shows";
    // Only the order of the channels is compared. A glow blended over black is dimmer than the
    // lane's colour, but all its channels shrink together, so the stronger one stays the stronger.
    EXPECT_EQ(g > r, lane.g > lane.r) << "in the lane's colour";
    EXPECT_EQ(g > b, lane.g > lane.b);

    up.setAlpha(0.0f);
    engine->frame(1.0f / 60.0f);
    std::tie(r, g, b) = pixel(gx, gy);
    EXPECT_EQ(r + g + b, 0) << "the glow went with the arrow";
    std::tie(r, g, b) = pixel(270, 480);
    EXPECT_EQ(r + g + b, 0) << "and so did the edge";
    engine.reset();
}
