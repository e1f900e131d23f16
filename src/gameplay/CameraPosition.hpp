#pragma once
// The resume point of a run: where the tile camera and the music go back to after a lost run is
// continued. Updated on every hit.
#include "engine/Math.hpp"

struct CameraPosition {
    engine::Vec3 cameraPos;  // tile-camera local position, world units
    float audioTime = 0.0f;  // music time, seconds; 0: no hit saved yet
    float tileSample = 0.0f; // chart sample of the saved note, or 0

    CameraPosition() = default;
    CameraPosition(engine::Vec3 pos, float time, float sample) : cameraPos(pos), audioTime(time), tileSample(sample) {}
};
