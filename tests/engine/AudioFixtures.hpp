#pragma once
// Small MP3 fixtures for the audio tests: a few seconds of a chirp with clicks, encoded by our own
// LAME encoder, so decoding can be checked against the exact PCM that went in.
#include <cstdint>
#include <string>
#include <vector>

namespace audiofixtures {

struct Mp3Fixture {
    std::vector<std::int16_t> pcm; // interleaved, what was encoded
    int sampleRate = 0;
    int channels = 0;
    std::vector<std::uint8_t> mp3; // the encoded bytes
    std::string path;              // the same bytes as a file
    std::int64_t frames() const { return static_cast<std::int64_t>(pcm.size()) / channels; }
};

// A rising chirp with a click every quarter second; the right channel is the left one at half
// amplitude and opposite sign, so a channel swap shows.
std::vector<std::int16_t> makeSignal(int sampleRate, int channels, double seconds);

// Encodes makeSignal(...) at 192 kbit/s into `dir` (created if missing).
Mp3Fixture makeMp3(const std::string& dir, int sampleRate, int channels, double seconds);

// A fresh empty folder under the system's temporary folder.
std::string tempDir(const std::string& tag);

} // namespace audiofixtures
