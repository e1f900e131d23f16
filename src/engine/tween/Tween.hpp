#pragma once
// One animated value (a float or a Vec3) going from a start to an end over a duration with an
// ease. The start is captured from the target when the tween first starts playing, after its
// delay, so a tween built now animates from wherever the value is when it begins; it keeps that
// start for every replay, and rewind puts it back.
//
//   auto t = Tween::localMoveY(obj, 2.0f, 0.3f);                 // plays at once, OutQuad
//   Tween::scale(obj, 0.7f, 0.2f)->setDelay(0.3f).setEase(Ease::InQuad);
//   Tween::fade(obj, 0.0f, 0.1f)->onComplete([this] { hide(); }); // object's Tintable alpha
//   auto spin = Tween::rotate(disc, -360, 7)->setRelative().setEase(Ease::Linear).setLoops(-1).handle();
//   spin->rewind();                                               // back to its start angle, paused
//   shake->replay();                  // a kept shake shakes again around where the object is now
#include <functional>
#include <memory>
#include <vector>

#include "engine/Math.hpp"
#include "engine/tween/Ease.hpp"
#include "engine/tween/Tweener.hpp"

namespace engine {

class Fillable;
class Object;
class Scene;
class Tintable;

class Tween : public TweenerSettings<Tween> {
public:
    using Getter = std::function<Vec3()>;
    using Setter = std::function<void(Vec3)>;
    using Ptr = std::shared_ptr<Tween>;

    // Factories. Each registers the tween with the scene's TweenManager, targets the object (so
    // destroying it kills the tween) and plays at once.
    static Ptr move(Object& object, Vec3 worldPosition, float duration);
    static Ptr localMove(Object& object, Vec3 localPosition, float duration);
    static Ptr localMoveX(Object& object, float x, float duration);
    static Ptr localMoveY(Object& object, float y, float duration);
    static Ptr scale(Object& object, Vec3 localScale, float duration);
    static Ptr scale(Object& object, float uniform, float duration); // x, y and z
    static Ptr scaleX(Object& object, float x, float duration);
    static Ptr scaleY(Object& object, float y, float duration);
    static Ptr rotate(Object& object, float zDegrees, float duration); // local rotation
    // Alpha of the first Tintable component on the object (a warning and a tween that changes
    // nothing if there is none), or of the given one.
    static Ptr fade(Object& object, float alpha, float duration);
    static Ptr fade(Object& owner, Tintable& tintable, float alpha, float duration);
    static Ptr fillAmount(Object& object, float amount, float duration);
    static Ptr fillAmount(Object& owner, Fillable& fillable, float amount, float duration);
    // Shakes the local position around where it is when the shake starts and ends back there,
    // plus whatever else moved the object meanwhile.
    // strength: largest offset, world units; vibrato: direction changes per second; randomness:
    // degrees by which each swing may turn from straight back (0: along one line). The offsets come
    // from engine::Random, so a run with the same seed shakes the same way. Linear ease by default.
    static Ptr shakePosition(Object& object, float duration, float strength = 1.0f, int vibrato = 10,
                             float randomness = 90.0f, bool fadeOut = true);
    // Any value reached through a getter and a setter. Target nothing: call setTarget(owner) when
    // the setter touches an object that can be destroyed.
    static Ptr to(Scene& scene, std::function<float()> getter, std::function<void(float)> setter, float end,
                  float duration);
    static Ptr to(Scene& scene, Getter getter, Setter setter, Vec3 end, float duration);

    Tween(PassKey, Getter getter, Setter setter, Vec3 end, float duration);

    Tween& setEase(Ease e) {
        ease_ = e;
        return *this;
    }
    // The end given to the factory is an offset from the captured start.
    Tween& setRelative(bool on = true) {
        relative_ = on;
        return *this;
    }
    // Starts from this value instead of capturing the current one.
    Tween& from(Vec3 start);
    Tween& from(float start) { return from(Vec3{start, start, start}); }

    // Seconds of one loop. Changing it while the tween plays moves what the play head shows.
    Tween& setDuration(float seconds) {
        duration_ = seconds < 0 ? 0 : seconds;
        return *this;
    }
    // Plays a kept tween (setAutoKill(false)) again the way a new tween of the same settings would:
    // a play in progress completes first (its end value is set, onComplete fires), then the
    // start, and a shake's swings, are captured anew once the delay is over. Unlike restart(),
    // nothing goes back to the old start, so a value moved since the last play is animated from
    // where it is now. Does nothing for a killed or nested tween; returns whether it replays.
    bool replay();

    float duration() const override { return duration_; }
    Ease ease() const { return ease_; }
    bool hasCapturedStart() const { return captured_; }
    Vec3 startValue() const { return start_; } // valid once captured
    Vec3 endValue() const { return captured_ ? end_ : endInput_; }

protected:
    bool applyRange(float from, float to, bool includeFrom, const Step& step) override;
    void release() override;

private:
    static Ptr create(Scene& scene, Object* target, Getter getter, Setter setter, Vec3 end, float duration);
    void capture();
    Vec3 valueAt(float easedProgress) const;
    Vec3 shakeOffsetAt(float e) const; // a shake's offset from where the object would be

    Getter getter_;
    Setter setter_;
    Vec3 endInput_;
    Vec3 start_, end_;
    Vec3 fromValue_;
    float duration_ = 0; // seconds, one loop
    Ease ease_ = DEFAULT_EASE;
    bool relative_ = false;
    bool hasFrom_ = false;
    bool captured_ = false;

    // Shakes walk through random offsets instead of towards an end value.
    struct Shake {
        float strength = 1;
        int vibrato = 10;
        float randomness = 90;
        bool fadeOut = true;
        std::vector<Vec3> offsets; // from start; first and last are zero
        Vec3 base;                 // where the object would be without the shake
        Vec3 lastSet;              // the position the shake last gave it
    };
    std::unique_ptr<Shake> shake_;
};

} // namespace engine
