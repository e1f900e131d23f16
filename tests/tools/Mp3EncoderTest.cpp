/*
 * Encodes generated PCM and decodes it again with libmpg123, so that length, alignment and channel
 * order are judged by a decoder independent of the encoder. One parameterized test covers a range
 * of lengths in mono and stereo; the plain tests cover writing to a file and refusing bad input.
 * The signal depends only on its frame and channel counts, which makes runs repeatable.
 */
#include <cmath>
#include <filesystem>

#include <gtest/gtest.h>

#include "lib/Mp3Encoder.hpp"
#include "tools/ToolTestSupport.hpp"

namespace {

// A chirp with a distinct envelope per channel: any lag or channel swap shows in the comparison.
std::vector<std::int16_t> testSignal(int frames, int channels) {
    std::vector<std::int16_t> pcm(static_cast<std::size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i) {
        const double t = i / 44100.0;
        for (int c = 0; c < channels; ++c) {
            // Since f itself grows with t, the pitch heard rises by 600 Hz per second, twice the
            // factor here: the first channel goes from 220 Hz to 6220 Hz in the ten-second case.
            const double f = 220.0 * (c + 1) + 300.0 * t;
            // Stays between 0.1 and 0.9, so the signal peaks near 8100, far from clipping, and
            // never fades out entirely.
            const double env = 0.5 + 0.4 * std::sin(2 * M_PI * (1.5 + c) * t);
            pcm[static_cast<std::size_t>(i) * channels + c] =
                static_cast<std::int16_t>(9000 * env * std::sin(2 * M_PI * f * t));
        }
    }
    return pcm;
}

// Relative RMS difference between source and decoded audio, sample for sample.
double relativeError(const std::vector<std::int16_t>& a, const std::vector<std::int16_t>& b) {
    // 0 means identical, and a silent decode of a real signal gives 1. Only the common length is
    // compared, so the caller checks the lengths itself.
    double diff = 0, ref = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        diff += std::pow(double(a[i]) - b[i], 2);
        ref += std::pow(double(a[i]), 2);
    }
    return ref > 0 ? std::sqrt(diff / ref) : 0;
}

struct RoundTrip {
    int frames;
    int channels;
};
const char* layout(const RoundTrip& r) { return r.channels == 2 ? "Stereo" : "Mono"; }
// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in the namespace of RoundTrip.
void PrintTo(const RoundTrip& r, std::ostream* os) {
    *os << r.frames << (r.frames == 1 ? " frame, " : " frames, ") << (r.channels == 2 ? "stereo" : "mono");
}

class Mp3RoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(Mp3RoundTrip, GaplessDecodeGivesBackExactlyThePcmLengthInPlace) {
    const auto [frames, channels] = GetParam();
    const auto pcm = testSignal(frames, channels);
    const auto mp3 = tools::encodeMp3ToMemory(pcm, 44100, channels, 128);
    ASSERT_FALSE(mp3.empty());
    const auto decoded = tooltest::decodeMp3(mp3);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->sampleRate, 44100);
    EXPECT_EQ(decoded->channels, channels);
    EXPECT_EQ(decoded->frames(), frames);
    // Without the info frame mpg123 would add ~1100 samples of delay; at 128 kbps the codec error
    // of an aligned decode stays far below the signal.
    if (frames >= 4096) {
        EXPECT_LT(relativeError(pcm, decoded->pcm), 0.2);
    }
}

// An MP3 frame holds 1152 samples per channel, so 1151, 1152 and 1153 test just below, at and just
// above a frame boundary.
INSTANTIATE_TEST_SUITE_P(Lengths, Mp3RoundTrip,
                         ::testing::Values(RoundTrip{1, 2}, RoundTrip{1151, 1}, RoundTrip{1152, 2}, RoundTrip{1153, 2},
                                           RoundTrip{44100, 1}, RoundTrip{100003, 2}, RoundTrip{441000, 2}),
                         [](const ::testing::TestParamInfo<RoundTrip>& info) {
                             // Gives names such as Stereo1 and Mono1151. Test names must be unique
                             // and free of spaces, so the text from PrintTo would not do.
                             return layout(info.param) + std::to_string(info.param.frames);
                         });

TEST(Mp3Encoder, WritesTheSameBytesToAFileAsToMemory) {
    const auto pcm = testSignal(30000, 2);
    const auto path = std::filesystem::temp_directory_path() / "tamberlit-mp3-encoder-test.mp3";
    std::string error;
    ASSERT_TRUE(tools::encodeMp3(pcm, 44100, 2, 128, path.string(), &error)) << error;
    const auto bytes = tooltest::readBytes(path);
    // Removed before the checks below, so a failed comparison leaves no file behind; the bytes are
    // already in memory.
    std::filesystem::remove(path);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, tools::encodeMp3ToMemory(pcm, 44100, 2, 128));
}

TEST(Mp3Encoder, RejectsUnusableInputAndUnwritablePaths) {
    const auto pcm = testSignal(2000, 2);
    std::string error;
    EXPECT_FALSE(tools::encodeMp3(pcm, 44100, 3, 128, "/tmp/never.mp3", &error));
    EXPECT_FALSE(error.empty());
    // Cleared between calls, so the next check proves that this call set its own message.
    error.clear();
    EXPECT_FALSE(tools::encodeMp3({1, 2, 3}, 44100, 2, 128, "/tmp/never.mp3", &error)); // odd sample count
    EXPECT_FALSE(error.empty());
    error.clear();
    EXPECT_FALSE(tools::encodeMp3(pcm, 44100, 2, 128, "/nonexistent-folder/x.mp3", &error));
    EXPECT_NE(error.find("/nonexistent-folder/x.mp3"), std::string::npos);
    // The in-memory variant takes no error string here; an empty result is its sign of failure.
    EXPECT_TRUE(tools::encodeMp3ToMemory(pcm, 0, 2, 128).empty());
}

} // namespace
