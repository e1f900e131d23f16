#pragma once
// Reads a chart file the way the game does (its own reader and checks, with the MP3 beside it) and
// summarises it: notes by payload, holds, duration and the smallest gap between consecutive
// events, which is what decides whether a chart is playable. A chart the game refuses is refused
// here with the game's reason.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace engine {
class Chart;
}

namespace tools {

struct ChartSummary {
    std::string trackId;
    int sampleRate = 0;
    std::string audioFile;
    std::size_t events = 0;
    std::map<int, int> byPayload; // payload as the game reads it -> count
    int playerNotes = 0;          // the game's own count of notes to hit
    int holds = 0;
    double shortestHoldSeconds = 0; // 0 when there is no hold
    double lastEventSeconds = 0;    // end of the last event
    double minGapSeconds = 0;       // between consecutive starts; 0 with fewer than two events
    double audioSeconds = 0;        // decoded length of the chart's MP3
    bool sorted = true;             // the file lists the events in start order

    int opponentNotes() const { return static_cast<int>(events) - playerNotes; }
    std::string format() const;
};

class ChartInspector {
public:
    // The track named `trackId`, or the first track when empty. Fills *error and returns none if
    // the file is missing, the game would refuse the chart, or it has no such track.
    [[nodiscard]] static std::optional<ChartSummary>
    inspect(const std::string& chartPath, const std::string& trackId = {}, std::string* error = nullptr);
    // The summary of a chart the game has read.
    [[nodiscard]] static std::optional<ChartSummary> summarise(const engine::Chart& chart, const std::string& trackId,
                                                               std::string* error = nullptr);
};

} // namespace tools
