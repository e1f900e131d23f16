#pragma once
// Input as the game sees it this frame: touches (the mouse is finger 0), the mouse wheel, keys, the
// back key.
#include <optional>
#include <string_view>
#include <vector>

#include "engine/Math.hpp"

namespace engine {

enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

struct Touch {
    int fingerId = 0;
    Vec2 position;      // screen pixels, origin bottom-left
    Vec2 deltaPosition; // pixels since last frame
    TouchPhase phase = TouchPhase::Began;
    // A gesture (a list that scrolls) has taken this touch for the rest of its life: controls under
    // it must not treat its release as a tap.
    bool claimed = false;
};

enum class Key { Left, Right, Up, Down, Space, Enter, Back, Count };

// The key a script names: left, right, up, down, space, enter, back (or escape, the same key).
std::optional<Key> keyNamed(std::string_view name);

class Input {
public:
    const std::vector<Touch>& touches() const { return touches_; }
    int touchCount() const { return static_cast<int>(touches_.size()); }
    const Touch& getTouch(int i) const { return touches_[static_cast<std::size_t>(i)]; }

    bool keyHeld(Key k) const { return held_[static_cast<int>(k)]; }
    bool keyDown(Key k) const { return down_[static_cast<int>(k)]; }
    bool backKeyDown() const { return keyDown(Key::Back); }
    bool quitRequested() const { return quit_; }
    // The window lost the keyboard focus in this frame (the player switched away).
    bool focusLost() const { return focusLost_; }
    // Mouse wheel movement in this frame, in notches: y > 0 away from the player (towards the top
    // of a list), x > 0 to the right.
    Vec2 scrollDelta() const { return scrollDelta_; }
    // Where the pointer was at the frame's last wheel movement (screen pixels, origin bottom-left).
    Vec2 scrollPointer() const { return scrollPointer_; }

    // Marks the touch of `fingerId` as taken by a gesture (see Touch::claimed); false when there is
    // no such touch or it was claimed already.
    bool claimTouch(int fingerId);

    // Backends: begin a frame (Ended/Canceled touches go, the rest become Stationary), then report.
    // Every press counts, however short: a finger that goes down and up within one frame shows as
    // Began in it and Ended in the next, and one that comes down again after ending in a frame
    // begins in the next; the events wait (in order) until their frame.
    void beginFrame();
    void touchDown(int fingerId, Vec2 pos);
    void touchMove(int fingerId, Vec2 pos);
    void touchUp(int fingerId, Vec2 pos, bool canceled = false);
    void setKey(Key k, bool held);
    // Wheel movement (notches) with the pointer at `pointer`; adds up within a frame.
    void addScroll(Vec2 notches, Vec2 pointer);
    void requestQuit() { quit_ = true; }
    void setFocusLost() { focusLost_ = true; }

private:
    struct Pending {
        enum class Kind { Down, Move, Up } kind;
        int fingerId;
        Vec2 position;
        bool canceled;
    };
    Touch* find(int fingerId);
    bool mustWait(const Pending& p);
    void apply(const Pending& p);
    void down(int fingerId, Vec2 pos);
    void move(int fingerId, Vec2 pos);
    void up(int fingerId, Vec2 pos, bool canceled);

    std::vector<Touch> touches_;
    std::vector<Pending> pending_; // touch events held for a later frame
    std::vector<Pending> replay_;  // last frame's held events while they are applied (kept for its capacity)
    bool held_[static_cast<int>(Key::Count)] = {};
    bool down_[static_cast<int>(Key::Count)] = {};
    Vec2 scrollDelta_;
    Vec2 scrollPointer_;
    bool focusLost_ = false;
    bool quit_ = false;
};

} // namespace engine
