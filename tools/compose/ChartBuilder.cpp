#include "compose/ChartBuilder.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

namespace tools {

std::vector<ChartEvent> ChartBuilder::build(const Composition& c) {
    std::map<std::int64_t, const Note*> lead;
    std::map<std::int64_t, const Note*> answer;
    for (const auto& n : c.notes) {
        const std::int64_t at = c.tickToSample(n.startTick);
        if (n.voice == Voice::Lead) {
            auto& slot = lead[at];
            if (!slot || n.sustained) slot = &n;
        } else if (n.voice == Voice::Answer) {
            auto& slot = answer[at];
            if (!slot || n.key > slot->key) slot = &n;
        }
    }

    std::map<std::int64_t, ChartEvent> merged;
    int previousLeadKey = -1;
    for (const auto& [at, note] : lead) {
        ChartEvent e;
        e.start = at;
        e.end = note->sustained ? c.tickToSample(note->startTick + note->lengthTicks) : at;
        const auto other = answer.find(at);
        if (other == answer.end()) {
            e.payload = 1;
        } else {
            // Both voices together: the opponent's move set follows the melody going up or not.
            e.payload = note->key > previousLeadKey && previousLeadKey >= 0 ? 3 : 2;
        }
        previousLeadKey = note->key;
        merged[at] = e;
    }
    int previousKey = -1;
    for (const auto& [at, note] : answer) {
        if (!merged.count(at)) {
            ChartEvent e;
            e.start = at;
            e.end = at;
            e.payload = note->key > previousKey && previousKey >= 0 ? -1 : 0;
            merged[at] = e;
        }
        previousKey = note->key;
    }

    // Lead onsets never fall inside a sustained lead note (the composer keeps a breath after it), so
    // only the answer can collide with a hold; those opponent events are dropped.
    const auto clearance = static_cast<std::int64_t>(std::llround(HOLD_CLEARANCE_SECONDS * Composition::SAMPLE_RATE));
    std::vector<ChartEvent> events;
    events.reserve(merged.size());
    std::int64_t blockedUntil = -1; // samples; end of the latest hold plus its clearance
    for (const auto& [at, e] : merged) {
        const bool opponent = e.payload == 0 || e.payload == -1;
        if (opponent && at <= blockedUntil) continue;
        if (!opponent && e.isHold()) blockedUntil = std::max(blockedUntil, e.end + clearance);
        events.push_back(e);
    }
    return events;
}

std::string ChartBuilder::toJson(const std::vector<ChartEvent>& events, int sampleRate, const std::string& audioFile,
                                 const std::string& trackId) {
    // Written by hand, one event per line: readable in a diff and a third of the size of a pretty dump.
    std::ostringstream out;
    out << "{\n  \"sampleRate\": " << sampleRate << ",\n  \"audio\": \"" << audioFile << "\",\n  \"tracks\": [\n"
        << "    {\"id\": \"" << trackId << "\", \"events\": [";
    for (std::size_t i = 0; i < events.size(); ++i) {
        const auto& e = events[i];
        out << (i == 0 ? "\n      " : ",\n      ") << '[' << e.start << ", " << e.end << ", " << e.payload << ']';
    }
    out << (events.empty() ? "]}\n" : "\n    ]}\n") << "  ]\n}\n";
    return out.str();
}

} // namespace tools
