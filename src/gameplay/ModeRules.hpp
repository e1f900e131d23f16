#pragma once
// What a difficulty mode changes in a run: the music's pitch, the misses counted from the start,
// the note spacing and the hit band's tolerances. One table, read by the controller's set-up.
#include "catalogue/CatalogueTypes.hpp"

struct ModeRules {
    float pitch;                  // playback speed of the music
    int startingMisses;           // misses counted before the first note
    float scaleDistance;          // note spacing, world units per unit of timeline distance
    float deltaWidthComparation;  // half width of the hit band, tile widths (before the tolerance)
    float deltaHeightComparation; // height of the hit band above a note, tile heights

    static constexpr ModeRules of(GameMode mode) {
        switch (mode) {
        case GameMode::HARD:
            return {1.0f, 1, 1.2f, 0.75f, 1.2f};
        case GameMode::EXPERT:
            return {1.2f, 2, 1.0f, 0.75f, 1.2f};
        case GameMode::NORMAL:
            break;
        }
        return {1.0f, 0, 0.7f, 0.5f, 1.1f};
    }
};
