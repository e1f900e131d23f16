#pragma once
// The shared, read-only description of a 2D skeleton: bones with their setup pose, slots (shapes
// attached to bones) and named animations of keyframed bone rotations, translations and scales.
// Loaded from JSON; the format is in docs/skeleton-format.md.
#include <memory>
#include <string>
#include <vector>

#include "engine/Math.hpp"
#include "engine/render/Shape.hpp"

namespace engine {

// The shapes a slot can show.
enum class SlotShape {
    Ellipse, // the ellipse inscribed in the slot's box
    Box,
    RoundedBox, // corners of radius `corner`
    Capsule,    // a box with fully round ends along its longer side: limbs
    Triangle,   // tip towards `direction`
    Star,
    Heart,
    Ring, // an ellipse outline `thickness` of the radius wide
};

struct BoneData {
    std::string name;
    int parent = -1;    // index of an earlier bone; -1 for a root
    float x = 0, y = 0; // setup position in the parent's frame, skeleton units
    float rotation = 0; // degrees, counter-clockwise
    float scaleX = 1, scaleY = 1;
};

struct SlotData {
    std::string name;
    int bone = 0;
    SlotShape shape = SlotShape::Box;
    float width = 1, height = 1; // skeleton units
    float x = 0, y = 0;          // centre of the box in the bone's frame
    float rotation = 0;          // degrees, in the bone's frame
    Color color;
    bool gradient = false; // vertical gradient from `color` (bottom) to `colorTop`
    Color colorTop;
    float corner = 0.1f;                 // RoundedBox corner radius, skeleton units
    float thickness = 0.2f;              // Ring width, fraction of the radius
    float starInner = 0.45f;             // Star inner radius over outer radius
    Direction direction = Direction::Up; // Triangle
    int z = 0;                           // draw order: lower first, ties in slot order
};

enum class KeyCurve {
    Linear,  // interpolates to the next key
    Stepped, // holds until the next key
};

struct BoneKey {
    float time = 0;                    // seconds
    float x = 0;                       // rotation: degrees; translation: offset; scale: factor
    float y = 0;                       // unused for rotation
    KeyCurve curve = KeyCurve::Linear; // how the value goes from this key to the next
};

enum class BoneProperty { Rotate, Translate, Scale };

struct BoneTimeline {
    int bone = 0;
    BoneProperty property = BoneProperty::Rotate;
    std::vector<BoneKey> keys; // ascending time, at least one

    // Samples at `t` seconds: the first key before it, the last after it.
    void sample(float t, float& x, float& y) const;
};

// One named animation. Keys are relative to the setup pose: rotations and translations add to
// it, scales multiply it.
struct SkeletonClip {
    std::string name;
    float duration = 0; // seconds
    std::vector<BoneTimeline> timelines;
};

class SkeletonData {
public:
    std::string name;
    std::vector<BoneData> bones; // parents before children
    std::vector<SlotData> slots;
    std::vector<SkeletonClip> animations;

    int findBone(const std::string& boneName) const;
    const SkeletonClip* findAnimation(const std::string& animationName) const;

    // Parses a skeleton; nullptr and one error line in the log when the text is not a valid
    // skeleton. `source` names it in that line.
    [[nodiscard]] static std::shared_ptr<const SkeletonData> fromJson(const std::string& text,
                                                                      const std::string& source);
    // Reads and parses a file (engine::Files); nullptr and one log line on failure.
    [[nodiscard]] static std::shared_ptr<const SkeletonData> load(const std::string& path);
};

} // namespace engine
