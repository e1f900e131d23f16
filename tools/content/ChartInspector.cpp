/*
 * Loads a chart through the engine's reader and reduces one of its tracks to counts and times.
 * Loading and summarising are separate steps, so a chart already in memory can be summarised
 * without a file. A single pass over the events gathers the figures, converting sample positions
 * to seconds with the chart's own rate, and the finished summary can print itself as one line of
 * text.
 */
#include "content/ChartInspector.hpp"

#include <algorithm>
#include <sstream>

#include "engine/timeline/Chart.hpp"
#include "timeline/NotePayload.hpp"

namespace tools {

// Fixed notation with 2 decimals applies until the precision changes to 3 for the gap, where
// milliseconds matter: a gap of 0.0625 s would lose too much at two places.
std::string ChartSummary::format() const {
    std::ostringstream out;
    out.setf(std::ios::fixed);
    out.precision(2);
    out << trackId << ": " << events << " events (player " << playerNotes << ", opponent " << opponentNotes()
        << "); by payload";
    for (const auto& [p, c] : byPayload) out << ' ' << p << ':' << c;
    out << "; holds " << holds;
    if (holds > 0) out << " (shortest " << shortestHoldSeconds << " s)";
    out << "; duration " << audioSeconds << " s audio, " << lastEventSeconds << " s to last event; min gap ";
    out.precision(3);
    out << minGapSeconds << " s";
    if (!sorted) out << "; NOT SORTED";
    return out.str();
}

std::optional<ChartSummary> ChartInspector::inspect(const std::string& chartPath, const std::string& trackId,
                                                    std::string* error) {
    const auto chart = engine::Chart::loadFile(chartPath, chartPath, error);
    if (!chart) return std::nullopt;
    return summarise(*chart, trackId, error);
}

std::optional<ChartSummary> ChartInspector::summarise(const engine::Chart& chart, const std::string& trackId,
                                                      std::string* error) {
    // An empty id takes the first track. A chart without tracks and an unknown id both end as null
    // and share the error below.
    const engine::Track* track =
        trackId.empty() ? (chart.tracks().empty() ? nullptr : &chart.tracks().front()) : chart.track(trackId);
    if (!track) {
        if (error) *error = "no track " + (trackId.empty() ? std::string("at all") : trackId) + " in " + chart.name();
        return std::nullopt;
    }
    ChartSummary s;
    s.trackId = track->id();
    s.sampleRate = chart.sampleRate();
    s.audioFile = chart.audioName();
    s.sorted = track->cameInOrder();
    // Without a usable clip the audio length stays 0. With one, 1323000 samples at 44100 Hz give
    // 30 s.
    if (const auto& clip = chart.audioClip(); clip && clip->frequency() > 0)
        s.audioSeconds = static_cast<double>(clip->samples()) / clip->frequency();
    const double rate = s.sampleRate;
    const auto& events = track->events();
    s.events = events.size();
    std::int64_t lastEnd = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const engine::ChartEvent& e = events[i];
        ++s.byPayload[e.intPayload()];
        if (isPlayerNote(e.intPayload())) ++s.playerNotes;
        // The reader keeps 0 <= start <= end, so the length cannot overflow.
        if (const std::int64_t length = e.endSample - e.startSample; isHold(length)) {
            const double seconds = static_cast<double>(length) / rate;
            // The first hold is taken as it is, because the initial 0 would win every std::min.
            s.shortestHoldSeconds = s.holds == 0 ? seconds : std::min(s.shortestHoldSeconds, seconds);
            ++s.holds;
        }
        if (i > 0) {
            const double gap = static_cast<double>(e.startSample - events[i - 1].startSample) / rate;
            // Two events with the same start give a gap of 0. The first gap is stored directly for
            // the same reason as the first hold.
            s.minGapSeconds = i == 1 ? gap : std::min(s.minGapSeconds, gap);
        }
        // The last event to start need not end last: at 44100 Hz, a hold over 0..88200 outlasts a
        // tap at 44100, giving 2 s.
        lastEnd = std::max(lastEnd, e.endSample);
    }
    s.lastEventSeconds = static_cast<double>(lastEnd) / rate;
    return s;
}

} // namespace tools
