#pragma once
// Reads a chart file and summarises it: notes by payload, holds, duration and the smallest gap
// between consecutive events, which is what decides whether a chart is playable.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tools {

struct ChartSummary {
    std::string trackId;
    int sampleRate = 0;
    std::string audioFile;
    std::size_t events = 0;
    std::map<int, int> byPayload; // payload -> count
    int holds = 0;
    double shortestHoldSeconds = 0;     // 0 when there is no hold
    double lastEventSeconds = 0;        // end of the last event
    double minGapSeconds = 0;           // between consecutive starts; 0 with fewer than two events
    std::optional<double> audioSeconds; // decoded length of the MP3 beside the chart, when present
    bool sorted = true;

    int playerNotes() const;
    int opponentNotes() const;
    std::string format() const;
};

class ChartInspector {
public:
    // The track named `trackId`, or the first track when empty. Fills *error and returns none if
    // the file is missing or malformed.
    [[nodiscard]] static std::optional<ChartSummary>
    inspect(const std::string& chartPath, const std::string& trackId = {}, std::string* error = nullptr);
    // Exact gapless length of an MP3, in sample frames.
    [[nodiscard]] static std::optional<std::int64_t> mp3Frames(const std::string& path, int* sampleRate = nullptr);
};

} // namespace tools
