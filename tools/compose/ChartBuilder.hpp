#pragma once
// Turns a composition into its chart: player notes on the lead's onsets, opponent notes on the
// answering voice's onsets, and the combined kinds where both voices start together. Positions are
// the very samples at which the renderer starts the notes.
#include <cstdint>
#include <string>
#include <vector>

#include "compose/Composition.hpp"

namespace tools {

struct ChartEvent {
    std::int64_t start = 0; // samples
    std::int64_t end = 0;   // samples; more than 10 after start makes a hold
    int payload = 0;        // 1, 2, 3 player; 0, -1 opponent

    bool operator==(const ChartEvent&) const = default;
    bool isHold() const { return end > start + 10; }
};

class ChartBuilder {
public:
    // While a hold is ridden the game's hit test keeps finding it, and it still does for a moment
    // after the hold ends while its tile passes under the crosshair line; an opponent note starting
    // in that span is never taken, so it never counts and the level cannot complete.
    static constexpr double HOLD_CLEARANCE_SECONDS = 0.35;

    // Events in start order, at most one per sample position. Answer onsets from a player hold's
    // start to HOLD_CLEARANCE_SECONDS after its end are left out of the chart (they still sound).
    static std::vector<ChartEvent> build(const Composition& composition);

    // The chart file: {"sampleRate", "audio", "tracks": [{"id", "events": [[start, end, payload], ...]}]}.
    static std::string toJson(const std::vector<ChartEvent>& events, int sampleRate, const std::string& audioFile,
                              const std::string& trackId);
};

} // namespace tools
