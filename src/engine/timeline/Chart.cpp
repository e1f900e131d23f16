#include "engine/timeline/Chart.hpp"

#include <limits>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/Log.hpp"

namespace engine {

namespace {

using nlohmann::json;

ChartEvent::Payload readPayload(const json& v) {
    if (v.is_number_integer()) {
        // Integers outside 32 bits are not note kinds; keep them, but not as an integer payload.
        if (v.is_number_unsigned()) {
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
    return v.dump(); // null, bool, object, array
}

bool fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

bool readEvent(const json& e, ChartEvent& out, std::string* error, const std::string& where) {
    if (!e.is_array() || e.size() < 2 || e.size() > 3)
        return fail(error, where + ": an event is [start, end] or [start, end, payload]");
    if (!e[0].is_number_integer() || !e[1].is_number_integer())
        return fail(error, where + ": start and end must be integers");
    out.startSample = e[0].get<std::int64_t>();
    out.endSample = e[1].get<std::int64_t>();
    if (out.startSample < 0) return fail(error, where + ": negative start sample");
    if (out.endSample < out.startSample) return fail(error, where + ": end before start");
    out.payload = e.size() == 3 ? readPayload(e[2]) : ChartEvent::Payload{};
    return true;
}

} // namespace

Chart::Chart(std::string name, int sampleRate, std::shared_ptr<AudioClip> clip, std::vector<Track> tracks)
    : name_(std::move(name)), sampleRate_(sampleRate), clip_(std::move(clip)), tracks_(std::move(tracks)) {}

const Track* Chart::track(const std::string& id) const {
    for (const auto& t : tracks_)
        if (t.id() == id) return &t;
    return nullptr;
}

std::shared_ptr<Chart> Chart::parse(const std::string& jsonText, const AudioLoader& loadAudio, const std::string& name,
                                    std::string* error) {
    json doc = json::parse(jsonText, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded() || !doc.is_object()) {
        fail(error, name + ": not a JSON object");
        return nullptr;
    }
    auto rate = doc.find("sampleRate");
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
        if (auto ev = tj.find("events"); ev != tj.end()) {
            if (!ev->is_array()) {
                fail(error, where + ": \"events\" must be an array");
                return nullptr;
            }
            events.reserve(ev->size());
            for (std::size_t i = 0; i < ev->size(); ++i) {
                ChartEvent e;
                if (!readEvent((*ev)[i], e, error, where + " event " + std::to_string(i))) return nullptr;
                events.push_back(std::move(e));
            }
        }
        tracks.emplace_back(std::move(id), std::move(events));
    }

    const std::string audioName = audio->get<std::string>();
    std::shared_ptr<AudioClip> clip = loadAudio ? loadAudio(audioName) : nullptr;
    if (!clip) {
        fail(error, name + ": cannot load its audio " + audioName);
        return nullptr;
    }
    const int sampleRate = static_cast<int>(rate->get<std::int64_t>());
    if (clip->frequency() != sampleRate)
        Log::warn(name + ": chart counts " + std::to_string(sampleRate) + " samples per second but " + audioName +
                  " has " + std::to_string(clip->frequency()));
    auto chart = std::make_shared<Chart>(name, sampleRate, std::move(clip), std::move(tracks));
    chart->setAudioName(audioName);
    return chart;
}

} // namespace engine
