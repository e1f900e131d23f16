#pragma once
// Turns a timeline distance (already times the mode's note spacing) into a height in the note
// field: the distance is read as a viewport height of an orthographic view centred at `centreY`
// with half height `halfHeight`, so one unit of distance spans two half heights. The arithmetic
// is the viewport conversion's own, step for step, so placements stay bit for bit the same.
struct DistanceToHeight {
    float centreY = 0.0f;    // world units
    float halfHeight = 1.0f; // world units

    float operator()(float scaledDistance) const { return centreY + (scaledDistance - 0.5f) * 2.0f * halfHeight; }
};
