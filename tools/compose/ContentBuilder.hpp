#pragma once
// Builds all generated content: composes and renders the 18 catalogue songs in parallel, writes
// resources/<Folder>/<Stem>Inst.{mp3,chart.json}, and, when asked, the content-server tree with the
// trailer and the enciphered bundle of every song.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "compose/ChartBuilder.hpp"
#include "compose/Composition.hpp"
#include "compose/SongCatalogue.hpp"
#include "engine/Files.hpp"

namespace tools {

struct BuiltSong {
    SongRow row;
    Composition composition;
    std::vector<ChartEvent> events;
    std::string chartJson;
    engine::Bytes mp3;
    std::vector<std::int16_t> pcm; // kept only when asked for (the trailer's song)
    double renderSeconds = 0;      // wall time spent on this song
};

class ContentBuilder {
public:
    static constexpr int BITRATE_KBPS = 128;
    static constexpr int TRAILER_LEVEL = 4;
    static constexpr double TRAILER_SECONDS = 15.0;
    static constexpr double TRAILER_FADE_SECONDS = 1.5;
    static inline const char* BUNDLE_PATH = "asset_bundle/korvane/music/asset_qx_lumarine_encrypted";
    static inline const char* TRAILER_PATH = "asset_bundle/korvane/trailer/lumarine_trailer.mp3";

    struct Options {
        std::string resourcesDir;                         // where resources/<Folder>/... go
        std::string contentDir;                           // content-server tree; empty = none
        int jobs = 0;                                     // worker threads; 0 = hardware concurrency
        std::string passPhrase;                           // empty = setting "bundlePassPhrase"
        std::string saltHex;                              // empty = setting "bundleSaltHex"
        std::function<void(const std::string&)> progress; // one line per finished step
    };

    // Composes, renders and encodes one song.
    [[nodiscard]] static bool buildSong(const SongRow& row, BuiltSong& out, bool keepPcm, std::string* error = nullptr);

    // 15 s from a quarter into the song, faded in and out.
    static std::vector<std::int16_t> trailerExcerpt(const std::vector<std::int16_t>& pcm, int sampleRate, int channels);

    [[nodiscard]] static bool run(const Options& options, std::string* error = nullptr);
};

} // namespace tools
