/*
 * Turns linear progress into eased progress by picking a tweeny curve for each Ease value and
 * running it from 0 to 1. Nothing is stored between calls, so the same input gives the same
 * result.
 */
#include "engine/tween/Ease.hpp"

// tweeny's headers use fixed-width integers without including <cstdint> (GCC 12 no longer pulls it in).
#include <cstdint>
#include <tweeny/easing.h>

namespace engine {

namespace {

// A template because each tweeny curve is an object of its own type. The float end points 0 and 1
// make the result a fraction that callers can scale to their own range.
template <class Curve>
float run(const Curve& curve, float t) {
    return curve.run(t, 0.0f, 1.0f);
}

} // namespace

// At t = 0.5, InQuad gives 0.25 and OutQuad gives 0.75.
float easeValue(Ease ease, float t) {
    // Some of the curves miss their ends by a hair (exponential gives 2^-10 at 0), so both ends are pinned.
    if (t <= 0.0f) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    using E = tweeny::easing;
    // With no default label, compilers can warn when an enumerator is added to Ease without a case
    // here.
    switch (ease) {
    case Ease::Linear:
        return run(E::linear, t);
    case Ease::InQuad:
        return run(E::quadraticIn, t);
    case Ease::OutQuad:
        return run(E::quadraticOut, t);
    case Ease::InOutQuad:
        return run(E::quadraticInOut, t);
    case Ease::InCubic:
        return run(E::cubicIn, t);
    case Ease::OutCubic:
        return run(E::cubicOut, t);
    case Ease::InOutCubic:
        return run(E::cubicInOut, t);
    case Ease::InQuart:
        return run(E::quarticIn, t);
    case Ease::OutQuart:
        return run(E::quarticOut, t);
    case Ease::InOutQuart:
        return run(E::quarticInOut, t);
    case Ease::InQuint:
        return run(E::quinticIn, t);
    case Ease::OutQuint:
        return run(E::quinticOut, t);
    case Ease::InOutQuint:
        return run(E::quinticInOut, t);
    case Ease::InSine:
        return run(E::sinusoidalIn, t);
    case Ease::OutSine:
        return run(E::sinusoidalOut, t);
    case Ease::InOutSine:
        return run(E::sinusoidalInOut, t);
    case Ease::InExpo:
        return run(E::exponentialIn, t);
    case Ease::OutExpo:
        return run(E::exponentialOut, t);
    case Ease::InOutExpo:
        return run(E::exponentialInOut, t);
    case Ease::InCirc:
        return run(E::circularIn, t);
    case Ease::OutCirc:
        return run(E::circularOut, t);
    case Ease::InOutCirc:
        return run(E::circularInOut, t);
    case Ease::InBack:
        return run(E::backIn, t);
    case Ease::OutBack:
        return run(E::backOut, t);
    case Ease::InOutBack:
        return run(E::backInOut, t);
    case Ease::InElastic:
        return run(E::elasticIn, t);
    case Ease::OutElastic:
        return run(E::elasticOut, t);
    case Ease::InOutElastic:
        return run(E::elasticInOut, t);
    case Ease::InBounce:
        return run(E::bounceIn, t);
    case Ease::OutBounce:
        return run(E::bounceOut, t);
    case Ease::InOutBounce:
        return run(E::bounceInOut, t);
    }
    // Reached only when ease holds a number outside the enumerators; progress then stays linear.
    return t;
}

} // namespace engine
