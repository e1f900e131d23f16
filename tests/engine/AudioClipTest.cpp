// MP3 decoding: gapless lengths, alignment with the encoded PCM, and damaged input.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "AudioFixtures.hpp"
#include "engine/Log.hpp"
#include "engine/audio/AudioClip.hpp"

using namespace engine;

namespace {

// Normalised correlation of one channel of `a`, shifted by `lag` frames, with the same channel of `b`,
// over the middle of the signal (the encoder's edges are the least faithful part).
double correlation(const std::vector<std::int16_t>& a, const std::vector<std::int16_t>& b, int channels, int channel,
                   int lag) {
    const auto frames = static_cast<std::int64_t>(b.size()) / channels;
    double ab = 0, aa = 0, bb = 0;
    for (std::int64_t i = frames / 8; i < frames * 7 / 8; ++i) {
        const double x = a[static_cast<std::size_t>((i + lag) * channels + channel)];
        const double y = b[static_cast<std::size_t>(i * channels + channel)];
        ab += x * y;
        aa += x * x;
        bb += y * y;
    }
    return ab / std::sqrt(aa * bb);
}

struct Format {
    int sampleRate;
    int channels;
    double seconds;
};
void PrintTo(const Format& f, std::ostream* os) {
    *os << f.sampleRate << " Hz, " << f.channels << " ch, " << f.seconds << " s";
}

class AudioClipDecode : public ::testing::TestWithParam<Format> {};

} // namespace

TEST_P(AudioClipDecode, FileAndMemoryGiveTheEncodedLengthAligned) {
    const Format fmt = GetParam();
    const auto fixture =
        audiofixtures::makeMp3(audiofixtures::tempDir("clip"), fmt.sampleRate, fmt.channels, fmt.seconds);
    const auto fromFile = AudioClip::loadMp3File(fixture.path);
    const auto fromMemory = AudioClip::loadMp3Memory(fixture.mp3.data(), fixture.mp3.size(), "fixture");
    for (const auto& clip : {fromFile, fromMemory}) {
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->frequency(), fmt.sampleRate);
        EXPECT_EQ(clip->channels(), fmt.channels);
        // Gapless: exactly the frames that went in, no encoder delay or padding left.
        EXPECT_EQ(clip->samples(), fixture.frames());
        ASSERT_EQ(clip->pcm().size(), fixture.pcm.size());
        EXPECT_NEAR(clip->length(), fmt.seconds, 1e-4);
        // Aligned: the decoded audio matches the input best with no shift, on every channel.
        for (int ch = 0; ch < fmt.channels; ++ch) {
            const double atZero = correlation(clip->pcm(), fixture.pcm, fmt.channels, ch, 0);
            EXPECT_GT(atZero, 0.95) << "channel " << ch;
            for (int lag : {-1105, -64, -8, -1, 1, 8, 64, 1105})
                EXPECT_LT(correlation(clip->pcm(), fixture.pcm, fmt.channels, ch, lag), atZero) << "lag " << lag;
        }
    }
    EXPECT_EQ(fromFile->pcm(), fromMemory->pcm());
}

INSTANTIATE_TEST_SUITE_P(Formats, AudioClipDecode,
                         ::testing::Values(Format{44100, 1, 2.0}, Format{44100, 2, 3.1}, Format{48000, 1, 2.5},
                                           Format{48000, 2, 1.7}),
                         [](const auto& info) {
                             return std::to_string(info.param.sampleRate) + "Hz_" +
                                    std::to_string(info.param.channels) + "ch";
                         });

TEST(AudioClip, UnloadKeepsLengthAndRateButDropsTheData) {
    auto clip = AudioClip::fromPcm(audiofixtures::makeSignal(48000, 2, 0.5), 48000, 2, "tone");
    ASSERT_TRUE(clip->loaded());
    clip->unloadAudioData();
    EXPECT_FALSE(clip->loaded());
    EXPECT_TRUE(clip->pcm().empty());
    EXPECT_EQ(clip->samples(), 24000);
    EXPECT_EQ(clip->frequency(), 48000);
    EXPECT_EQ(clip->channels(), 2);
    EXPECT_FLOAT_EQ(clip->length(), 0.5f);
}

TEST(AudioClip, DamagedInputGivesNullAndOneLogLine) {
    const std::string dir = audiofixtures::tempDir("clip-damaged");
    const auto good = audiofixtures::makeMp3(dir, 44100, 2, 1.0);
    std::vector<std::uint8_t> text(4000);
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<std::uint8_t>("not an mp3 file\n"[i % 16]);
    std::vector<std::uint8_t> zeros(20000, 0);
    std::vector<std::uint8_t> headerOnly(good.mp3.begin(), good.mp3.begin() + 3);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    const std::vector<Case> cases = {{"text", text}, {"zeros", zeros}, {"empty", {}}, {"three bytes", headerOnly}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/" + c.name + ".mp3";
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
        {
            LogCapture log;
            EXPECT_EQ(AudioClip::loadMp3File(path), nullptr);
            EXPECT_EQ(log.count("cannot load audio"), 1);
            EXPECT_EQ(log.lines().size(), 1u);
        }
        {
            LogCapture log;
            EXPECT_EQ(AudioClip::loadMp3Memory(c.bytes.data(), c.bytes.size(), c.name), nullptr);
            EXPECT_EQ(log.count("cannot load audio"), 1);
            EXPECT_EQ(log.lines().size(), 1u);
        }
    }
    LogCapture log;
    EXPECT_EQ(AudioClip::loadMp3File(dir + "/missing.mp3"), nullptr);
    EXPECT_EQ(log.count("cannot load audio"), 1);
}
