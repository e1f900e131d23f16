/*
 * Gives the tests their own view of what the tools produce, so that a mistake in the tools'
 * readers cannot hide one in their writers. The file readers load a path and hand the content to a
 * decoder or parser that works in memory; a file that cannot be opened comes back as nullopt,
 * leaving the test to decide. The folder helpers need TAMBERLIT_BINARY_DIR defined by the build.
 */
#pragma once
// Shared helpers for the content-tool tests: MP3 decoding straight with libmpg123 (gapless, as the
// game decodes), reading generated charts without going through the tools' own code, and running
// the tool itself.
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <mpg123.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>

namespace tooltest {

struct DecodedAudio {
    long sampleRate = 0;
    int channels = 0;
    std::vector<std::int16_t> pcm; // interleaved
    // A frame is one sample for each channel: 88200 stereo values make 44100 frames. The test for
    // zero avoids a division before the format is known.
    std::int64_t frames() const { return channels ? static_cast<std::int64_t>(pcm.size()) / channels : 0; }
};

inline std::optional<DecodedAudio> decodeMp3(const std::vector<std::uint8_t>& bytes) {
    int err = 0;
    mpg123_handle* h = mpg123_new(nullptr, &err);
    if (!h) return std::nullopt;
    mpg123_param(h, MPG123_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0);
    // Clears the accepted formats first, so that only signed 16-bit output remains; the cast in
    // the read loop depends on it.
    mpg123_format_none(h);
    for (long rate : {44100L, 48000L, 22050L})
        mpg123_format(h, rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    DecodedAudio out;
    // The whole stream is fed at once, so MPG123_NEED_MORE in the loop below means the end of the
    // data, not a wait for more.
    if (mpg123_open_feed(h) != MPG123_OK || mpg123_feed(h, bytes.data(), bytes.size()) != MPG123_OK) {
        mpg123_delete(h);
        return std::nullopt;
    }
    std::vector<unsigned char> buf(1 << 16);
    for (;;) {
        size_t done = 0;
        const int r = mpg123_read(h, buf.data(), buf.size(), &done);
        if (r == MPG123_NEW_FORMAT) {
            int enc = 0;
            mpg123_getformat(h, &out.sampleRate, &out.channels, &enc);
        }
        const auto* s = reinterpret_cast<const std::int16_t*>(buf.data());
        // done counts bytes, two per sample. Samples are appended before the result is examined,
        // so any delivered with the final status are kept.
        out.pcm.insert(out.pcm.end(), s, s + done / 2);
        if (r == MPG123_OK || r == MPG123_NEW_FORMAT) continue;
        if (r == MPG123_NEED_MORE || r == MPG123_DONE) break;
        mpg123_delete(h);
        return std::nullopt;
    }
    mpg123_delete(h);
    // No format was ever reported, so the input held no decodable MPEG audio.
    if (out.channels == 0) return std::nullopt;
    return out;
}

inline std::optional<std::vector<std::uint8_t>> readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::optional<DecodedAudio> decodeMp3File(const std::filesystem::path& path) {
    auto bytes = readBytes(path);
    if (!bytes) return std::nullopt;
    return decodeMp3(*bytes);
}

struct Event {
    std::int64_t start = 0;
    std::int64_t end = 0;
    int payload = 0;
    // Up to 10 samples of length still counts as a tap: start 100 with end 110 is a tap, with end
    // 111 a hold.
    bool hold() const { return end > start + 10; }
};

struct Chart {
    int sampleRate = 0;
    std::string audio;
    std::string trackId;
    std::vector<Event> events;
};

inline std::optional<Chart> parseChart(const std::string& text) {
    // The false turns parse exceptions off; bad JSON gives a discarded value, which the next line
    // turns into nullopt.
    const auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.contains("tracks") || j["tracks"].empty()) return std::nullopt;
    Chart c;
    c.sampleRate = j.value("sampleRate", 0);
    c.audio = j.value("audio", std::string());
    const auto& t = j["tracks"][0];
    c.trackId = t.value("id", std::string());
    for (const auto& e : t["events"]) {
        Event ev;
        ev.start = e[0].get<std::int64_t>();
        ev.end = e[1].get<std::int64_t>();
        // The third element is optional. If it is missing or not an integer the payload is 0,
        // which the chart tests count as an opponent note.
        ev.payload = e.size() > 2 && e[2].is_number_integer() ? e[2].get<int>() : 0;
        c.events.push_back(ev);
    }
    return c;
}

inline std::optional<Chart> readChart(const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    return parseChart(ss.str());
}

inline std::filesystem::path resourcesDir() { return std::filesystem::path(TAMBERLIT_BINARY_DIR) / "resources"; }
inline std::filesystem::path contentDir() { return std::filesystem::path(TAMBERLIT_BINARY_DIR) / "content"; }
inline std::filesystem::path contentTool() {
    return std::filesystem::path(TAMBERLIT_BINARY_DIR) / "tools" / "tamberlit-content";
}

struct Run {
    // Stays -1 if the shell cannot be started, and is set to -1 if it does not exit normally.
    int status = -1;
    std::string output; // stdout and stderr together
};

// Runs tamberlit-content with `args` through the shell.
inline Run runTool(const std::string& args) {
    Run r;
    // args goes in unquoted, so the caller must quote paths with spaces.
    const std::string cmd = contentTool().string() + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    while (fgets(buf.data(), int(buf.size()), p)) r.output += buf.data();
    // Called only after reading to the end of the output: closing the pipe earlier could stop the
    // tool in the middle of a write.
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

} // namespace tooltest
