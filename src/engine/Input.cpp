#include "engine/Input.hpp"

#include <algorithm>

namespace engine {

void Input::beginFrame() {
    std::erase_if(touches_, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    for (auto& t : touches_) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {};
    }
    std::fill(std::begin(down_), std::end(down_), false);
}

Touch* Input::find(int fingerId) {
    for (auto& t : touches_)
        if (t.fingerId == fingerId) return &t;
    return nullptr;
}

void Input::touchDown(int fingerId, Vec2 pos) {
    if (Touch* t = find(fingerId)) {
        t->phase = TouchPhase::Moved;
        t->deltaPosition = pos - t->position;
        t->position = pos;
        return;
    }
    touches_.push_back({fingerId, pos, {}, TouchPhase::Began});
}

void Input::touchMove(int fingerId, Vec2 pos) {
    Touch* t = find(fingerId);
    if (!t) return;
    t->deltaPosition = t->deltaPosition + (pos - t->position);
    t->position = pos;
    if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
}

void Input::touchUp(int fingerId, Vec2 pos, bool canceled) {
    Touch* t = find(fingerId);
    if (!t) return;
    t->deltaPosition = t->deltaPosition + (pos - t->position);
    t->position = pos;
    t->phase = canceled ? TouchPhase::Canceled : TouchPhase::Ended;
}

void Input::setKey(Key k, bool held) {
    int i = static_cast<int>(k);
    if (held && !held_[i]) down_[i] = true;
    held_[i] = held;
}

} // namespace engine
