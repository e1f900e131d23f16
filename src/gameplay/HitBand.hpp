#pragma once
// The hit test and the judgement of a hit, apart from the scene. A player note is hit while the
// crosshair line is inside the band from the note's bottom up to deltaHeightComparation tile
// heights (a hold: all along it) and within the tolerated width of its centre; an opponent note
// is taken anywhere sideways in a band shifted two tile heights down. Of the notes examined
// (oldest first), the lowest that matches wins.
#include <span>

#include "engine/Math.hpp"

struct NoteBox {
    engine::Vec2 position; // the note's place in the field, world units
    bool playerNote = true;
    bool clickable = true; // not hit yet
    bool hold = false;
};

struct HitBand {
    static constexpr int NOTES_EXAMINED = 4;
    static constexpr float WIDTH_TOLERANCE_FACTOR = 1.4f;
    static constexpr float PERFECT_THRESHOLD = 0.65f; // world units off the note's centre

    float tileWidth = 0.0f, tileHeight = 0.0f; // world units
    float deltaWidthComparation = 0.5f;        // tile widths, before the tolerance
    float deltaHeightComparation = 1.1f;       // tile heights

    // Index in `oldestFirst` of the note the crosshair at `crosshair` hits, or -1.
    int find(std::span<const NoteBox> oldestFirst, engine::Vec2 crosshair) const;

    // A hit `crossX - noteX` world units off the note's centre is perfect, or else bad.
    static bool isPerfect(float crossX, float noteX);
};
