#include "content/ChartInspector.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include <mpg123.h>
#include <nlohmann/json.hpp>

#include "engine/Files.hpp"

namespace tools {

int ChartSummary::playerNotes() const {
    int n = 0;
    for (const auto& [p, c] : byPayload)
        if (p >= 1 && p <= 3) n += c;
    return n;
}

int ChartSummary::opponentNotes() const {
    int n = 0;
    for (const auto& [p, c] : byPayload)
        if (p == 0 || p == -1) n += c;
    return n;
}

std::string ChartSummary::format() const {
    std::ostringstream out;
    out.setf(std::ios::fixed);
    out.precision(2);
    out << trackId << ": " << events << " events (player " << playerNotes() << ", opponent " << opponentNotes()
        << "); by payload";
    for (const auto& [p, c] : byPayload) out << ' ' << p << ':' << c;
    out << "; holds " << holds;
    if (holds > 0) out << " (shortest " << shortestHoldSeconds << " s)";
    out << "; duration ";
    if (audioSeconds) out << *audioSeconds << " s audio, ";
    out << lastEventSeconds << " s to last event; min gap ";
    out.precision(3);
    out << minGapSeconds << " s";
    if (!sorted) out << "; NOT SORTED";
    return out.str();
}

std::optional<std::int64_t> ChartInspector::mp3Frames(const std::string& path, int* sampleRate) {
    static const int init = mpg123_init(); // no-op on mpg123 >= 1.27, needed before on older ones
    (void)init;
    int err = 0;
    mpg123_handle* h = mpg123_new(nullptr, &err);
    if (!h) return std::nullopt;
    mpg123_param(h, MPG123_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0);
    std::optional<std::int64_t> frames;
    if (mpg123_open(h, path.c_str()) == MPG123_OK && mpg123_scan(h) == MPG123_OK) {
        const off_t len = mpg123_length(h);
        long rate = 0;
        int channels = 0, enc = 0;
        if (len >= 0 && mpg123_getformat(h, &rate, &channels, &enc) == MPG123_OK) {
            frames = static_cast<std::int64_t>(len);
            if (sampleRate) *sampleRate = static_cast<int>(rate);
        }
        mpg123_close(h);
    }
    mpg123_delete(h);
    return frames;
}

std::optional<ChartSummary> ChartInspector::inspect(const std::string& chartPath, const std::string& trackId,
                                                    std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<ChartSummary> {
        if (error) *error = why;
        return std::nullopt;
    };
    const auto text = engine::Files::readText(chartPath);
    if (!text) return fail("cannot read " + chartPath);
    const auto json = nlohmann::json::parse(*text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return fail(chartPath + " is not JSON");
    ChartSummary s;
    s.sampleRate = json.value("sampleRate", 0);
    s.audioFile = json.value("audio", std::string());
    if (s.sampleRate <= 0) return fail("no sample rate in " + chartPath);
    const nlohmann::json* track = nullptr;
    if (json.contains("tracks") && json["tracks"].is_array()) {
        for (const auto& t : json["tracks"]) {
            if (trackId.empty() || t.value("id", std::string()) == trackId) {
                track = &t;
                break;
            }
        }
    }
    if (!track) return fail("no track " + (trackId.empty() ? std::string("at all") : trackId) + " in " + chartPath);
    s.trackId = track->value("id", std::string());
    const double sr = s.sampleRate;
    std::int64_t previous = -1;
    std::int64_t lastEnd = 0;
    double minGap = -1;
    for (const auto& e : track->value("events", nlohmann::json::array())) {
        if (!e.is_array() || e.size() < 2 || !e[0].is_number_integer() || !e[1].is_number_integer())
            return fail("malformed event in " + chartPath);
        const auto start = e[0].get<std::int64_t>();
        const auto end = e[1].get<std::int64_t>();
        const int payload = e.size() >= 3 && e[2].is_number_integer() ? e[2].get<int>() : 0;
        ++s.events;
        ++s.byPayload[payload];
        if (end > start + 10) {
            const double len = static_cast<double>(end - start) / sr;
            s.shortestHoldSeconds = s.holds == 0 ? len : std::min(s.shortestHoldSeconds, len);
            ++s.holds;
        }
        if (previous >= 0) {
            if (start < previous) s.sorted = false;
            const double gap = static_cast<double>(start - previous) / sr;
            minGap = minGap < 0 ? gap : std::min(minGap, gap);
        }
        previous = start;
        lastEnd = std::max(lastEnd, end);
    }
    s.minGapSeconds = std::max(0.0, minGap);
    s.lastEventSeconds = static_cast<double>(lastEnd) / sr;
    if (!s.audioFile.empty()) {
        const auto audio = std::filesystem::path(chartPath).parent_path() / s.audioFile;
        int rate = 0;
        if (std::filesystem::exists(audio)) {
            if (auto frames = mp3Frames(audio.string(), &rate); frames && rate > 0)
                s.audioSeconds = static_cast<double>(*frames) / rate;
        }
    }
    return s;
}

} // namespace tools
