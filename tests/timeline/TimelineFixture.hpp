/*
 * Builds the world the timeline tests run in and steps it by hand. A test writes a song as an MP3
 * and a chart, loads it through the controller's Setup, sets its section, and then advances frames
 * or asks for notes. The controller talks to a recording target in place of the gameplay side, so
 * a test reads back each request with the neighbour distances that came just before it. Each test
 * gets its own scene and folder, while the encoded tones are shared through a cache for the whole
 * process.
 */
#pragma once
// A bare scene with one music object (AudioSource, MusicPlayer, MusicGameController), driven frame
// by frame in the engine's frame order, over a temporary resources folder holding generated songs:
// real MP3s (LAME), decoded by the engine, played on the virtual audio device.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>
#include <zip.h>

#include "catalogue/SongDataModel.hpp"
#include "engine/ContentBundle.hpp"
#include "engine/Files.hpp"
#include "engine/Resources.hpp"
#include "engine/Scene.hpp"
#include "engine/Settings.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/timeline/MusicPlayer.hpp"
#include "lib/Mp3Encoder.hpp"
#include "timeline/MusicGameController.hpp"
#include "timeline/NotePlacementTarget.hpp"

namespace timeline_test {

namespace fs = std::filesystem;
using nlohmann::json;

// The tests count time in frames of this length: 60 make the one-second start delay, and 30 are
// half a second of music.
constexpr float DT = 1.0f / 60.0f;

inline void stepFrame(engine::Scene& scene, float dt = DT) {
    scene.time().beginFrame(dt);
    scene.input().beginFrame();
    // Audio goes before the components, so that an update already sees this frame's playback
    // position; the distance test expects the chart and the source to agree to the sample.
    scene.stepServices(engine::FramePhase::Audio);
    scene.startAndUpdateComponents();
    scene.scheduler().step();
    scene.stepServices(engine::FramePhase::Tweens);
    scene.flushDestroys();
}

// One chart event as written to the file; a discarded payload is left out of the event.
struct EventRow {
    // Positions count in the chart's own sample rate, which need not be the rate of the MP3. Equal
    // start and end make a note without length.
    std::int64_t start = 0;
    std::int64_t end = 0;
    json payload = 1;
};

// All events get payload 1. For example, a count of 4, a step of 44100 and a first of 22050 give
// starts at 22050, 66150, 110250 and 154350.
inline std::vector<EventRow> evenlySpaced(int count, std::int64_t step, std::int64_t first = 0,
                                          std::int64_t length = 0) {
    std::vector<EventRow> out;
    for (int i = 0; i < count; ++i) out.push_back({first + i * step, first + i * step + length, 1});
    return out;
}

inline std::string chartJson(int sampleRate, const std::string& audio, const std::string& trackId,
                             const std::vector<EventRow>& events) {
    json evs = json::array();
    for (const auto& e : events) {
        json ev = json::array({e.start, e.end});
        // A discarded value has no JSON form and would make the file unreadable, so the event is
        // written with two elements in place of three. A null payload is still written.
        if (!e.payload.is_discarded()) ev.push_back(e.payload);
        evs.push_back(ev);
    }
    // The explicit json::array keeps tracks a list even though it holds one track; the inner
    // braces, being pairs that begin with a string, become an object.
    json doc = {
        {"sampleRate", sampleRate}, {"audio", audio}, {"tracks", json::array({{{"id", trackId}, {"events", evs}}})}};
    return doc.dump();
}

// A quiet tone of exactly `seconds` x `sampleRate` frames, encoded once per process and length.
inline engine::Bytes toneMp3(float seconds, int sampleRate, int channels = 1) {
    static std::map<std::tuple<long, int, int>, engine::Bytes> cache;
    // The key uses the rounded frame count, so two lengths that round to the same number of frames
    // share one encoding.
    const auto frames = static_cast<long>(std::lround(seconds * static_cast<float>(sampleRate)));
    auto key = std::make_tuple(frames, sampleRate, channels);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    std::vector<std::int16_t> pcm(static_cast<std::size_t>(frames) * channels);
    // Samples are interleaved, with the same value in each channel of a frame. The peak of 3000 is
    // about a tenth of the 16-bit range.
    for (long i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            pcm[static_cast<std::size_t>(i) * channels + c] =
                static_cast<std::int16_t>(3000.0 * std::sin(2.0 * M_PI * 440.0 * i / sampleRate));
    // The process id keeps test processes running side by side from writing the same file.
    const fs::path tmp =
        fs::temp_directory_path() / ("tamberlit-tone-" + std::to_string(::getpid()) + "-" + std::to_string(frames) +
                                     "-" + std::to_string(sampleRate) + ".mp3");
    std::string error;
    if (!tools::encodeMp3(pcm, sampleRate, channels, 64, tmp.string(), &error)) {
        ADD_FAILURE() << "cannot encode the test tone: " << error;
        // A failed encoding is not cached, so the next call tries again.
        return {};
    }
    auto bytes = engine::Files::readAll(tmp.string()).value_or(engine::Bytes{});
    fs::remove(tmp);
    cache[key] = bytes;
    return bytes;
}

// A zip archive built in memory with libzip; MP3s are stored uncompressed, as bundles are.
inline engine::Bytes makeZip(const std::vector<std::pair<std::string, engine::Bytes>>& entries) {
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &err);
    zip_t* za = src ? zip_open_from_source(src, ZIP_TRUNCATE, &err) : nullptr;
    zip_error_fini(&err);
    if (!za) {
        ADD_FAILURE() << "cannot create a zip in memory";
        // A failed open leaves the source with the caller; a successful one hands it to the
        // archive.
        if (src) zip_source_free(src);
        return {};
    }
    // Closing the archive drops its reference to the source. This extra one keeps the buffer alive
    // so that the finished zip can be read back from it.
    zip_source_keep(src);
    for (const auto& [name, bytes] : entries) {
        // The final 0 tells libzip not to free the data, which still belongs to the caller. It is
        // read only when the archive is closed, so the entries must stay unchanged until then.
        zip_source_t* fileSrc = zip_source_buffer(za, bytes.data(), bytes.size(), 0);
        const zip_int64_t idx = zip_file_add(za, name.c_str(), fileSrc, ZIP_FL_OVERWRITE);
        if (idx < 0) ADD_FAILURE() << "cannot add " << name;
        if (name.ends_with(".mp3")) zip_set_file_compression(za, static_cast<zip_uint64_t>(idx), ZIP_CM_STORE, 0);
    }
    if (zip_close(za) != 0) ADD_FAILURE() << "cannot write the zip";
    engine::Bytes out;
    if (zip_source_open(src) == 0) {
        // The size is known only after writing, so it is taken from the end position before going
        // back to read.
        zip_source_seek(src, 0, SEEK_END);
        out.resize(static_cast<std::size_t>(zip_source_tell(src)));
        zip_source_seek(src, 0, SEEK_SET);
        zip_source_read(src, out.data(), out.size());
        zip_source_close(src);
    }
    // Gives up the reference kept above, and the buffer goes with it.
    zip_source_free(src);
    return out;
}

// The gameplay controller's side of note placement, recorded.
struct Placement {
    bool hold = false;
    float distance = 0;
    float scaleY = 0;
    float sample = 0;
    int payload = 0;
    float next = 0, previous = 0, beforePrevious = 0; // neighbour distances reported just before
};

// Stands in for the gameplay controller and keeps each request in order of arrival. Tiles are only
// ever used up here; a test frees some by setting freeTiles, which is how it controls how far a
// spawn call gets.
class RecordingTarget : public NotePlacementTarget {
public:
    int freeTiles = 30;
    bool playing = false;
    std::vector<Placement> placed;

    bool CanCreateEvent() override { return freeTiles > 0; }
    void computeYOfNextNotesAnd2PreviousNotes(float y, float y1, float y2) override { neighbours_ = {y, y1, y2}; }
    void InitilizeSimpleNote(float distance, float sample, int payload) override {
        take({false, distance, 0.0f, sample, payload});
    }
    void InitilizeLongNote(float distance, float scaleY, float sample, int payload) override {
        take({true, distance, scaleY, sample, payload});
    }
    bool isPlaying() override { return playing; }

private:
    void take(Placement p) {
        // This is what ends the controller's spawn loop, which goes on while CanCreateEvent says
        // yes.
        --freeTiles;
        // Neighbour distances arrive in a call of their own, ahead of the note they describe, and
        // are joined to it here.
        p.next = neighbours_[0];
        p.previous = neighbours_[1];
        p.beforePrevious = neighbours_[2];
        placed.push_back(p);
    }
    std::array<float, 3> neighbours_{0, 0, 0};
};

class TimelineFixture : public ::testing::Test {
protected:
    // Declared before the scene and so destroyed after it: the controller in the scene holds this
    // object's address.
    RecordingTarget target;
    engine::Scene scene;
    fs::path root;
    // The scene owns the object and its components; these pointers are only for reaching them, and
    // are null until SetUp has run.
    engine::Object* music = nullptr;
    engine::AudioSource* source = nullptr;
    engine::MusicPlayer* player = nullptr;
    MusicGameController* mgc = nullptr;

    void SetUp() override {
        static int serial = 0;
        // The process id and a running number give each test its own folder. One left by an
        // earlier process with the same id is cleared first.
        root = fs::temp_directory_path() /
               ("tamberlit-timeline-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
        fs::remove_all(root);
        fs::create_directories(root / "Music");
        // The process reads the build's shipped settings (bundle cipher and all) from the real
        // resource root, before the fixture's own root stands in for the songs.
        engine::Settings::instance();
        engine::Resources::setRoot(root.string());
        music = &scene.createObject("Music");
        source = &music->add<engine::AudioSource>();
        player = &music->add<engine::MusicPlayer>();
        mgc = &music->add<MusicGameController>();
        mgc->InGameController(&target);
        frame(); // start(): the controller finds its source and player
    }

    void TearDown() override {
        // Bundles are let go before the folder that may hold their files is deleted.
        engine::ContentBundle::unloadAllBundles(false);
        fs::remove_all(root);
    }

    void frame() { stepFrame(scene); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }

    // Writes Music/<stem>.mp3 and Music/<stem>.chart.json (track "<stem>Track").
    void writeSong(const std::string& stem, float seconds, const std::vector<EventRow>& events, int sampleRate = 44100,
                   const std::string& trackId = {}) {
        auto mp3 = toneMp3(seconds, sampleRate);
        ASSERT_TRUE(engine::Files::writeAllAtomic((root / "Music" / (stem + ".mp3")).string(), mp3));
        const std::string text =
            chartJson(sampleRate, stem + ".mp3", trackId.empty() ? stem + "Track" : trackId, events);
        ASSERT_TRUE(engine::Files::writeAllAtomic((root / "Music" / (stem + ".chart.json")).string(), text.data(),
                                                  text.size()));
    }

    // The resource path has no extension, and the track name follows the same rule as writeSong,
    // so the stem alone ties the two together. A start and end of 0 mean the whole song.
    static SongDataModel song(const std::string& stem, float startTime = 0, float endTime = 0, float pitch = 1.0f,
                              bool isLocal = true) {
        return SongDataModel(Character_Type::Garrow, Character_Type::Pellam, 1, stem, "Ilvenmoor", isLocal,
                             "asset_" + stem, "Music/" + stem, stem, stem + "Track", pitch, startTime, endTime,
                             ThreeModeInfo(), stem + "_trailer.mp3");
    }

    // Setup, then frames until the callback arrives (false when it never does).
    bool load(const SongDataModel& info, int maxFrames = 120) {
        bool ready = false;
        mgc->Setup(info, [&ready] { ready = true; });
        // Stops on the frame the callback arrives. The default of 120 frames is twice the second
        // that priming takes.
        for (int i = 0; i < maxFrames && !ready; ++i) frame();
        return ready;
    }

    // Loads a whole-song chart and sets its section.
    void loadSection(const SongDataModel& info) {
        ASSERT_TRUE(load(info));
        // The section comes after the callback, when the chart it selects events from has been
        // loaded.
        mgc->setLeadInTime(info.startTime, info.endTime);
    }
};

} // namespace timeline_test
