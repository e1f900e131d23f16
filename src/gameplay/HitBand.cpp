/*
 * Picks the note under the crosshair by walking the examined notes from newest to oldest, and
 * grades a hit by its sideways distance from the note's centre.
 */
#include "gameplay/HitBand.hpp"

#include <algorithm>
#include <cmath>

int HitBand::find(std::span<const NoteBox> oldestFirst, engine::Vec2 crosshair) const {
    const float h = tileHeight, w = tileWidth, dW = deltaWidthComparation, dH = deltaHeightComparation;
    const float tx = crosshair.x, ty = crosshair.y;
    int result = -1;
    const int count = std::min(static_cast<int>(oldestFirst.size()), NOTES_EXAMINED);
    for (int i = count - 1; i >= 0; --i) {
        const NoteBox& n = oldestFirst[static_cast<std::size_t>(i)];
        const engine::Vec2 p = n.position;
        if (ty < p.y - 2.0f * h) continue;
        if (!n.playerNote) {
            if ((ty < p.y + h * dH - 2.0f * h && n.clickable) || n.hold) result = i;
            continue;
        }
        if (ty < p.y) continue;
        // A player note already reached but above the band or too far sideways ends the walk, so
        // older notes go untested and a newer match stands.
        if (!((ty < p.y + h * dH && n.clickable) || n.hold)) return result;
        if (std::fabs(p.x - tx) < w * dW * WIDTH_TOLERANCE_FACTOR)
            result = i;
        else
            return result;
    }
    return result;
}

// An offset equal to the threshold is still perfect.
bool HitBand::isPerfect(float crossX, float noteX) { return !(std::fabs(crossX - noteX) > PERFECT_THRESHOLD); }
