/*
 * Emits, ages and draws short-lived shapes held in a pool whose first count_ entries are the live
 * ones. play() starts a cycle with a burst, and update() calls advance(), which removes dead
 * particles, moves the rest and then emits what the rate and finished cycles owe. draw() turns the
 * live particles into shapes in the object's local space and hands them to drawShapes(). Emission
 * goes through emit(), which sizes the pool before spawn() writes to it.
 */
#include "engine/anim/ParticleSystem.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/Object.hpp"
#include "engine/Random.hpp"
#include "engine/Scene.hpp"

namespace engine {

namespace {

constexpr float DEG = std::numbers::pi_v<float> / 180.0f;

// Visits systems on all levels below `o`, depth first, but not those on `o` itself. Callers pass
// the single-system operations, since this walk already does the recursion.
template <class Fn>
void forEachChildSystem(Object& o, const Fn& fn) {
    for (auto& child : o.children()) {
        for (auto& c : child->components())
            if (auto* ps = dynamic_cast<ParticleSystem*>(c.get()); ps && !c->isDestroyed()) fn(*ps);
        forEachChildSystem(*child, fn);
    }
}

// Rotates about the origin, then moves to `p`: at 90 degrees the point (1, 0) lands on p + (0, 1).
Affine2 placed(Vec2 p, float degrees) {
    const float cs = std::cos(degrees * DEG), sn = std::sin(degrees * DEG);
    return {cs, sn, -sn, cs, p.x, p.y};
}

} // namespace

void ParticleSystem::play(bool withChildren) {
    playSelf();
    if (withChildren) forEachChildSystem(object(), [](ParticleSystem& ps) { ps.playSelf(); });
}

void ParticleSystem::stop(bool withChildren, bool clearParticles) {
    stopSelf(clearParticles);
    if (withChildren)
        forEachChildSystem(object(), [clearParticles](ParticleSystem& ps) { ps.stopSelf(clearParticles); });
}

void ParticleSystem::clear(bool withChildren) {
    count_ = 0;
    if (withChildren) forEachChildSystem(object(), [](ParticleSystem& ps) { ps.count_ = 0; });
}

// Particles still alive from an earlier cycle stay and take up room that the new burst could use.
void ParticleSystem::playSelf() {
    playing_ = true;
    emitting_ = true;
    cycleTime_ = 0;
    rateCarry_ = 0;
    emit(burstCount);
}

void ParticleSystem::stopSelf(bool clearParticles) {
    // Live particles still move and fade afterwards, because advance() ages them without looking
    // at playing_.
    playing_ = false;
    emitting_ = false;
    if (clearParticles) count_ = 0;
}

void ParticleSystem::warmUp() {
    const std::size_t cap = static_cast<std::size_t>(std::max(maxParticles, 0));
    if (pool_.size() == cap) return;
    pool_.resize(cap);
    // When the pool shrinks, the entries cut off are the newest, as live particles are kept oldest
    // first.
    count_ = std::min(count_, static_cast<int>(cap));
}

void ParticleSystem::emit(int n) {
    warmUp();
    // spawn() does no bounds check and relies on this one. Particles that do not fit draw no
    // random numbers.
    for (int i = 0; i < n && count_ < static_cast<int>(pool_.size()); ++i) spawn();
}

void ParticleSystem::spawn() {
    // Always the same number of draws per particle, whatever the settings, so one system's
    // settings never shift the random stream of the systems after it.
    const float lifetime = Random::range(lifetimeMin, lifetimeMax);
    const float speed = Random::range(speedMin, speedMax);
    const float size = Random::range(sizeMin, sizeMax);
    const float rotation = Random::range(rotationMin, rotationMax);
    const float u = Random::range(0.0f, 1.0f);
    const float v = Random::range(0.0f, 1.0f);

    Vec2 pos, dir;
    if (shape == EmitShape::Circle) {
        const float a = u * 2.0f * std::numbers::pi_v<float>;
        dir = {std::cos(a), std::sin(a)};
        // Without the square root, particles would crowd the centre: v = 0.25 gives half the
        // radius, and that inner disc holds a quarter of the area.
        pos = dir * (radius * std::sqrt(v)); // uniform over the disc
    } else {
        // Maps u from 0..1 to either side of local up: with coneAngle 25, u = 0.75 gives 12.5
        // degrees, leaning towards -x.
        const float a = (u * 2.0f - 1.0f) * coneAngle * DEG;
        dir = {-std::sin(a), std::cos(a)};
        pos = {(v * 2.0f - 1.0f) * radius, 0.0f};
    }
    Vec2 vel = dir * speed;
    if (simulationSpace == SimulationSpace::World) {
        const Affine2 m = transform().worldMatrix();
        pos = m.apply(pos);
        // The direction takes only the matrix's linear part, without translation, and is
        // normalised again so that the object's scale does not change the speed. If the scale
        // collapses it to zero, the local direction is used.
        Vec2 d{m.a * dir.x + m.c * dir.y, m.b * dir.x + m.d * dir.y};
        const float len = d.length();
        vel = (len > 0 ? d * (1.0f / len) : dir) * speed;
    }
    Particle& p = pool_[static_cast<std::size_t>(count_++)];
    p.position = pos;
    p.velocity = vel;
    p.age = 0;
    // Keeps the division by lifetime in collectShapes() away from zero.
    p.lifetime = std::max(lifetime, 1e-4f);
    p.size = size;
    p.rotation = rotation;
}

void ParticleSystem::advance(float dt) {
    dt = std::max(dt, 0.0f);
    // Age and move; the survivors stay in emission order.
    int kept = 0;
    for (int i = 0; i < count_; ++i) {
        Particle p = pool_[static_cast<std::size_t>(i)];
        p.age += dt;
        if (p.age >= p.lifetime) continue;
        // Velocity changes before position: with gravity -6, dt 0.1 and upward speed 2, the speed
        // becomes 1.4 and the step 0.14.
        p.velocity = p.velocity + gravity * dt;
        p.position = p.position + p.velocity * dt;
        p.rotation += rotationSpeed * dt;
        pool_[static_cast<std::size_t>(kept++)] = p;
    }
    count_ = kept;

    // Emission follows the ageing pass, so new particles begin at age 0 and first move on the next
    // call.
    if (emitting_) {
        cycleTime_ += dt;
        rateCarry_ += std::max(rateOverTime, 0.0f) * dt;
        const int due = static_cast<int>(std::floor(rateCarry_));
        // The fraction is carried over: 20 per second at 0.03 s owes 0.6 and emits none, then owes
        // 1.2, emits one and keeps 0.2.
        rateCarry_ -= static_cast<float>(due);
        emit(due);
        // A long step can finish several cycles: with duration 1, a cycleTime_ of 2.3 gives two
        // bursts and leaves 0.3. A looping system without a positive duration stops emitting, as
        // subtracting nothing would never end the loop.
        while (emitting_ && cycleTime_ >= duration) {
            if (looping && duration > 0) {
                cycleTime_ -= duration;
                emit(burstCount);
            } else {
                emitting_ = false;
            }
        }
    }
    if (playing_ && !emitting_ && count_ == 0) playing_ = false;
}

Vec2 ParticleSystem::particleWorldPosition(int i) const {
    const Vec2 p = particle(i).position;
    return simulationSpace == SimulationSpace::World ? p : transform().worldMatrix().apply(p);
}

void ParticleSystem::collectShapes(std::vector<DrawnShape>& out) const {
    collectShapes(out, simulationSpace == SimulationSpace::World ? Affine2{} : transform().worldMatrix());
}

void ParticleSystem::collectShapes(std::vector<DrawnShape>& out, const Affine2& simulationToTarget) const {
    for (int i = 0; i < count_; ++i) {
        const Particle& p = pool_[static_cast<std::size_t>(i)];
        const float life = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
        // Size runs linearly from birth to death: 0.2 with endSize 0.5 is 0.15 at half life.
        const float s = p.size * lerp(1.0f, endSize, life);
        DrawnShape d;
        d.shape = particleShape;
        // Centred on the origin so that the rotation in placed() turns the shape about its own
        // middle.
        d.box = {-0.5f * s, -0.5f * s, s, s};
        d.toTarget = simulationToTarget * placed(p.position, p.rotation);
        d.color = startColor.withAlpha(startColor.a * lerp(1.0f, endAlpha, life));
        d.colorTop = d.color;
        d.order = i;
        out.push_back(d);
    }
}

void ParticleSystem::start() {
    warmUp();
    // Child systems are left out; each decides by its own playOnStart.
    if (playOnStart) play(false);
}

void ParticleSystem::update() { advance(time().deltaTime); }

void ParticleSystem::draw(Renderer& renderer, const DrawSpace& space) {
    if (count_ == 0) return;
    scratch_.clear();
    if (simulationSpace == SimulationSpace::World) {
        // The renderer maps the object's local space; world particles come back into it.
        const Affine2 m = transform().worldMatrix();
        // A flattened object has no inverse to bring world particles back through, so nothing is
        // drawn.
        if (m.a * m.d - m.b * m.c == 0.0f) return;
        collectShapes(scratch_, m.inverse());
    } else {
        collectShapes(scratch_, Affine2{});
    }
    drawShapes(renderer, space, scratch_);
}

} // namespace engine
