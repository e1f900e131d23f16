#pragma once
// Easing curves for tweens. The curves themselves come from tweeny; this names them for the engine
// and pins both ends, so every tween starts exactly at its start value and ends exactly at its end.
namespace engine {

enum class Ease {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InSine,
    OutSine,
    InOutSine,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};

// The ease every tween gets unless it asks for another.
inline constexpr Ease DEFAULT_EASE = Ease::OutQuad;

// Eased progress for t in [0, 1]: 0 at t <= 0, 1 at t >= 1; back and elastic curves overshoot between.
float easeValue(Ease ease, float t);

} // namespace engine
