#pragma once
// A short keyframed clip that an Animator state plays on its object and the object's descendants:
// local position, scale and rotation, the alpha of a Tintable, the active flag of a child.
#include <functional>
#include <string>
#include <vector>

namespace engine {

class Object;

// What a curve drives on its target object.
enum class AnimProperty {
    PositionX,
    PositionY,
    PositionZ, // local position, units
    ScaleX,
    ScaleY,
    ScaleZ,   // local scale
    Rotation, // local rotation, degrees
    Alpha,    // alpha of the first Tintable on the target, 0..1
    Active,   // the target's active flag: active while the value is > 0.5
};

struct Keyframe {
    float time = 0; // seconds from the start of the clip
    float value = 0;
};

struct AnimationCurve {
    std::string path; // slash-separated path of the target below the animator's object; "" is the object
    AnimProperty property = AnimProperty::PositionX;
    std::vector<Keyframe> keys; // ascending time
    bool stepped = false;       // each key holds until the next one (the active flag is always stepped)

    // The value at `t` seconds: the first key's value before it, the last key's after it.
    float evaluate(float t) const;
};

struct AnimationClip {
    float duration = 0; // seconds; key() extends it to the last key
    bool loop = false;
    std::vector<AnimationCurve> curves;
    // Runs after the curves each time the clip is sampled, with the animator's object and the
    // normalised time within the current loop (0..1). A clip may be only a duration and this.
    std::function<void(Object&, float)> onFrame;

    // Adds a key to the curve of (path, property), creating the curve; keys stay sorted by time.
    AnimationClip& key(const std::string& path, AnimProperty property, float time, float value);
    // Makes the curve of (path, property) stepped (it must exist: call after its first key).
    AnimationClip& step(const std::string& path, AnimProperty property);
    AnimationClip& withDuration(float seconds);
    AnimationClip& looping(bool on = true);
    AnimationClip& eachFrame(std::function<void(Object&, float)> fn);
};

} // namespace engine
