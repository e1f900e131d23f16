/*
 * Animates a value through a getter and a setter that both work on Vec3; single numbers travel in
 * x. The factories build these functions for an object's properties, and create() registers the
 * tween with the scene's manager. The first applyRange() captures the start and end values, and
 * each call then eases the progress and writes the result. Shakes take the same path but add
 * offsets prepared at capture. After release() both functions are empty and steps write nothing.
 */
#include "engine/tween/Tween.hpp"

#include <algorithm>
#include <cmath>

#include "engine/Log.hpp"
#include "engine/Object.hpp"
#include "engine/Random.hpp"
#include "engine/Scene.hpp"
#include "engine/render/Tintable.hpp"
#include "engine/tween/TweenManager.hpp"

namespace engine {

namespace {

constexpr float PI = 3.14159265358979f;

// Packs a single number for the Vec3 path; the matching setters read v.x whichever axis they
// write.
Vec3 one(float v) { return {v, 0, 0}; }

} // namespace

// The end is kept twice: endInput_ stays as given, while end_ is worked out again at each capture,
// which relative tweens need. Negative durations become 0.
Tween::Tween(PassKey, Getter getter, Setter setter, Vec3 end, float duration)
    : getter_(std::move(getter)), setter_(std::move(setter)), endInput_(end), end_(end),
      duration_(duration < 0 ? 0 : duration) {}

// Returns a tween even when the target is already destroyed, so callers can go on chaining
// settings without a null check.
Tween::Ptr Tween::create(Scene& scene, Object* target, Getter getter, Setter setter, Vec3 end, float duration) {
    auto t = std::make_shared<Tween>(PassKey{}, std::move(getter), std::move(setter), end, duration);
    t->target_ = target;
    tweens(scene).add(t);
    // A tween made for an object already on its way out must never touch it.
    if (target && target->isDestroyed()) t->kill();
    return t;
}

// Takes effect at the next capture: calling it after the first step changes nothing until a
// replay. The value stays set, so replays start from it too.
Tween& Tween::from(Vec3 start) {
    fromValue_ = start;
    hasFrom_ = true;
    return *this;
}

// The functions hold a raw pointer into the object, so the tween must not step once the object is
// gone; naming the object as target ties the two together.
Tween::Ptr Tween::move(Object& o, Vec3 world, float duration) {
    Transform* tr = &o.transform;
    return create(
        o.scene(), &o, [tr] { return tr->position(); }, [tr](Vec3 v) { tr->setPosition(v); }, world, duration);
}

Tween::Ptr Tween::localMove(Object& o, Vec3 local, float duration) {
    Transform* tr = &o.transform;
    return create(
        o.scene(), &o, [tr] { return tr->localPosition; }, [tr](Vec3 v) { tr->localPosition = v; }, local, duration);
}

Tween::Ptr Tween::localMoveX(Object& o, float x, float duration) {
    Transform* tr = &o.transform;
    return create(
        o.scene(), &o, [tr] { return one(tr->localPosition.x); }, [tr](Vec3 v) { tr->localPosition.x = v.x; }, one(x),
        duration);
}

// Writes y alone, so a localMoveX on the same object can run at the same time. The y value arrives
// in v.x.
Tween::Ptr Tween::localMoveY(Object& o, float y, float duration) {
    Transform* tr = &o.transform;
    return create(
        o.scene(), &o, [tr] { return one(tr->localPosition.y); }, [tr](Vec3 v) { tr->localPosition.y = v.x; }, one(y),
        duration);
}

Tween::Ptr Tween::scale(Object& o, Vec3 s, float duration) {
    Transform* tr = &o.transform;
    return create(
        o.scene(), &o, [tr] { return tr->localScale; }, [tr](Vec3 v) { tr->localScale = v; }, s, duration);
}

Tween::Ptr Tween::scale(Object& o, float uniform, float duration) {
    return scale(o, Vec3{uniform, uniform, uniform}, duration);
}

Tween::Ptr Tween::scaleX(Object& o, float x, float duration) {
    Transform* tr = &o.transform;
    return create(
        o.scene(), &o, [tr] { return one(tr->localScale.x); }, [tr](Vec3 v) { tr->localScale.x = v.x; }, one(x),
        duration);
}

Tween::Ptr Tween::scaleY(Object& o, float y, float duration) {
    Transform* tr = &o.transform;
    return create(
        o.scene(), &o, [tr] { return one(tr->localScale.y); }, [tr](Vec3 v) { tr->localScale.y = v.x; }, one(y),
        duration);
}

// Interpolates the plain number of degrees, not the shortest turn: from 350 to 10 it goes back
// through 340 degrees.
Tween::Ptr Tween::rotate(Object& o, float zDegrees, float duration) {
    Transform* tr = &o.transform;
    return create(
        o.scene(), &o, [tr] { return one(tr->localRotation); }, [tr](Vec3 v) { tr->localRotation = v.x; },
        one(zDegrees), duration);
}

// Without a Tintable it still returns a tween of the requested duration that changes nothing, so a
// sequence holding it keeps its timing.
Tween::Ptr Tween::fade(Object& o, float alpha, float duration) {
    if (Tintable* t = o.get<Tintable>()) return fade(o, *t, alpha, duration);
    Log::warn("tween: nothing to fade on " + o.name);
    return create(
        o.scene(), &o, [] { return Vec3{}; }, [](Vec3) {}, one(alpha), duration);
}

// The owner is the target, not the tintable, so the tintable must live at least as long as the
// owner.
Tween::Ptr Tween::fade(Object& owner, Tintable& tintable, float alpha, float duration) {
    Tintable* t = &tintable;
    return create(
        owner.scene(), &owner, [t] { return one(t->alpha()); }, [t](Vec3 v) { t->setAlpha(v.x); }, one(alpha),
        duration);
}

// Falls back to an idle tween of the same length, as fade does.
Tween::Ptr Tween::fillAmount(Object& o, float amount, float duration) {
    if (Fillable* f = o.get<Fillable>()) return fillAmount(o, *f, amount, duration);
    Log::warn("tween: nothing to fill on " + o.name);
    return create(
        o.scene(), &o, [] { return Vec3{}; }, [](Vec3) {}, one(amount), duration);
}

Tween::Ptr Tween::fillAmount(Object& owner, Fillable& fillable, float amount, float duration) {
    Fillable* f = &fillable;
    return create(
        owner.scene(), &owner, [f] { return one(f->fillAmount()); }, [f](Vec3 v) { f->setFillAmount(v.x); },
        one(amount), duration);
}

// The zero end value is never aimed at, since shakes move by offsets. Setting the fields after
// create() is early enough because they are first read in capture().
Tween::Ptr Tween::shakePosition(Object& o, float duration, float strength, int vibrato, float randomness,
                                bool fadeOut) {
    Transform* tr = &o.transform;
    auto t = create(
        o.scene(), &o, [tr] { return tr->localPosition; }, [tr](Vec3 v) { tr->localPosition = v; }, Vec3{}, duration);
    t->shake_ = std::make_unique<Shake>();
    t->shake_->strength = strength;
    t->shake_->vibrato = vibrato;
    t->shake_->randomness = randomness;
    t->shake_->fadeOut = fadeOut;
    // An eased shake bunches its swings at one end; even swings read as a shake.
    t->ease_ = Ease::Linear;
    return t;
}

// There is no target, so the tween is not tied to any object's life; whatever the two functions
// capture must outlive it.
Tween::Ptr Tween::to(Scene& scene, std::function<float()> getter, std::function<void(float)> setter, float end,
                     float duration) {
    return create(
        scene, nullptr, [g = std::move(getter)] { return one(g()); }, [s = std::move(setter)](Vec3 v) { s(v.x); },
        one(end), duration);
}

Tween::Ptr Tween::to(Scene& scene, Getter getter, Setter setter, Vec3 end, float duration) {
    return create(scene, nullptr, std::move(getter), std::move(setter), end, duration);
}

// A nested tween is refused because its sequence drives it. Clearing captured_ makes the next step
// read the start again: a plain relative tween of +3 that went from 2 to 5 then goes from 5 to 8.
bool Tween::replay() {
    if (!isActive() || isNested()) return false;
    // Callbacks run by complete() may drop the last outside pointer to this tween.
    auto keep = shared_from_this();
    // A play in progress ends as kill(true) would end it; a tween made paused for later replays
    // and never played has nothing to finish.
    if (hasStarted()) complete();
    if (!isActive()) return false; // its onComplete killed it
    resetAsNew();
    captured_ = false;
    return true;
}

// Runs at the first step, not at creation, so a tween placed late in a sequence starts from the
// value the earlier ones left.
void Tween::capture() {
    captured_ = true;
    start_ = hasFrom_ ? fromValue_ : (getter_ ? getter_() : Vec3{});
    end_ = relative_ ? start_ + endInput_ : endInput_;
    if (!shake_) return;
    // Swings alternate roughly back and forth, each turned by up to `randomness` degrees, and
    // shrink towards the end when fading out; the walk starts and ends on the start position.
    Shake& s = *shake_;
    s.base = s.lastSet = start_;
    // A vibrato of 10 over 0.5 seconds gives 5 swings and 6 offsets, the first and last zero. At
    // least 2 swings are needed to have a displaced point between those ends.
    const int swings = std::max(2, static_cast<int>(static_cast<float>(s.vibrato) * duration_));
    s.offsets.assign(static_cast<std::size_t>(swings) + 1, Vec3{});
    float angle = Random::range(0.0f, 360.0f);
    for (int i = 1; i < swings; ++i) {
        // With strength 1 and 5 swings, a fading shake reaches 0.8, 0.6, 0.4 and 0.2.
        const float reach = s.fadeOut ? s.strength * (1.0f - static_cast<float>(i) / swings) : s.strength;
        const float rad = angle * PI / 180.0f;
        s.offsets[static_cast<std::size_t>(i)] = {std::cos(rad) * reach, std::sin(rad) * reach, 0};
        angle += 180.0f + Random::range(-s.randomness, s.randomness);
    }
}

Vec3 Tween::valueAt(float e) const { return shake_ ? start_ + shakeOffsetAt(e) : lerp(start_, end_, e); }

// Walks the offsets in straight lines. With 6 offsets, e = 0.5 gives 2.5, halfway between offsets
// 2 and 3. At e = 1 the index is held at 4 with a fraction of 1, which lands on the last offset
// without reading past it.
Vec3 Tween::shakeOffsetAt(float e) const {
    const auto& offs = shake_->offsets;
    const float segs = static_cast<float>(offs.size() - 1);
    const float at = std::clamp(e, 0.0f, 1.0f) * segs;
    const std::size_t i = std::min(static_cast<std::size_t>(at), offs.size() - 2);
    return lerp(offs[i], offs[i + 1], at - static_cast<float>(i));
}

// Only the position moved to matters, since the value does not depend on the path taken. A zero
// duration cannot be divided by, so the direction picks the start or the end.
bool Tween::applyRange(float, float to, bool, const Step& step) {
    if (!captured_) capture();
    float progress;
    if (duration_ <= 0)
        progress = step.backward ? 0.0f : 1.0f;
    else
        progress = to / duration_;
    if (!setter_) return !step.aborted();
    if (shake_ && getter_) {
        // A shake moves the object by the change of its offset, so whatever else moves it
        // meanwhile (a finger steering the crosshair) is kept rather than overwritten.
        Shake& sh = *shake_;
        // With base 10 and last value 10.4, finding 12.4 means something else added 2, so the base
        // becomes 12; an offset of -0.2 then writes 11.8.
        if (const Vec3 now = getter_(); !(now == sh.lastSet)) sh.base = sh.base + (now - sh.lastSet);
        sh.lastSet = sh.base + shakeOffsetAt(easeValue(ease_, progress));
        setter_(sh.lastSet);
    } else {
        setter_(valueAt(easeValue(ease_, progress)));
    }
    // Asked after the setter has run, so an abort it caused is reported too.
    return !step.aborted();
}

// Dropping the functions frees whatever they captured, even while someone still holds the tween.
void Tween::release() {
    Tweener::release();
    getter_ = nullptr;
    setter_ = nullptr;
}

} // namespace engine
