/*
 * Turns chart JSON into tracks of sample-timed events tied to an audio clip. loadFile() reads the
 * text and hands parse() a loader that looks for the audio beside the chart. parse() checks the
 * header fields, then each track and event, and loads the audio last, because only then can the
 * latest event end be compared with the clip's length. The first problem found abandons the whole
 * chart: the result is null and the reason goes to `error`, if given.
 */
#include "engine/timeline/Chart.hpp"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/Files.hpp"
#include "engine/JsonReader.hpp"
#include "engine/Log.hpp"
#include "engine/Settings.hpp"

namespace engine {

namespace {

using nlohmann::json;

// Picks the payload's type from the JSON value: 7 becomes an int, 3000000000 a double as it
// exceeds 32 bits, and [1,2] the string "[1,2]".
ChartEvent::Payload readPayload(const json& v) {
    if (v.is_number_integer()) {
        // Integers outside 32 bits are not note kinds; keep them, but not as an integer payload.
        if (v.is_number_unsigned()) {
            // Unsigned values are handled apart because one above the signed 64-bit range would
            // come out negative if read as int64.
            auto u = v.get<std::uint64_t>();
            if (u <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return static_cast<int>(u);
            return static_cast<double>(u);
        }
        auto i = v.get<std::int64_t>();
        if (i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max()) return static_cast<int>(i);
        return static_cast<double>(i);
    }
    if (v.is_number()) return v.get<double>();
    if (v.is_string()) return v.get<std::string>();
    return v.dump(); // null, bool, object, array; shallow, as the reader caps nesting
}

// Returns false in every case, so a check can report and leave in one statement.
bool fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

// A sample position in 64 bits: an integer that a signed 64-bit number holds.
bool isSamplePosition(const json& v) {
    return v.is_number_integer() &&
           (!v.is_number_unsigned() ||
            v.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
}

// `out` may be partly filled when this returns false, so the caller must drop it. An event may
// start and end on the same sample.
bool readEvent(const json& e, ChartEvent& out, std::string* error, const std::string& where) {
    if (!e.is_array() || e.size() < 2 || e.size() > 3)
        return fail(error, where + ": an event is [start, end] or [start, end, payload]");
    // The type and range are checked before the reads below, which would otherwise throw on a
    // string or wrap a huge unsigned value.
    if (!isSamplePosition(e[0]) || !isSamplePosition(e[1]))
        return fail(error, where + ": start and end must be integers of at most 63 bits");
    out.startSample = e[0].get<std::int64_t>();
    out.endSample = e[1].get<std::int64_t>();
    if (out.startSample < 0) return fail(error, where + ": negative start sample");
    if (out.endSample < out.startSample) return fail(error, where + ": end before start");
    out.payload = e.size() == 3 ? readPayload(e[2]) : ChartEvent::Payload{};
    return true;
}

std::string seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", s);
    return text;
}

// The clip's length counted in samples of `rate`, rounded up: an event may end on its last sample.
std::int64_t clipEndIn(const AudioClip& clip, int rate) {
    // Equal rates return the exact count without going through floating point.
    if (clip.frequency() == rate) return clip.samples();
    // Avoids a division by zero; with a length of 0, an event ending later than sample 0 is then
    // refused.
    if (clip.frequency() <= 0) return 0;
    // For example, 44101 samples at 44100 Hz counted at 48000 Hz are 48001.09, rounded up to
    // 48002.
    return static_cast<std::int64_t>(
        std::ceil(static_cast<double>(clip.samples()) * rate / static_cast<double>(clip.frequency())));
}

} // namespace

Chart::Chart(std::string name, int sampleRate, std::shared_ptr<AudioClip> clip, std::vector<Track> tracks)
    : name_(std::move(name)), sampleRate_(sampleRate), clip_(std::move(clip)), tracks_(std::move(tracks)) {}

// Searches in order and returns null for an unknown id. The pointer leads into this chart's own
// tracks, so it must not outlive the chart.
const Track* Chart::track(const std::string& id) const {
    for (const auto& t : tracks_)
        if (t.id() == id) return &t;
    return nullptr;
}

std::shared_ptr<Chart> Chart::parse(const std::string& jsonText, const AudioLoader& loadAudio, const std::string& name,
                                    std::string* error) {
    std::string why;
    const auto parsed =
        JsonReader::parseObject(jsonText, Settings::instance().byteCap(Settings::CHART_MAX_BYTES), &why);
    if (!parsed) {
        fail(error, name + ": " + why);
        return nullptr;
    }
    const json& doc = *parsed;
    auto rate = doc.find("sampleRate");
    // The type test comes first, as get() throws on other types. The upper bound lets the rate be
    // narrowed to int further down without loss.
    if (rate == doc.end() || !rate->is_number_integer() || rate->get<std::int64_t>() <= 0 ||
        rate->get<std::int64_t>() > std::numeric_limits<int>::max()) {
        fail(error, name + ": \"sampleRate\" must be a positive integer");
        return nullptr;
    }
    auto audio = doc.find("audio");
    if (audio == doc.end() || !audio->is_string() || audio->get<std::string>().empty()) {
        fail(error, name + ": \"audio\" must name the chart's MP3");
        return nullptr;
    }
    auto tracksIt = doc.find("tracks");
    if (tracksIt == doc.end() || !tracksIt->is_array()) {
        fail(error, name + ": \"tracks\" must be an array");
        return nullptr;
    }

    std::vector<Track> tracks;
    std::set<std::string> ids;
    // The event that ends last, checked against the audio once it is loaded.
    std::int64_t lastEnd = -1;
    std::string lastEndWhere;
    for (std::size_t t = 0; t < tracksIt->size(); ++t) {
        const json& tj = (*tracksIt)[t];
        const std::string where = name + " track " + std::to_string(t);
        if (!tj.is_object() || !tj.contains("id") || !tj["id"].is_string()) {
            fail(error, where + ": a track needs a text \"id\"");
            return nullptr;
        }
        std::string id = tj["id"].get<std::string>();
        if (!ids.insert(id).second) {
            fail(error, where + ": duplicate track id " + id);
            return nullptr;
        }
        std::vector<ChartEvent> events;
        // A track without "events" is accepted and stays empty.
        if (auto ev = tj.find("events"); ev != tj.end()) {
            if (!ev->is_array()) {
                fail(error, where + ": \"events\" must be an array");
                return nullptr;
            }
            events.reserve(ev->size());
            for (std::size_t i = 0; i < ev->size(); ++i) {
                ChartEvent e;
                if (!readEvent((*ev)[i], e, error, where + " event " + std::to_string(i))) return nullptr;
                // The strict comparison keeps the first of several events that share the latest
                // end, and that one is named in the error.
                if (e.endSample > lastEnd) {
                    lastEnd = e.endSample;
                    lastEndWhere = where + " event " + std::to_string(i);
                }
                events.push_back(std::move(e));
            }
        }
        tracks.emplace_back(std::move(id), std::move(events));
    }

    const std::string audioName = audio->get<std::string>();
    // An empty loader counts as a failed load. Charts with malformed tracks have already been
    // turned down here, before the cost of loading audio.
    std::shared_ptr<AudioClip> clip = loadAudio ? loadAudio(audioName) : nullptr;
    if (!clip) {
        fail(error, name + ": cannot load its audio " + audioName);
        return nullptr;
    }
    const int sampleRate = static_cast<int>(rate->get<std::int64_t>());
    // Differing rates only warn, because the length check below converts the clip's length to the
    // chart's rate.
    if (clip->frequency() != sampleRate)
        Log::warn(name + ": chart counts " + std::to_string(sampleRate) + " samples per second but " + audioName +
                  " has " + std::to_string(clip->frequency()));
    // An event may end exactly at the clip's end: with 96000 samples at the same rate, an end of
    // 96000 passes and 96001 is refused.
    if (const std::int64_t clipEnd = clipEndIn(*clip, sampleRate); lastEnd > clipEnd) {
        fail(error, lastEndWhere + ": ends at sample " + std::to_string(lastEnd) + " (" +
                        seconds(static_cast<double>(lastEnd) / sampleRate) + "), after the end of its audio " +
                        audioName + " at sample " + std::to_string(clipEnd) + " (" +
                        seconds(static_cast<double>(clipEnd) / sampleRate) + ")");
        return nullptr;
    }
    auto chart = std::make_shared<Chart>(name, sampleRate, std::move(clip), std::move(tracks));
    chart->setAudioName(audioName);
    return chart;
}

std::shared_ptr<Chart> Chart::loadFile(const std::string& path, const std::string& name, std::string* error) {
    std::string why;
    // The same byte cap is applied while reading as in parse(), so an oversized file is refused
    // before its text gets there.
    const auto text = Files::readTextAtMost(path, Settings::instance().byteCap(Settings::CHART_MAX_BYTES), &why);
    if (!text) {
        fail(error, name + ": " + path + ": " + why);
        return nullptr;
    }
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // The lambda borrows `folder` by reference, which holds because parse() calls the loader
    // before returning and does not keep it.
    return parse(
        *text, [&](const std::string& audio) { return AudioClip::loadMp3File((folder / audio).string()); }, name,
        error);
}

} // namespace engine
