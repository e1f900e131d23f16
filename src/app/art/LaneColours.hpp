#pragma once
// The colours of the four lanes, left to right (the Left, Down, Up and Right arrows). Every screen
// that draws lanes or arrows takes them from here, so a lane looks the same on the title card and
// in play.
#include <array>

#include "engine/Math.hpp"

namespace art {

inline constexpr std::array<unsigned, 4> LANE_COLOURS = {
    0xb45cff, // left: violet
    0x35d0ff, // down: sky blue
    0x45e68c, // up: green
    0xff5a7e, // right: pink
};

constexpr engine::Color laneColor(int lane, float alpha = 1.0f) {
    return engine::Color::rgb(LANE_COLOURS[static_cast<std::size_t>(lane & 3)], alpha);
}

} // namespace art
