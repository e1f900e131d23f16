/*
 * Turns the events a back-end reports into a steady picture of touches, keys and scrolling for one
 * frame. Touch events all go through apply(), which either changes the touch list at once or
 * queues the event when showing it now would hide an earlier phase of the same finger.
 * beginFrame() has to run before the frame's events are reported: it ages the touches, clears what
 * lasts one frame and replays the queue.
 */
#include "engine/Input.hpp"

#include <algorithm>
#include <utility>

namespace engine {

std::optional<Key> keyNamed(std::string_view name) {
    static constexpr std::pair<std::string_view, Key> NAMES[] = {
        {"left", Key::Left},   {"right", Key::Right}, {"up", Key::Up},     {"down", Key::Down},
        {"space", Key::Space}, {"enter", Key::Enter}, {"back", Key::Back}, {"escape", Key::Back}};
    for (const auto& [n, k] : NAMES)
        if (n == name) return k;
    return std::nullopt;
}

void Input::beginFrame() {
    // Ended touches go before the queue is replayed, so a waiting press finds its finger free and
    // can begin anew.
    std::erase_if(touches_,
                  [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
    for (auto& t : touches_) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {};
    }
    // Only the presses of the last frame are cleared; held_ lasts until the key is released.
    std::fill(std::begin(down_), std::end(down_), false);
    focusLost_ = false;
    scrollDelta_ = {};
    // What could not be shown last frame comes first in this one, in the order it happened; what
    // still cannot be shown waits again.
    replay_.swap(pending_);
    for (const Pending& p : replay_) apply(p);
    replay_.clear();
}

Touch* Input::find(int fingerId) {
    for (auto& t : touches_)
        if (t.fingerId == fingerId) return &t;
    return nullptr;
}

// For down, up, down in one frame, the first frame shows Began and queues the other two. The
// second shows Ended, and the last press waits once more; the third shows Began again.
bool Input::mustWait(const Pending& p) {
    if (std::any_of(pending_.begin(), pending_.end(), [&](const Pending& q) { return q.fingerId == p.fingerId; }))
        return true; // keep the finger's events in order
    const Touch* t = find(p.fingerId);
    if (!t) return false;
    switch (p.kind) {
    case Pending::Kind::Down:
        return t->phase == TouchPhase::Ended || t->phase == TouchPhase::Canceled;
    case Pending::Kind::Up:
        return t->phase == TouchPhase::Began;
    case Pending::Kind::Move:
        return false;
    }
    return false;
}

void Input::apply(const Pending& p) {
    if (mustWait(p)) {
        pending_.push_back(p);
        return;
    }
    switch (p.kind) {
    case Pending::Kind::Down:
        down(p.fingerId, p.position);
        break;
    case Pending::Kind::Move:
        move(p.fingerId, p.position);
        break;
    case Pending::Kind::Up:
        up(p.fingerId, p.position, p.canceled);
        break;
    }
}

void Input::touchDown(int fingerId, Vec2 pos) { apply({Pending::Kind::Down, fingerId, pos, false}); }
void Input::touchMove(int fingerId, Vec2 pos) { apply({Pending::Kind::Move, fingerId, pos, false}); }
void Input::touchUp(int fingerId, Vec2 pos, bool canceled) { apply({Pending::Kind::Up, fingerId, pos, canceled}); }

void Input::down(int fingerId, Vec2 pos) {
    // A press for a finger that is already down moves its touch instead of adding a second with
    // the same id.
    if (Touch* t = find(fingerId)) {
        t->phase = TouchPhase::Moved;
        t->deltaPosition = pos - t->position;
        t->position = pos;
        return;
    }
    touches_.push_back({fingerId, pos, {}, TouchPhase::Began});
}

void Input::move(int fingerId, Vec2 pos) {
    Touch* t = find(fingerId);
    if (!t) return;
    // Moves add up within a frame: from 10 to 13 and then to 18 gives a delta of 8.
    t->deltaPosition = t->deltaPosition + (pos - t->position);
    t->position = pos;
    // Began is kept even if the finger moves in the same frame, or the game would miss the press.
    if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
}

void Input::up(int fingerId, Vec2 pos, bool canceled) {
    Touch* t = find(fingerId);
    if (!t) return;
    t->deltaPosition = t->deltaPosition + (pos - t->position);
    t->position = pos;
    t->phase = canceled ? TouchPhase::Canceled : TouchPhase::Ended;
}

bool Input::claimTouch(int fingerId) {
    Touch* t = find(fingerId);
    if (!t || t->claimed) return false;
    t->claimed = true;
    return true;
}

void Input::addScroll(Vec2 notches, Vec2 pointer) {
    scrollDelta_ = scrollDelta_ + notches;
    scrollPointer_ = pointer;
}

void Input::setKey(Key k, bool held) {
    int i = static_cast<int>(k);
    // Repeated reports of a held key are not new presses, and a release within the same frame
    // leaves down_ set, so a quick tap still counts.
    if (held && !held_[i]) down_[i] = true;
    held_[i] = held;
}

} // namespace engine
