#include "engine/ui/Button.hpp"

#include <algorithm>
#include <vector>

#include "engine/Input.hpp"
#include "engine/Object.hpp"
#include "engine/Scene.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/RectMask.hpp"
#include "engine/ui/RectTransform.hpp"

namespace engine {

namespace {

// Every button of the scene, so a touch can find the topmost one under it.
class ButtonRegistry : public SceneService {
public:
    static constexpr FramePhase PHASE = FramePhase::Tweens;
    explicit ButtonRegistry(Scene&) {}
    std::vector<Button*> buttons;
};

const Canvas* canvasOf(const Object& o) {
    for (const Object* p = &o; p; p = p->parent())
        if (const Canvas* c = p->get<Canvas>()) return c;
    return nullptr;
}

// The chain of objects from the root down to `o`.
std::vector<const Object*> pathOf(const Object& o) {
    std::vector<const Object*> path;
    for (const Object* p = &o; p; p = p->parent()) path.push_back(p);
    std::reverse(path.begin(), path.end());
    return path;
}

} // namespace

bool Button::drawsAbove(const Object& a, const Object& b) {
    const Canvas* ca = canvasOf(a);
    const Canvas* cb = canvasOf(b);
    const int oa = ca ? ca->sortingOrder : 0, ob = cb ? cb->sortingOrder : 0;
    if (oa != ob) return oa > ob;
    // Same canvas order: later in depth-first order is drawn later, on top; a child over its parent.
    const auto pa = pathOf(a), pb = pathOf(b);
    std::size_t i = 0;
    while (i < pa.size() && i < pb.size() && pa[i] == pb[i]) ++i;
    if (i == pa.size()) return false; // a is b or an ancestor of b
    if (i == pb.size()) return true;  // b is an ancestor of a
    const Object* parent = pa[i - 1];
    for (const auto& child : parent->children()) {
        if (child.get() == pa[i]) return false;
        if (child.get() == pb[i]) return true;
    }
    return false;
}

Button* Button::topmostAt(Scene& scene, Vec2 screen) {
    Button* top = nullptr;
    for (Button* b : scene.service<ButtonRegistry>().buttons) {
        if (!b->interactable || b->isDestroyed() || !b->isActiveAndEnabled()) continue;
        const RectTransform* rt = b->object().get<RectTransform>();
        if (!rt || !rt->containsScreenPoint(screen) || !RectMask::showsAt(b->object(), screen)) continue;
        if (!top || drawsAbove(b->object(), top->object())) top = b;
    }
    return top;
}

void Button::awake() { scene().service<ButtonRegistry>().buttons.push_back(this); }

void Button::onDestroy() { std::erase(scene().service<ButtonRegistry>().buttons, this); }

void Button::click() {
    ++clicks_;
    if (onClick) onClick();
}

void Button::update() {
    const Input& input = scene().input();
    for (const Touch& t : input.touches()) {
        if (finger_ < 0 && t.phase == TouchPhase::Began && topmostAt(scene(), t.position) == this) {
            finger_ = t.fingerId;
            continue;
        }
        if (t.fingerId != finger_) continue;
        if (t.phase == TouchPhase::Ended) {
            finger_ = -1;
            if (!t.claimed && topmostAt(scene(), t.position) == this) click();
            return; // a click may destroy or hide this button
        }
        if (t.phase == TouchPhase::Canceled) finger_ = -1;
    }
    if (finger_ >= 0) {
        bool present = false;
        for (const Touch& t : input.touches()) present = present || t.fingerId == finger_;
        if (!present) finger_ = -1;
    }
}

} // namespace engine
