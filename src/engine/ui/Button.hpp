#pragma once
// A tappable UI control: a touch that begins inside its rect and ends inside it clicks it. Only
// the topmost control under the touch takes it (a later canvas, then later in the UI tree, is on
// top), so a panel or a card over other controls keeps taps from falling through it: a Button
// with no onClick is such a blocker. A touch that a gesture claimed (a list that scrolled under the
// finger, see Touch::claimed) clicks nothing, and a button inside a RectMask takes taps only where
// the mask lets it show.
#include <functional>

#include "engine/Component.hpp"
#include "engine/Math.hpp"

namespace engine {

class Object;

class Button : public Component {
public:
    std::function<void()> onClick; // unset: the button only blocks taps to what lies under it
    bool interactable = true;

    Button() = default;
    explicit Button(std::function<void()> click) : onClick(std::move(click)) {}

    void awake() override;
    void onDestroy() override;
    void update() override;

    // Clicks it now, as a tap would.
    void click();
    // How many taps it took, for tests.
    int clicks() const { return clicks_; }

    // The topmost active, interactable button whose rect holds `screen` (pixels, origin
    // bottom-left) inside every RectMask above it, or nullptr.
    static Button* topmostAt(Scene& scene, Vec2 screen);
    // True when `a` draws above `b`: a later canvas, or later in depth-first order within one.
    static bool drawsAbove(const Object& a, const Object& b);

private:
    int finger_ = -1; // the touch that began on this button, while it lasts
    int clicks_ = 0;
};

} // namespace engine
