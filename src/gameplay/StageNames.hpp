#pragma once
// Names and places the gameplay shares with the art that draws it: the animation states of the
// key flashes, the hold key and the dancers, and the dancers' spots on the stage. One table, so
// the art builds exactly the states the gameplay plays.
#include <array>

#include "engine/Math.hpp"

namespace stage {

constexpr int LANES = 4;
using LaneNames = std::array<const char*, LANES>;

// Key flashes, one animator per lane, and the hold key shared by the lanes.
constexpr LaneNames KEY_STATES = {"LeftKey", "DownKey", "UpKey", "RightKey"};
constexpr LaneNames HOLD_STATES = {"leftHold", "DownHold", "UpHold", "RightHold"};
// The bool parameter that makes a hold tail glow.
constexpr const char* TAIL_GLOW_PARAMETER = "play";

// Dancer poses by lane: a move, its held loop, the second move and its loop.
constexpr LaneNames POSES = {"Note-Down", "Note-Left", "Note-Right", "Note-Up"};
constexpr LaneNames POSES_LOOP = {"Note-Down-Loop", "Note-Left-Loop", "Note-Right-Loop", "Note-Up-Loop"};
constexpr LaneNames POSES_2 = {"Note-Down-2", "Note-Left-2", "Note-Right-2", "Note-Up-2"};
constexpr LaneNames POSES_2_LOOP = {"Note-Down-2-Loop", "Note-Left-2-Loop", "Note-Right-2-Loop", "Note-Up-2-Loop"};
// The tutorial host faces the player, so its poses follow the lanes' arrows.
constexpr LaneNames HOST_POSES = {"Note-Left", "Note-Down", "Note-Up", "Note-Right"};
constexpr const char* IDLE = "Idle";
constexpr const char* HOST_IDLE = "Dancing-Beat";
// The defeat: played once (not looped) when a run is lost; it ends down on the floor and holds
// there while the continue countdown runs.
constexpr const char* DEFEAT = "dies";

// Where the dancers stand (tile-camera local units; z orders them on the stage).
constexpr engine::Vec3 LEFT_SPOT{-1.71f, -1.17f, 39.2f};
constexpr engine::Vec3 RIGHT_SPOT{1.9f, -1.17f, 39.2f};

} // namespace stage
