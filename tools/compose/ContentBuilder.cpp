/*
 * Turns catalogue rows into finished files on disk. Worker threads take row numbers from a shared
 * counter and carry each row through composing, charting, synthesis and MP3 encoding, leaving the
 * result in that row's own slot. Once the threads are joined and no row has failed, the trailer
 * and then the bundle are made from the results still in memory, provided a content directory was
 * given. Failures travel as a false return plus a text in the caller's error string, and files
 * written before a failure stay on disk.
 */
#include "compose/ContentBuilder.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <thread>

#include <sched.h>

#include "compose/Composer.hpp"
#include "compose/SynthRenderer.hpp"
#include "content/BundlePacker.hpp"
#include "content/Encryption.hpp"
#include "engine/Settings.hpp"
#include "lib/Mp3Encoder.hpp"

namespace tools {
namespace {

namespace fs = std::filesystem;

// The result of creating the directories is dropped on purpose: if the parent is still missing,
// the write below fails and reports the path.
bool writeFile(const fs::path& path, const void* data, std::size_t size, std::string* error) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (!engine::Files::writeAllAtomic(path.string(), data, size)) {
        if (error) *error = "cannot write " + path.string();
        return false;
    }
    return true;
}

// Cores this process may run on (taskset, container limits), which hardware_concurrency ignores.
int usableCores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of one.
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

} // namespace

// Fills out stage by stage, so after a false return it can hold a chart but no MP3. The chart
// comes from the same composition that is rendered, which keeps its times in step with the audio.
bool ContentBuilder::buildSong(const SongRow& row, BuiltSong& out, bool keepPcm, std::string* error) {
    const auto began = std::chrono::steady_clock::now();
    out.row = row;
    out.composition = Composer::compose(row);
    out.events = ChartBuilder::build(out.composition);
    out.chartJson = ChartBuilder::toJson(out.events, Composition::SAMPLE_RATE, row.audioFile(), row.eventId());
    std::vector<std::int16_t> pcm;
    // Collected locally so that the song's stem can be put in front of the renderer's reason.
    std::string why;
    if (!SynthRenderer().render(out.composition, pcm, &why)) {
        if (error) *error = row.stem + ": " + why;
        return false;
    }
    out.mp3 = encodeMp3ToMemory(pcm, Composition::SAMPLE_RATE, SynthRenderer::CHANNELS, BITRATE_KBPS);
    if (out.mp3.empty()) {
        if (error) *error = row.stem + ": MP3 encoding failed";
        return false;
    }
    // Moved only after encoding has read the samples. Without keepPcm they are freed on return, so
    // a full run doesn't hold raw audio for the whole catalogue.
    if (keepPcm) out.pcm = std::move(pcm);
    out.renderSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    return true;
}

std::vector<std::int16_t> ContentBuilder::trailerExcerpt(const std::vector<std::int16_t>& pcm, int sampleRate,
                                                         int channels) {
    const auto frames = static_cast<std::int64_t>(pcm.size()) / channels;
    const auto length = std::min<std::int64_t>(frames, static_cast<std::int64_t>(TRAILER_SECONDS * sampleRate));
    // The second term keeps the excerpt inside the song. With 15 s wanted, a 60 s song starts at
    // 15 s, while an 18 s song starts at 3 s instead of 4.5 s. A song shorter than the excerpt
    // starts at 0 and is used whole.
    const std::int64_t start = std::min(frames / 4, frames - length);
    const auto fade = static_cast<std::int64_t>(TRAILER_FADE_SECONDS * sampleRate);
    std::vector<std::int16_t> out(static_cast<std::size_t>(length * channels));
    for (std::int64_t i = 0; i < length; ++i) {
        double g = 1.0;
        if (i < fade) g = static_cast<double>(i) / fade;
        // Taking the smaller ramp lets the two fades overlap in a very short excerpt. The first
        // and last frames both get gain 0, and halfway through a fade the ramp of 0.5 becomes 0.25
        // once squared.
        if (length - 1 - i < fade) g = std::min(g, static_cast<double>(length - 1 - i) / fade);
        g = g * g; // a squared ramp sounds even to the ear
        for (int c = 0; c < channels; ++c) {
            const auto src = static_cast<std::size_t>((start + i) * channels + c);
            out[static_cast<std::size_t>(i * channels + c)] = static_cast<std::int16_t>(std::lrint(pcm[src] * g));
        }
    }
    return out;
}

bool ContentBuilder::run(const Options& options, std::string* error) {
    const auto& rows = SongCatalogue::rows();
    std::vector<BuiltSong> songs(rows.size());
    std::vector<std::string> errors(rows.size());
    // Chars rather than bools, because vector<bool> packs neighbouring flags into one word and
    // workers writing different rows would then race.
    std::vector<char> ok(rows.size(), 0);
    // The atomic increment hands out each index once, so a worker has sole use of songs[i],
    // errors[i] and ok[i] and needs no lock for them. The vectors must keep their size while
    // threads run.
    std::atomic<std::size_t> nextRow{0};
    std::mutex reportMutex;
    const int jobs = std::clamp(options.jobs > 0 ? options.jobs : usableCores(), 1, static_cast<int>(rows.size()));

    // Workers take rows in catalogue order; each song has its own synth, so results do not depend
    // on which thread rendered what.
    auto worker = [&] {
        for (std::size_t i = nextRow++; i < rows.size(); i = nextRow++) {
            const SongRow& row = rows[i];
            // PCM is kept just for the trailer's level, since the trailer is cut from the samples
            // and not from the MP3.
            ok[i] = buildSong(row, songs[i], row.level == TRAILER_LEVEL, &errors[i]);
            // A failed row ends only its own work; the worker goes on with the next one.
            if (!ok[i]) continue;
            const fs::path dir = fs::path(options.resourcesDir) / row.folder;
            const auto& s = songs[i];
            if (!writeFile(dir / row.audioFile(), s.mp3.data(), s.mp3.size(), &errors[i]) ||
                !writeFile(dir / row.chartFile(), s.chartJson.data(), s.chartJson.size(), &errors[i])) {
                ok[i] = 0;
                continue;
            }
            if (options.progress) {
                std::ostringstream line;
                line.setf(std::ios::fixed);
                line.precision(1);
                line << row.folder << '/' << row.assetName() << ": " << s.composition.lengthSeconds() << " s, "
                     << s.composition.style.bpm << " BPM, " << s.events.size() << " chart events, built in "
                     << s.renderSeconds << " s";
                // Serialises the callback among workers, so it need not be thread-safe itself. The
                // line is built before locking to keep the wait short.
                std::lock_guard<std::mutex> lock(reportMutex);
                options.progress(line.str());
            }
        }
    };
    std::vector<std::thread> threads;
    for (int j = 0; j < jobs; ++j) threads.emplace_back(worker);
    for (auto& t : threads) t.join();
    // Reading the flags is safe only after the joins. The scan runs in catalogue order, so with
    // several failures the reported one doesn't depend on which thread finished first.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!ok[i]) {
            if (error) *error = errors[i];
            return false;
        }
    }
    if (options.contentDir.empty()) return true;

    // Content-server tree: the trailer and the enciphered bundle of every song.
    const fs::path content(options.contentDir);
    // Points into songs, which must not be resized from here on.
    const BuiltSong* trailerSong = nullptr;
    for (const auto& s : songs)
        if (s.row.level == TRAILER_LEVEL) trailerSong = &s;
    const auto excerpt = trailerExcerpt(trailerSong->pcm, Composition::SAMPLE_RATE, SynthRenderer::CHANNELS);
    const auto trailer = encodeMp3ToMemory(excerpt, Composition::SAMPLE_RATE, SynthRenderer::CHANNELS, BITRATE_KBPS);
    if (trailer.empty() || !writeFile(content / TRAILER_PATH, trailer.data(), trailer.size(), error)) {
        // A failed write has already put its own text in error; the encoding message is for the
        // case where nothing has.
        if (error && error->empty()) *error = "trailer encoding failed";
        return false;
    }

    // Two entries per song, chart before audio, in catalogue order whatever the order of
    // rendering.
    std::vector<BundleEntry> entries;
    for (const auto& s : songs) {
        entries.push_back({s.row.chartFile(), engine::Bytes(s.chartJson.begin(), s.chartJson.end())});
        entries.push_back({s.row.audioFile(), s.mp3});
    }
    auto zip = BundlePacker::pack(entries, error);
    if (!zip) return false;

    const auto& settings = engine::Settings::instance();
    // Options win over settings for the pass phrase and the salt separately, so a caller may
    // override just one of them.
    const std::string pass = options.passPhrase.empty() ? settings.getString("bundlePassPhrase") : options.passPhrase;
    const std::string saltHex = options.saltHex.empty() ? settings.getString("bundleSaltHex") : options.saltHex;
    const auto salt = Encryption::SaltFromHex(saltHex);
    if (pass.empty() || !salt) {
        if (error)
            *error = "bundle pass phrase or salt missing or malformed (settings bundlePassPhrase, bundleSaltHex)";
        return false;
    }
    // The archive is moved into the call, so zip must not be read afterwards.
    const auto enciphered = Encryption::Encrypt(std::move(*zip), pass, *salt);
    if (!enciphered) {
        if (error) *error = "enciphering the bundle failed: " + enciphered.error;
        return false;
    }
    if (!writeFile(content / BUNDLE_PATH, enciphered.bytes.data(), enciphered.bytes.size(), error)) return false;
    if (options.progress) {
        options.progress("content: " + std::string(TRAILER_PATH) + " (" + std::to_string(trailer.size()) + " bytes), " +
                         BUNDLE_PATH + " (" + std::to_string(enciphered.bytes.size()) + " bytes)");
    }
    return true;
}

} // namespace tools
