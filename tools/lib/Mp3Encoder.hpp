#pragma once
// MP3 encoding with LAME for generated content. The info (Xing/LAME) frame is written over the
// first frame, so gapless decoders (mpg123) give back exactly the encoded number of samples and
// chart sample positions line up with the decoded audio.
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// Encodes interleaved 16-bit PCM (channels 1 or 2) at a constant bit rate and writes it to outPath.
// Returns false (and fills *error when given) if the input is unusable or the file cannot be written.
[[nodiscard]] bool encodeMp3(const std::vector<std::int16_t>& interleaved, int sampleRate, int channels,
                             int bitrateKbps, const std::string& outPath, std::string* error = nullptr);

// Same encoding, kept in memory; empty on failure.
[[nodiscard]] std::vector<std::uint8_t> encodeMp3ToMemory(const std::vector<std::int16_t>& interleaved, int sampleRate,
                                                          int channels, int bitrateKbps);

} // namespace tools
