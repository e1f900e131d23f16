#pragma once
// A sprite that fades with another one: it draws with its own alpha (the one it has when first
// drawn) times the leader's alpha over the leader's rest alpha, read when it is drawn. A note's
// glow and outline follow its arrow this way through the gameplay's press fade and miss flashing,
// which only ever tween the arrow.
#include "engine/render/Sprite.hpp"

namespace art {

class FollowingSprite : public engine::Sprite {
public:
    // `leader` must outlive this sprite (a sprite on the same object or an ancestor's);
    // `leaderRestAlpha` is the leader's alpha when this one shows at its own.
    FollowingSprite(engine::ShapeKind kind, engine::Vec2 size, engine::Color color, const engine::Sprite& leader,
                    float leaderRestAlpha = 1.0f);

    void draw(engine::Renderer& renderer, const engine::DrawSpace& space) override;
    bool fingerprint(engine::Fingerprint& f) const override;

private:
    float share() const; // 0..1: how much of its own alpha it shows now
    void follow();

    const engine::Sprite& leader_;
    float leaderRest_;
    bool captured_ = false;
    float ownAlpha_ = 1.0f, ownTopAlpha_ = 1.0f;
};

} // namespace art
