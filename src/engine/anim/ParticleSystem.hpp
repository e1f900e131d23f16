#pragma once
// Bursts and streams of short-lived shapes: hit sparks, confetti. Particles live in a pool of
// fixed capacity (maxParticles), so a running system allocates nothing after its first play.
// Every random choice comes from engine::Random, so a run with the same seed emits the same
// particles.
//   auto& ps = obj.add<ParticleSystem>();
//   ps.burstCount = 12; ps.speedMin = 2; ps.speedMax = 4; ps.gravity = {0, -6};
//   ps.play();                 // burst now; stop() ends emission, live particles fade out
#include <vector>

#include "engine/Math.hpp"
#include "engine/anim/DrawnShape.hpp"
#include "engine/render/Renderable.hpp"
#include "engine/render/Shape.hpp"

namespace engine {

enum class EmitShape {
    Circle, // in every direction, from a disc of `radius`
    Cone,   // within `coneAngle` of the object's local up, from a base `radius` wide each side
};

enum class SimulationSpace {
    Local, // particles move with the object
    World, // particles stay where they were emitted when the object moves
};

struct Particle {
    Vec2 position;      // simulation space, units
    Vec2 velocity;      // simulation space, units per second
    float age = 0;      // seconds
    float lifetime = 1; // seconds
    float size = 0.1f;  // units, at birth
    float rotation = 0; // degrees
};

class ParticleSystem : public Renderable {
public:
    // Emission.
    float duration = 1.0f;     // seconds of one emission cycle
    bool looping = false;      // start a new cycle (and burst) when one ends
    bool playOnStart = false;  // play when the component starts
    int burstCount = 10;       // particles emitted at the start of each cycle
    float rateOverTime = 0.0f; // particles per second while emitting
    int maxParticles = 50;     // capacity of the pool; emission beyond it is dropped

    // Particles at birth (each drawn uniformly between min and max).
    float lifetimeMin = 0.5f, lifetimeMax = 0.5f; // seconds
    float speedMin = 2.0f, speedMax = 2.0f;       // units per second
    float sizeMin = 0.1f, sizeMax = 0.1f;         // units, the shape's width and height
    float rotationMin = 0.0f, rotationMax = 0.0f; // degrees
    float rotationSpeed = 0.0f;                   // degrees per second
    Color startColor;
    Shape particleShape{ShapeKind::Circle};

    // Over life.
    Vec2 gravity{0.0f, 0.0f}; // units per second squared, in simulation space
    float endAlpha = 0.0f;    // alpha at death as a factor of the start alpha (linear fade)
    float endSize = 1.0f;     // size at death as a factor of the birth size

    // Where they come from.
    EmitShape shape = EmitShape::Circle;
    float radius = 0.0f;     // units
    float coneAngle = 25.0f; // degrees each side of local up
    SimulationSpace simulationSpace = SimulationSpace::Local;

    // Starts a new emission cycle with its burst, also on a playing system. With children, the
    // particle systems on descendant objects start too.
    void play(bool withChildren = true);
    // Ends emission; live particles carry on to the end of their lives unless `clearParticles`.
    void stop(bool withChildren = true, bool clearParticles = false);
    // Removes every live particle.
    void clear(bool withChildren = true);
    // Emits `count` particles now (as many as fit), playing or not.
    void emit(int count);

    // Playing from play() until stop(), or until a finished cycle's last particle dies.
    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return emitting_; }
    int particleCount() const { return count_; }
    int capacity() const { return static_cast<int>(pool_.size()); }
    const Particle& particle(int i) const { return pool_[static_cast<std::size_t>(i)]; }
    Vec2 particleWorldPosition(int i) const;

    // Advances emission and particles by `dt` seconds (update() passes the frame's scaled time).
    void advance(float dt);

    // Appends the live particles as shapes in world space, oldest first.
    void collectShapes(std::vector<DrawnShape>& out) const;
    // Appends them with `simulationToTarget` as the map from simulation space.
    void collectShapes(std::vector<DrawnShape>& out, const Affine2& simulationToTarget) const;

    void start() override;
    void update() override;
    void draw(Renderer& renderer, const DrawSpace& space) override;

private:
    void playSelf();
    void stopSelf(bool clearParticles);
    void warmUp();
    void spawn();

    std::vector<Particle> pool_; // live ones first: [0, count_)
    int count_ = 0;
    bool playing_ = false;
    bool emitting_ = false;
    float cycleTime_ = 0; // seconds into the current cycle
    float rateCarry_ = 0; // fraction of a particle owed by the rate
    std::vector<DrawnShape> scratch_;
};

} // namespace engine
