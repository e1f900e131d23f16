/*
 * Turns a skeleton and its playing tracks into bone transforms and drawable shapes. Queries and
 * drawing recompute everything on demand: the setup pose is copied, the animation state writes
 * over it, and the bone matrices are chained from parent to child. Slots then hang their shapes on
 * those matrices in z order. The const methods share the mutable pose and matrix buffers, which
 * setSkeletonData must size to the bone count before they are used.
 */
#include "engine/anim/SkeletonAnimation.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/Object.hpp"
#include "engine/Scene.hpp"

namespace engine {

namespace {

// Scales first, then rotates, then translates. With 90 degrees and sx = 2 the x axis (1, 0)
// becomes (0, 2).
Affine2 trs(float x, float y, float degrees, float sx, float sy) {
    const float r = degrees * std::numbers::pi_v<float> / 180.0f;
    const float cs = std::cos(r), sn = std::sin(r);
    return {cs * sx, sn * sx, -sn * sy, cs * sy, x, y};
}

Shape renderShape(const SlotData& s) {
    Shape out;
    switch (s.shape) {
    case SlotShape::Ellipse:
        out.kind = ShapeKind::Circle;
        break;
    case SlotShape::Box:
        out.kind = ShapeKind::Rectangle;
        break;
    case SlotShape::RoundedBox:
        out.kind = ShapeKind::RoundedRect;
        out.cornerRadius = s.corner;
        break;
    case SlotShape::Capsule:
        out.kind = ShapeKind::Circle;
        out.drawMode = DrawMode::Sliced;
        break;
    case SlotShape::Triangle:
        out.kind = ShapeKind::Triangle;
        out.direction = s.direction;
        break;
    case SlotShape::Star:
        out.kind = ShapeKind::Star;
        out.starInner = s.starInner;
        break;
    case SlotShape::Heart:
        out.kind = ShapeKind::Heart;
        break;
    case SlotShape::Ring:
        out.kind = ShapeKind::Ring;
        out.thickness = s.thickness;
        break;
    }
    return out;
}

Color tinted(Color c, Color t) { return {c.r * t.r, c.g * t.g, c.b * t.b, c.a * t.a}; }

} // namespace

SkeletonAnimation::SkeletonAnimation(std::shared_ptr<const SkeletonData> data) { setSkeletonData(std::move(data)); }

void SkeletonAnimation::setSkeletonData(std::shared_ptr<const SkeletonData> data) {
    data_ = std::move(data);
    state_.setData(data_);
    drawOrder_.clear();
    pose_.clear();
    boneMatrices_.clear();
    if (!data_) return;
    for (std::size_t i = 0; i < data_->slots.size(); ++i) drawOrder_.push_back(static_cast<int>(i));
    // The stable sort keeps slots of equal z in data order: z values 1, 0, 1 give the order 1, 0,
    // 2.
    std::stable_sort(drawOrder_.begin(), drawOrder_.end(), [this](int a, int b) {
        return data_->slots[static_cast<std::size_t>(a)].z < data_->slots[static_cast<std::size_t>(b)].z;
    });
    pose_.resize(data_->bones.size());
    boneMatrices_.resize(data_->bones.size());
}

void SkeletonAnimation::computePose() const {
    if (!data_) return;
    const auto& bones = data_->bones;
    // Restart from the setup pose, because apply() writes only animated properties; otherwise
    // values from an earlier pose would linger.
    for (std::size_t i = 0; i < bones.size(); ++i)
        pose_[i] = {bones[i].x, bones[i].y, bones[i].rotation, bones[i].scaleX, bones[i].scaleY};
    state_.apply(pose_);
    // The mirror sits above the parentless bones, so their whole hierarchy inherits it.
    const Affine2 root = flipX ? Affine2{-1, 0, 0, 1, 0, 0} : Affine2{};
    // One pass is enough because a bone's parent has a lower index, which the JSON reader
    // enforces.
    for (std::size_t i = 0; i < bones.size(); ++i) {
        const BoneLocal& p = pose_[i];
        const Affine2 local = trs(p.x, p.y, p.rotation, p.scaleX, p.scaleY);
        const int parent = bones[i].parent;
        boneMatrices_[i] = (parent < 0 ? root : boneMatrices_[static_cast<std::size_t>(parent)]) * local;
    }
}

std::optional<BoneWorld> SkeletonAnimation::boneIn(const std::string& bone, const Affine2& base) const {
    if (!data_) return std::nullopt;
    const int i = data_->findBone(bone);
    if (i < 0) return std::nullopt;
    computePose();
    const Affine2 m = base * boneMatrices_[static_cast<std::size_t>(i)];
    BoneWorld w;
    w.matrix = m;
    w.position = {m.tx, m.ty};
    w.rotation = std::atan2(m.b, m.a) * 180.0f / std::numbers::pi_v<float>;
    const float sx = std::sqrt(m.a * m.a + m.b * m.b);
    // The determinant over the x length gives the y length with its sign. A mirrored identity (a =
    // -1, d = 1) gives -1 / 1 = -1, with a rotation of 180. A collapsed x axis yields 0 instead of
    // a division by zero.
    w.scale = {sx, sx > 0 ? (m.a * m.d - m.b * m.c) / sx : 0.0f};
    return w;
}

std::optional<BoneWorld> SkeletonAnimation::boneWorld(const std::string& bone) const {
    return boneIn(bone, transform().worldMatrix());
}

std::optional<BoneWorld> SkeletonAnimation::boneLocal(const std::string& bone) const { return boneIn(bone, {}); }

void SkeletonAnimation::collectShapes(std::vector<DrawnShape>& out) const {
    collectShapes(out, transform().worldMatrix());
}

void SkeletonAnimation::collectShapes(std::vector<DrawnShape>& out, const Affine2& skeletonToTarget) const {
    if (!data_) return;
    computePose();
    for (int index : drawOrder_) {
        const SlotData& s = data_->slots[static_cast<std::size_t>(index)];
        DrawnShape d;
        d.shape = renderShape(s);
        // Centred on the slot's origin, so the slot's rotation turns the shape about its middle.
        d.box = {-0.5f * s.width, -0.5f * s.height, s.width, s.height};
        d.toTarget =
            skeletonToTarget * boneMatrices_[static_cast<std::size_t>(s.bone)] * trs(s.x, s.y, s.rotation, 1, 1);
        d.color = tinted(s.color, color);
        d.gradient = s.gradient;
        // Without a gradient the top takes the plain colour, so both ends match.
        d.colorTop = tinted(s.gradient ? s.colorTop : s.color, color);
        d.order = s.z;
        out.push_back(d);
    }
}

void SkeletonAnimation::advance(float dt) { state_.update(dt); }

void SkeletonAnimation::update() { advance(time().deltaTime * timeScale); }

void SkeletonAnimation::draw(Renderer& renderer, const DrawSpace& space) {
    if (!data_ || color.a <= 0) return;
    scratch_.clear();
    // The identity map leaves the shapes in skeleton space; `space` goes to drawShapes separately.
    collectShapes(scratch_, Affine2{});
    drawShapes(renderer, space, scratch_);
}

} // namespace engine
