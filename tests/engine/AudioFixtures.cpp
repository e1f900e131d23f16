/*
 * Synthesises a 16-bit test signal, encodes it to MP3 in memory and writes the same bytes to disk,
 * so that a test can compare decoded audio with the exact samples that went in. A failed encode or
 * write throws instead of returning a partial fixture.
 */
#include "AudioFixtures.hpp"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <unistd.h>

#include "tools/lib/Mp3Encoder.hpp"

namespace audiofixtures {

std::vector<std::int16_t> makeSignal(int sampleRate, int channels, double seconds) {
    const auto frames = static_cast<std::int64_t>(std::llround(seconds * sampleRate));
    std::vector<std::int16_t> pcm(static_cast<std::size_t>(frames * channels));
    const double f0 = 200.0, f1 = 4000.0;
    // Whole frames: 11025 at 44100 Hz.
    const auto clickEvery = static_cast<std::int64_t>(sampleRate / 4);
    for (std::int64_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        // The integral of a frequency rising linearly from f0 to f1; the division by 2 makes it
        // end at f1 rather than overshoot.
        const double phase = 2.0 * M_PI * (f0 * t + (f1 - f0) * t * t / (2.0 * seconds));
        double v = 0.4 * std::sin(phase);
        // Eight samples decaying from 0.4. With the sine's 0.4 the peak is 0.8, which stays within
        // 16 bits.
        if (i % clickEvery < 8) v += 0.4 * (1.0 - static_cast<double>(i % clickEvery) / 8.0);
        const auto left = static_cast<std::int16_t>(std::lround(v * 32767.0));
        pcm[static_cast<std::size_t>(i * channels)] = left;
        if (channels == 2) pcm[static_cast<std::size_t>(i * channels + 1)] = static_cast<std::int16_t>(-left / 2);
    }
    return pcm;
}

Mp3Fixture makeMp3(const std::string& dir, int sampleRate, int channels, double seconds) {
    Mp3Fixture f;
    f.sampleRate = sampleRate;
    f.channels = channels;
    f.pcm = makeSignal(sampleRate, channels, seconds);
    f.mp3 = tools::encodeMp3ToMemory(f.pcm, sampleRate, channels, 192);
    if (f.mp3.empty()) throw std::runtime_error("MP3 encoding failed");
    std::filesystem::create_directories(dir);
    // The length is not in the name, so a second fixture of the same format in `dir` replaces the
    // first.
    f.path = (std::filesystem::path(dir) /
              ("fixture-" + std::to_string(sampleRate) + "-" + std::to_string(channels) + ".mp3"))
                 .string();
    std::ofstream out(f.path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(f.mp3.data()), static_cast<std::streamsize>(f.mp3.size()));
    if (!out) throw std::runtime_error("cannot write " + f.path);
    return f;
}

std::string tempDir(const std::string& tag) {
    auto dir = std::filesystem::temp_directory_path() / ("tamberlit-" + tag + "-" + std::to_string(::getpid()));
    // Calling again with the same tag in one process deletes the earlier files.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

} // namespace audiofixtures
