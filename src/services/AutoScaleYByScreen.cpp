/*
 * On creation, replaces the object's y scale, and x when forceX is set, with a factor taken from
 * the display's aspect ratio; z is kept.
 */
#include "services/AutoScaleYByScreen.hpp"

#include <fmt/format.h>

#include "engine/Display.hpp"
#include "engine/Log.hpp"
#include "engine/Object.hpp"

float AutoScaleYByScreen::factorFor(int width, int height) {
    float aspect = static_cast<float>(width) / static_cast<float>(height);
    return 0.5625f / aspect;
}

void AutoScaleYByScreen::awake() {
    const auto& d = engine::Display::current();
    float factor = factorFor(d.width, d.height);
    // 1080x1920 gives 1 and stays untouched; 1536x2048 gives 0.75.
    if (factor < 0.99f) {
        auto& s = transform().localScale;
        s = {forceX ? factor : s.x, factor, s.z};
    }
    engine::Log::debug(fmt::format("scale {}", factor));
}
