// Loading one 90-second song (44.1 kHz stereo MP3 and its chart): chart parse, the clip's exact
// length (all a headless run needs), its full decode and the whole built-in load, with the mpg123
// command line decoding the same file for comparison.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "engine/Files.hpp"
#include "engine/Resources.hpp"
#include "engine/audio/AudioClip.hpp"
#include "engine/timeline/Chart.hpp"
#include "lib/Mp3Encoder.hpp"

namespace fs = std::filesystem;

namespace {

constexpr int RATE = 44100;
constexpr int SECONDS = 90;
constexpr int EVENTS = 450; // about five notes a second, a dense chart

struct SongFixture {
    fs::path root;
    fs::path mp3;
    std::string chartText;
    bool ok = false;

    SongFixture() {
        root = fs::temp_directory_path() / ("tamberlit-bench-song-" + std::to_string(::getpid()));
        fs::create_directories(root / "Music");
        mp3 = root / "Music" / "BenchInst.mp3";
        // Two detuned voices with a beat envelope: enough spectral content that the encoder and the
        // decoder do real work, unlike silence.
        std::vector<std::int16_t> pcm(static_cast<std::size_t>(RATE) * SECONDS * 2);
        for (std::size_t i = 0; i < pcm.size() / 2; ++i) {
            const double t = static_cast<double>(i) / RATE;
            const double env = 0.5 + 0.5 * std::sin(2 * M_PI * 2.0 * t);
            const double l = std::sin(2 * M_PI * 220.0 * t) + 0.5 * std::sin(2 * M_PI * 331.0 * t);
            const double r = std::sin(2 * M_PI * 223.0 * t) + 0.5 * std::sin(2 * M_PI * 440.0 * t);
            pcm[2 * i] = static_cast<std::int16_t>(9000 * env * l);
            pcm[2 * i + 1] = static_cast<std::int16_t>(9000 * env * r);
        }
        std::string error;
        if (!tools::encodeMp3(pcm, RATE, 2, 128, mp3.string(), &error)) return;

        nlohmann::json events = nlohmann::json::array();
        const std::int64_t step = static_cast<std::int64_t>(RATE) * SECONDS / (EVENTS + 1);
        for (int i = 0; i < EVENTS; ++i) {
            const std::int64_t s = (i + 1) * step;
            events.push_back({s, i % 10 == 0 ? s + RATE / 2 : s, 1 + i % 3});
        }
        chartText = nlohmann::json{{"sampleRate", RATE},
                                   {"audio", "BenchInst.mp3"},
                                   {"tracks", {{{"id", "BenchInstTrack"}, {"events", events}}}}}
                        .dump();
        ok = engine::Files::writeAllAtomic((root / "Music" / "BenchInst.chart.json").string(), chartText.data(),
                                           chartText.size());
        engine::Resources::setRoot(root.string());
    }
    ~SongFixture() { fs::remove_all(root); }
};

SongFixture& fixture() {
    static SongFixture f;
    return f;
}

void BM_ChartParse(benchmark::State& state) {
    auto& f = fixture();
    if (!f.ok) return state.SkipWithError("no fixture");
    // Silence as long as the song: the reader refuses events that end after the audio.
    auto clip =
        engine::AudioClip::fromPcm(std::vector<std::int16_t>(static_cast<std::size_t>(RATE) * SECONDS), RATE, 1);
    for (auto _ : state) {
        auto chart = engine::Chart::parse(
            f.chartText, [&](const std::string&) { return clip; }, "bench");
        if (!chart) return state.SkipWithError("the chart was refused");
        benchmark::DoNotOptimize(chart);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.chartText.size()));
}
BENCHMARK(BM_ChartParse)->Unit(benchmark::kMillisecond)->Iterations(50);

// The JSON library alone on the same text, without the reader's caps and checks: what they cost.
void BM_ChartTextPlainJsonParse(benchmark::State& state) {
    auto& f = fixture();
    if (!f.ok) return state.SkipWithError("no fixture");
    for (auto _ : state) {
        auto doc = nlohmann::json::parse(f.chartText, nullptr, false);
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.chartText.size()));
}
BENCHMARK(BM_ChartTextPlainJsonParse)->Unit(benchmark::kMillisecond)->Iterations(50);

// `decode`: also decode every sample, as a device that plays the clip does.
void loadClip(benchmark::State& state, bool decode) {
    auto& f = fixture();
    if (!f.ok) return state.SkipWithError("no fixture");
    std::int64_t frames = 0;
    for (auto _ : state) {
        auto clip = engine::AudioClip::loadMp3File(f.mp3.string());
        if (!clip) return state.SkipWithError("load failed");
        if (decode && clip->pcm().empty()) return state.SkipWithError("decode failed");
        frames = clip->samples();
        benchmark::DoNotOptimize(clip);
    }
    state.counters["audio_s"] = static_cast<double>(frames) / RATE;
    state.counters["x_realtime"] = benchmark::Counter(
        static_cast<double>(frames) / RATE * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Mp3ExactLength(benchmark::State& state) { loadClip(state, false); }
BENCHMARK(BM_Mp3ExactLength)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_Mp3Decode(benchmark::State& state) { loadClip(state, true); }
BENCHMARK(BM_Mp3Decode)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SongLoadTotal(benchmark::State& state) {
    auto& f = fixture();
    if (!f.ok) return state.SkipWithError("no fixture");
    for (auto _ : state) {
        auto chart = engine::Resources::loadChart("Music/BenchInst");
        if (!chart) return state.SkipWithError("load failed");
        benchmark::DoNotOptimize(chart);
    }
}
BENCHMARK(BM_SongLoadTotal)->Unit(benchmark::kMillisecond)->Iterations(5);

// The reference decoder, process start included, on the same file.
void BM_Mpg123CommandLineDecode(benchmark::State& state) {
    auto& f = fixture();
    if (!f.ok) return state.SkipWithError("no fixture");
    const std::string cmd = "mpg123 -q -w /dev/null '" + f.mp3.string() + "'";
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const int rc = std::system(cmd.c_str());
        const auto t1 = std::chrono::steady_clock::now();
        if (rc != 0) return state.SkipWithError("mpg123 failed (is it installed?)");
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
}
BENCHMARK(BM_Mpg123CommandLineDecode)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace

BENCHMARK_MAIN();
