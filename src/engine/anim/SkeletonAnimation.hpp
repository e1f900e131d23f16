#pragma once
// A 2D skeleton on an object: plays SkeletonData animations on numbered tracks, computes the
// bones' transforms each frame and draws the slots' shapes. Skeleton units are the object's local
// units, so the object's transform places, scales and turns the whole character; it works the
// same in the world and on a canvas.
//   auto& hero = obj.add<SkeletonAnimation>(SkeletonData::load(path));
//   hero.setAnimation(0, "Idle", true);
//   if (TrackEntry* e = hero.current(0); e && e->animationName == "Note-Up") ...
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/DrawnShape.hpp"
#include "engine/anim/SkeletonAnimationState.hpp"
#include "engine/anim/SkeletonData.hpp"
#include "engine/render/Renderable.hpp"
#include "engine/render/Tintable.hpp"

namespace engine {

struct BoneWorld {
    Vec2 position;      // of the bone's origin
    float rotation = 0; // degrees, of the bone's x axis
    Vec2 scale{1, 1};   // lengths of the bone's axes (y negative when mirrored)
    Affine2 matrix;     // bone frame -> the space asked for
};

class SkeletonAnimation : public Renderable, public Tintable {
public:
    float timeScale = 1; // multiplies the frame time
    Color color;         // multiplies every slot's colour; its alpha is the Tintable alpha
    bool flipX = false;  // mirrors the skeleton about its origin's vertical axis

    SkeletonAnimation() = default;
    explicit SkeletonAnimation(std::shared_ptr<const SkeletonData> data);

    // Replaces the skeleton and clears every track.
    void setSkeletonData(std::shared_ptr<const SkeletonData> data);
    const std::shared_ptr<const SkeletonData>& skeletonData() const { return data_; }
    SkeletonAnimationState& state() { return state_; }
    const SkeletonAnimationState& state() const { return state_; }

    // The animation state's operations, for callers that need no more.
    TrackEntry* setAnimation(int track, std::string_view name, bool loop) {
        return state_.setAnimation(track, name, loop);
    }
    TrackEntry* addAnimation(int track, std::string_view name, bool loop, float delay = 0) {
        return state_.addAnimation(track, name, loop, delay);
    }
    TrackEntry* setEmptyAnimation(int track, float mixDuration = 0) {
        return state_.setEmptyAnimation(track, mixDuration);
    }
    TrackEntry* current(int track) const { return state_.current(track); }
    void clearTracks() { state_.clearTracks(); }
    void clearTrack(int track) { state_.clearTrack(track); }
    bool hasAnimation(const std::string& name) const { return data_ && data_->findAnimation(name); }

    // The bone's transform in the world (through the object's world matrix), or in skeleton space;
    // nullopt for an unknown bone. Both reflect the tracks as they stand now.
    std::optional<BoneWorld> boneWorld(const std::string& bone) const;
    std::optional<BoneWorld> boneLocal(const std::string& bone) const;

    // Appends the slots' shapes in world space, in draw order.
    void collectShapes(std::vector<DrawnShape>& out) const;
    // Appends them with `skeletonToTarget` as the map from skeleton space.
    void collectShapes(std::vector<DrawnShape>& out, const Affine2& skeletonToTarget) const;

    // Advances the tracks by `dt` seconds (callbacks run here). update() passes the frame's
    // scaled time times timeScale.
    void advance(float dt);

    void update() override;
    void draw(Renderer& renderer, const DrawSpace& space) override;
    float alpha() const override { return color.a; }
    void setAlpha(float a) override { color.a = a; }

private:
    void computePose() const;
    std::optional<BoneWorld> boneIn(const std::string& bone, const Affine2& base) const;

    std::shared_ptr<const SkeletonData> data_;
    SkeletonAnimationState state_;
    std::vector<int> drawOrder_; // slot indices by z
    mutable std::vector<BoneLocal> pose_;
    mutable std::vector<Affine2> boneMatrices_; // bone frame -> skeleton space
    mutable std::vector<DrawnShape> scratch_;
};

} // namespace engine
