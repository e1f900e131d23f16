#pragma once
// A timeline of tweens, nested sequences, intervals and callbacks. Items are placed when they are
// added: append puts an item at the end, join at the place of the previous appended or inserted
// item, insert at a given time; a nested tweener's delay shifts it further. The sequence locks its
// layout once it has started. It plays at once; a sequence kept for replays wants
// setAutoKill(false) and restart().
//
//   auto seq = Sequence::create(owner);   // destroying `owner` kills it and its callbacks
//   seq->append(Tween::scale(img, 1.0f, 0.3f))
//       .join(Tween::localMoveY(img, y0 - 0.4f, 0.3f))
//       .join(Tween::fade(img, 0.0f, 0.2f)->setDelay(0.3f))
//       .appendCallback([this] { done(); }).setAutoKill(false);
#include <functional>
#include <memory>
#include <vector>

#include "engine/tween/Tweener.hpp"

namespace engine {

class Object;
class Scene;

class Sequence : public TweenerSettings<Sequence> {
public:
    using Ptr = std::shared_ptr<Sequence>;

    // Registered with the scene's TweenManager. Without an owner the sequence targets the target of
    // its first nested tween; give one (or setTarget) when its callbacks touch a component.
    static Ptr create(Scene& scene);
    static Ptr create(Object& owner);

    explicit Sequence(PassKey) {}

    // A tweener given here leaves the manager and is advanced by this sequence from now on; it
    // should be fresh (not yet played, not in another sequence). Endless loops count as one.
    Sequence& append(const std::shared_ptr<Tweener>& t);
    Sequence& append(Tweener& t) { return append(t.shared_from_this()); }
    Sequence& join(const std::shared_ptr<Tweener>& t);
    Sequence& join(Tweener& t) { return join(t.shared_from_this()); }
    Sequence& insert(float atTime, const std::shared_ptr<Tweener>& t);
    Sequence& insert(float atTime, Tweener& t) { return insert(atTime, t.shared_from_this()); }
    Sequence& appendInterval(float seconds);
    // Moves everything already placed later by `seconds`.
    Sequence& prependInterval(float seconds);
    // Callbacks fire when the play head passes their time moving forward (each loop, each replay).
    Sequence& appendCallback(Callback cb);
    Sequence& insertCallback(float atTime, Callback cb);

    float duration() const override;
    std::size_t itemCount() const { return items_.size(); }

protected:
    bool applyRange(float from, float to, bool includeFrom, const Step& step) override;
    void killTargeting(const Object& object) override;
    void killTargetingAny() override;
    void release() override;

private:
    struct Item {
        float start = 0;                  // seconds into one loop of this sequence
        std::shared_ptr<Tweener> tweener; // or, when null, a callback
        Callback callback;
    };
    bool lockedOrWarn(const char* what) const;
    void place(float at, const std::shared_ptr<Tweener>& t);
    void placeItem(Item item);

    std::vector<Item> items_; // by start time; equal starts keep the order they were added in
    float end_ = 0;           // seconds: where append puts the next item (includes intervals)
    float lastPlaced_ = 0;    // seconds: where join puts the next item
};

} // namespace engine
