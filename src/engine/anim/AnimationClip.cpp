/*
 * Builds clips through chained calls and samples their curves. key() keeps each curve sorted by
 * time, which the binary search in evaluate() relies on. Order matters: step() marks only curves
 * that already exist, and a key() after withDuration() can lengthen the clip again.
 */
#include "engine/anim/AnimationClip.hpp"

#include <algorithm>

namespace engine {

float AnimationCurve::evaluate(float t) const {
    if (keys.empty()) return 0.0f;
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    // The checks above leave t strictly between the first and last key, so next is neither begin
    // nor end and both neighbours exist.
    auto next = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const Keyframe& k) { return v < k.time; });
    const Keyframe& b = *next;
    const Keyframe& a = *(next - 1);
    if (stepped || property == AnimProperty::Active || b.time <= a.time) return a.value;
    // Keys (1 s, 10) and (3 s, 20) at t = 1.5 give 10 + 10 * 0.25 = 12.5.
    return a.value + (b.value - a.value) * ((t - a.time) / (b.time - a.time));
}

AnimationClip& AnimationClip::key(const std::string& path, AnimProperty property, float time, float value) {
    auto it = std::find_if(curves.begin(), curves.end(),
                           [&](const AnimationCurve& c) { return c.path == path && c.property == property; });
    if (it == curves.end()) {
        curves.push_back({path, property, {}, false});
        it = curves.end() - 1;
    }
    // A key at an already used time goes after the earlier one, so between other keys the value
    // jumps to the later one there.
    auto pos =
        std::upper_bound(it->keys.begin(), it->keys.end(), time, [](float v, const Keyframe& k) { return v < k.time; });
    it->keys.insert(pos, {time, value});
    duration = std::max(duration, time);
    return *this;
}

AnimationClip& AnimationClip::step(const std::string& path, AnimProperty property) {
    for (auto& c : curves)
        if (c.path == path && c.property == property) c.stepped = true;
    return *this;
}

AnimationClip& AnimationClip::withDuration(float seconds) {
    duration = std::max(seconds, 0.0f);
    return *this;
}

AnimationClip& AnimationClip::looping(bool on) {
    loop = on;
    return *this;
}

AnimationClip& AnimationClip::eachFrame(std::function<void(Object&, float)> fn) {
    onFrame = std::move(fn);
    return *this;
}

} // namespace engine
