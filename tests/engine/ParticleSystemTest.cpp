// ParticleSystem: bursts, rate, lifetimes, the fixed pool, determinism, spaces and shapes.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "engine/Random.hpp"
#include "engine/Scene.hpp"
#include "engine/anim/ParticleSystem.hpp"

using namespace engine;

namespace {

// The members are built in this order: the scene must exist before the emitter, and the emitter
// before its system. The two references point at objects made through the scene, so they hold only
// while the scene lives.
struct Sparks : ::testing::Test {
    Scene scene;
    Object& emitter = scene.createObject("Sparks");
    ParticleSystem& ps = emitter.add<ParticleSystem>();

    void SetUp() override {
        // These values suit the default step of 0.125 s, which a float holds exactly: a cycle of
        // 0.25 s ends after exactly 2 frames and a lifetime of 0.5 s after exactly 4, with no
        // rounding to blur the counts.
        Random::seed(7);
        ps.burstCount = 12;
        ps.duration = 0.25f;
        ps.lifetimeMin = ps.lifetimeMax = 0.5f;
        ps.speedMin = 1;
        ps.speedMax = 3;
    }
    // The clock moves first so that the components update with this frame's dt, and objects marked
    // for destruction go last, after the updates and the scheduler have run.
    void frame(float dt = 0.125f) {
        scene.time().beginFrame(dt);
        scene.startAndUpdateComponents();
        scene.scheduler().step();
        scene.flushDestroys();
    }
    void frames(int n, float dt = 0.125f) {
        for (int i = 0; i < n; ++i) frame(dt);
    }
};

// Positions after a short run of a system with every random setting in play.
std::vector<Vec2> runWithSeed(std::uint64_t seed) {
    // The seed is set before anything is emitted, so the burst inside play() already draws from
    // it. Every call builds its own scene, which leaves the random seed as the only thing that
    // differs between runs.
    Random::seed(seed);
    Scene scene;
    auto& ps = scene.createObject("P").add<ParticleSystem>();
    ps.burstCount = 8;
    ps.rateOverTime = 20;
    ps.looping = true;
    ps.radius = 0.3f;
    ps.speedMin = 1;
    ps.speedMax = 4;
    ps.lifetimeMin = 0.5f;
    ps.lifetimeMax = 2;
    ps.gravity = {0, -5};
    ps.play();
    // 30 steps of 1/60 s make half a second, in which a rate of 20 adds about 10 particles to the
    // burst of 8. The caller checks for more than 8 to know that the rate took part too.
    for (int i = 0; i < 30; ++i) {
        scene.time().beginFrame(1.0f / 60.0f);
        scene.startAndUpdateComponents();
    }
    std::vector<Vec2> out;
    for (int i = 0; i < ps.particleCount(); ++i) out.push_back(ps.particleWorldPosition(i));
    return out;
}

} // namespace

TEST_F(Sparks, BurstOnPlayThenEveryParticleExpiresAtItsLifetime) {
    EXPECT_FALSE(ps.isPlaying());
    ps.play();
    EXPECT_TRUE(ps.isPlaying());
    // No frame has run yet: the burst comes from play() itself.
    EXPECT_EQ(ps.particleCount(), 12);
    frames(2); // 0.25 s: the cycle is over, nothing more is emitted
    EXPECT_FALSE(ps.isEmitting());
    EXPECT_TRUE(ps.isPlaying()) << "still playing while its particles live";
    EXPECT_EQ(ps.particleCount(), 12);
    frame(); // 0.375 s
    EXPECT_EQ(ps.particleCount(), 12);
    frame(); // 0.5 s: their lifetime
    EXPECT_EQ(ps.particleCount(), 0);
    EXPECT_FALSE(ps.isPlaying());

    ps.emit(3);
    EXPECT_EQ(ps.particleCount(), 3) << "emit works on a stopped system";
    EXPECT_FALSE(ps.isPlaying());
}

TEST_F(Sparks, PlayAgainStartsANewBurstAndRateEmitsOverTheCycle) {
    ps.play();
    frame();
    // Playing again does not clear what lives: 12 old particles and 12 new ones make 24.
    ps.play();
    EXPECT_EQ(ps.particleCount(), 24);

    ps.clear();
    EXPECT_EQ(ps.particleCount(), 0);
    ps.burstCount = 0;
    ps.rateOverTime = 8;
    ps.duration = 1;
    // Lifetimes of 5 s outlast the 1.5 s run below, so the count equals the number emitted: 8 a
    // second gives 4 after 0.5 s and 8 after 1 s.
    ps.lifetimeMin = ps.lifetimeMax = 5;
    ps.play();
    frames(4);
    EXPECT_EQ(ps.particleCount(), 4);
    frames(4);
    EXPECT_EQ(ps.particleCount(), 8);
    frames(4);
    EXPECT_EQ(ps.particleCount(), 8) << "the cycle ended at 1 s";
}

TEST_F(Sparks, StopEndsEmissionAndLetsParticlesLive) {
    ps.looping = true;
    ps.rateOverTime = 40;
    ps.play();
    frame();
    // The count is taken from the run, burst and rate together. It can still hold one frame later
    // because the oldest particles are then 0.25 s old, half their lifetime.
    const int alive = ps.particleCount();
    ps.stop();
    EXPECT_FALSE(ps.isPlaying());
    EXPECT_FALSE(ps.isEmitting());
    frame();
    EXPECT_EQ(ps.particleCount(), alive) << "no new particles, none died yet";
    frames(4);
    EXPECT_EQ(ps.particleCount(), 0);

    ps.play();
    // With the second argument true the living particles go at once, without a frame in between.
    ps.stop(true, true);
    EXPECT_EQ(ps.particleCount(), 0);
}

TEST_F(Sparks, PlayAndStopReachChildSystems) {
    Object& childObj = emitter.createChild("Glitter");
    auto& child = childObj.add<ParticleSystem>();
    child.burstCount = 5;
    ps.play();
    EXPECT_TRUE(child.isPlaying());
    EXPECT_EQ(child.particleCount(), 5);
    ps.stop();
    EXPECT_FALSE(child.isPlaying());
    // play(false) leaves the children alone, while the plain play() and stop() above reached the
    // child as well.
    ps.play(false);
    EXPECT_FALSE(child.isPlaying());
}

TEST_F(Sparks, PoolNeverGrowsBeyondItsCapacity) {
    ps.maxParticles = 20;
    ps.looping = true;
    ps.burstCount = 50;
    ps.rateOverTime = 1000;
    // Nothing can expire in the 20 short frames below (a third of a second), so no slot is freed
    // and both the burst of 50 and the rate keep pushing against the full pool of 20.
    ps.lifetimeMin = ps.lifetimeMax = 10;
    ps.play();
    EXPECT_EQ(ps.particleCount(), 20);
    // The address of the first particle is kept to compare later: a pool that moved to new storage
    // would change it even if the count stayed right.
    const Particle* storage = &ps.particle(0);
    frames(20, 1.0f / 60.0f);
    EXPECT_EQ(ps.particleCount(), 20);
    EXPECT_EQ(ps.capacity(), 20);
    EXPECT_EQ(&ps.particle(0), storage) << "the pool was not reallocated";
}

TEST(ParticleSystem, SameSeedSameParticles) {
    const auto a = runWithSeed(42);
    const auto b = runWithSeed(42);
    const auto c = runWithSeed(43);
    ASSERT_GT(a.size(), 8u);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST_F(Sparks, WorldSpaceParticlesStayWhereTheyWereEmitted) {
    // Without speed, a particle's world position can change only through its emitter moving.
    ps.speedMin = ps.speedMax = 0;
    ps.burstCount = 1;
    emitter.transform.localPosition = {2, 3, 0};
    ps.simulationSpace = SimulationSpace::World;
    ps.play();
    // The space is switched after the burst and set back before the next frame, so this particle
    // is emitted, updated and read in world space.
    ps.simulationSpace = SimulationSpace::Local;
    Object& other = scene.createObject("Local");
    auto& local = other.add<ParticleSystem>();
    local.burstCount = 1;
    local.speedMin = local.speedMax = 0;
    other.transform.localPosition = {2, 3, 0};
    local.play();
    ps.simulationSpace = SimulationSpace::World;

    emitter.transform.localPosition = {-5, 0, 0};
    other.transform.localPosition = {-5, 0, 0};
    frame();
    EXPECT_EQ(ps.particleWorldPosition(0), (Vec2{2, 3}));
    EXPECT_EQ(local.particleWorldPosition(0), (Vec2{-5, 0})) << "local particles move with their object";
}

TEST_F(Sparks, ConeEmitsAroundTheObjectsUpAndGravityPulls) {
    ps.shape = EmitShape::Cone;
    ps.coneAngle = 20;
    ps.burstCount = 40;
    ps.simulationSpace = SimulationSpace::World;
    emitter.transform.localRotation = 90; // local up points to world -x
    ps.play();
    for (int i = 0; i < ps.particleCount(); ++i) {
        const Vec2 v = ps.particle(i).velocity;
        // Negating x makes world -x the zero direction, so the result is the signed angle away
        // from the emitter's turned up: a velocity of (-1, 0) gives 0 and (-1, 1) gives 45. The
        // cone angle thus bounds each side, and the small margin allows for float rounding.
        const float fromLeft = std::atan2(v.y, -v.x) * 180.0f / std::numbers::pi_v<float>;
        EXPECT_LE(std::fabs(fromLeft), 20.0f + 1e-3f) << "particle " << i;
    }

    // The cone's 40 particles must go first, so that index 0 below is the one new particle.
    ps.clear();
    ps.shape = EmitShape::Circle;
    ps.speedMin = ps.speedMax = 0;
    ps.burstCount = 1;
    ps.gravity = {0, -8};
    ps.lifetimeMin = ps.lifetimeMax = 5;
    emitter.transform.localRotation = 0;
    ps.play();
    frames(2);
    // Velocity first, then position: 8 * 0.125 * 0.125 * (1 + 2).
    EXPECT_NEAR(ps.particle(0).position.y, -0.375f, 1e-5f);
    // Two frames of 0.125 s at -8 give -2.
    EXPECT_NEAR(ps.particle(0).velocity.y, -2.0f, 1e-5f);
}

TEST_F(Sparks, ShapesFadeAndShrinkOverLife) {
    ps.burstCount = 1;
    ps.speedMin = ps.speedMax = 0;
    ps.lifetimeMin = ps.lifetimeMax = 1;
    ps.sizeMin = ps.sizeMax = 0.4f;
    // The end size is a factor on the starting size, not a size of its own. Halfway through life
    // the factor is 0.75, between 1 and 0.5, so the box is 0.4 * 0.75 = 0.3 wide.
    ps.endSize = 0.5f;
    ps.startColor = Color{1, 0.5f, 0, 0.8f};
    ps.particleShape.kind = ShapeKind::Star;
    emitter.transform.localPosition = {1, 1, 0};
    ps.play();
    frames(4); // half its life
    std::vector<DrawnShape> shapes;
    ps.collectShapes(shapes);
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0].shape.kind, ShapeKind::Star);
    // Alpha fades towards zero from its starting value: 0.8 at half life is 0.4. The colour
    // channels keep theirs, as green shows.
    EXPECT_NEAR(shapes[0].color.a, 0.4f, 1e-5f);
    EXPECT_FLOAT_EQ(shapes[0].color.g, 0.5f);
    EXPECT_NEAR(shapes[0].box.width, 0.3f, 1e-5f);
    // The shape's own origin must land on the particle's centre, which is still the emitter's
    // place because the speed is 0.
    const Vec2 c = shapes[0].toTarget.apply({0, 0});
    EXPECT_NEAR(c.x, 1, 1e-5f);
    EXPECT_NEAR(c.y, 1, 1e-5f);
}
