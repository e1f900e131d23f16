/*
 * Rescales the sprite's own alphas from the leader's just before drawing, and adds the same ratio
 * to the fingerprint.
 */
#include "app/art/FollowingSprite.hpp"

#include <algorithm>

namespace art {

FollowingSprite::FollowingSprite(engine::ShapeKind kind, engine::Vec2 size, engine::Color color,
                                 const engine::Sprite& leader, float leaderRestAlpha)
    : Sprite(kind, size, color), leader_(leader), leaderRest_(leaderRestAlpha) {}

float FollowingSprite::share() const {
    // Avoids dividing by zero; the sprite then keeps its full alpha.
    if (leaderRest_ <= 0.0f) return 1.0f;
    return std::clamp(leader_.alpha() / leaderRest_, 0.0f, 1.0f);
}

void FollowingSprite::follow() {
    // Captured once because color.a is overwritten below; rescaling it would compound, 0.8 at half
    // share giving 0.4, then 0.2.
    if (!captured_) {
        ownAlpha_ = color.a;
        ownTopAlpha_ = gradientTop.a;
        captured_ = true;
    }
    const float k = share();
    color.a = ownAlpha_ * k;
    gradientTop.a = ownTopAlpha_ * k;
}

void FollowingSprite::draw(engine::Renderer& renderer, const engine::DrawSpace& space) {
    follow();
    Sprite::draw(renderer, space);
}

bool FollowingSprite::fingerprint(engine::Fingerprint& f) const {
    // color.a is stale until the next draw, so the leader's change is added here.
    f.add(share());
    return Sprite::fingerprint(f);
}

} // namespace art
