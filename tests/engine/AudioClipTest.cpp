// MP3 decoding: gapless lengths, alignment with the encoded PCM, and damaged input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "AudioFixtures.hpp"
#include "engine/Files.hpp"
#include "engine/Log.hpp"
#include "engine/Settings.hpp"
#include "engine/audio/AudioClip.hpp"
#include "engine/audio/Mp3Decoder.hpp"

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

// Every sample the bytes decode to, read piece by piece to the stream's end: a full decode that
// knows no length in advance. `scanFirst`: as a clip does, which matters only where the header's
// count is wrong.
std::vector<std::int16_t> decodeToEnd(const std::vector<std::uint8_t>& mp3, bool scanFirst = true) {
    std::string error;
    auto decoder = Mp3Decoder::open(mp3.data(), mp3.size(), error);
    if (!decoder || (scanFirst && decoder->scanLength(error) < 0)) return {};
    std::vector<std::int16_t> all, piece(1 << 15);
    for (;;) {
        const std::size_t n = decoder->read(piece, error);
        all.insert(all.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(n));
        if (n < piece.size()) return all;
    }
}

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Where the info frame keeps its frame count (big-endian, after the tag and its flags).
std::size_t frameCountAt(const std::vector<std::uint8_t>& mp3) {
    for (std::size_t i = 0; i + 12 < mp3.size() && i < 200; ++i)
        if (std::memcmp(&mp3[i], "Info", 4) == 0 || std::memcmp(&mp3[i], "Xing", 4) == 0) return i + 8;
    return 0;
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
    // Written straight into a device's buffer, the samples are the same.
    std::vector<std::int16_t> written(fixture.pcm.size(), 1);
    EXPECT_TRUE(fromMemory->readPcm(written));
    EXPECT_EQ(written, fromFile->pcm());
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
    std::vector<std::int16_t> written(48000, 7);
    EXPECT_TRUE(clip->readPcm(written));
    EXPECT_EQ(written, std::vector<std::int16_t>(48000, 0)) << "it plays silence";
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

// The length comes from walking the frames, not from decoding them; it must still be what a full
// decode gives, for the songs the game ships.
TEST(AudioClip, LengthWithoutDecodingIsWhatAFullDecodeGivesForTheGeneratedSongs) {
    const std::string root = std::string(TAMBERLIT_BINARY_DIR) + "/resources/";
    const std::vector<std::string> songs = {"Music/TutorialInst.mp3", "Music/WimbrelInst.mp3",
                                            "Music/FenwicketInst.mp3", "Test/CorvinadeInst.mp3",
                                            "Test/GallowynInst.mp3"};
    for (const std::string& song : songs) {
        SCOPED_TRACE(song);
        const auto bytes = Files::readAll(root + song);
        if (!bytes) GTEST_SKIP() << "build the tamberlit_resources target first";
        const std::vector<std::int16_t> decoded = decodeToEnd(*bytes, false);
        ASSERT_FALSE(decoded.empty());
        const auto fromFile = AudioClip::loadMp3File(root + song);
        const auto fromMemory = AudioClip::loadMp3Memory(bytes->data(), bytes->size(), song);
        for (const auto& clip : {fromFile, fromMemory}) {
            ASSERT_NE(clip, nullptr);
            EXPECT_EQ(clip->samples() * clip->channels(), static_cast<std::int64_t>(decoded.size()));
        }
        EXPECT_EQ(fromFile->pcm(), decoded);
    }
}

// The info frame's count is only a claim: a damaged one neither allocates what it claims (a count
// of 0xf2...... once asked for terabytes and aborted the game) nor moves the length further than
// the header's trim from the encoded one or from a full decode, whose samples the clip gives.
TEST(AudioClip, ADamagedHeaderCountNeitherAbortsALoadNorChangesTheLength) {
    const std::string dir = audiofixtures::tempDir("clip-header");
    const auto fixture = audiofixtures::makeMp3(dir, 44100, 2, 2.0);
    const std::size_t count = frameCountAt(fixture.mp3);
    ASSERT_GT(count, 0u) << "the fixture has an info frame";
    // Without the header's trim a decode also gives the encoder's delay and padding and the info
    // frame itself: less than three MPEG frames.
    constexpr std::int64_t TRIM = 3 * 1152;
    struct Case {
        const char* name;
        std::size_t offset;
        std::uint8_t value;
    };
    const std::vector<Case> cases = {
        {"count far too high", count, 0xf2}, {"count all ones", count, 0xff}, {"count a little high", count + 2, 0x7f},
        {"count too low", count + 3, 0x01},  {"no info tag", count - 8, 'X'}, {"info flags cleared", count - 1, 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> bytes = fixture.mp3;
        bytes[c.offset] = c.value;
        const std::string path = dir + "/damaged.mp3";
        writeBytes(path, bytes);
        const std::vector<std::int16_t> decoded = decodeToEnd(bytes);
        std::shared_ptr<AudioClip> fromFile, fromMemory;
        ASSERT_NO_THROW(fromFile = AudioClip::loadMp3File(path));
        ASSERT_NO_THROW(fromMemory = AudioClip::loadMp3Memory(bytes.data(), bytes.size(), c.name));
        for (const auto& clip : {fromFile, fromMemory}) {
            ASSERT_NE(clip, nullptr);
            EXPECT_NEAR(static_cast<double>(clip->samples()), static_cast<double>(fixture.frames()), TRIM);
            EXPECT_NEAR(static_cast<double>(clip->samples()), static_cast<double>(decoded.size() / 2), TRIM);
            const std::vector<std::int16_t>& pcm = clip->pcm();
            ASSERT_EQ(pcm.size(), static_cast<std::size_t>(clip->samples() * 2));
            const std::size_t common = std::min(pcm.size(), decoded.size());
            EXPECT_TRUE(std::equal(pcm.begin(), pcm.begin() + static_cast<std::ptrdiff_t>(common), decoded.begin()));
        }
    }
}

// Whatever one byte of the first frames becomes, a load gives a clip or nothing, never an abort,
// and a clip's samples are bounded by the frames that are there.
TEST(AudioClip, NoOneByteChangeAbortsALoadOrADecode) {
    const auto fixture = audiofixtures::makeMp3(audiofixtures::tempDir("clip-bytes"), 44100, 2, 1.0);
    for (std::size_t offset = 0; offset < 1500; offset += 7)
        for (const std::uint8_t value : {0x00, 0xff, 0xf2}) {
            std::vector<std::uint8_t> bytes = fixture.mp3;
            bytes[offset] = value;
            LogCapture quiet;
            std::shared_ptr<AudioClip> clip;
            ASSERT_NO_THROW(clip = AudioClip::loadMp3Memory(bytes.data(), bytes.size(), "damaged")) << offset;
            if (!clip) continue;
            EXPECT_LE(clip->samples(), 2 * fixture.frames()) << "byte " << offset << " = " << int{value};
            EXPECT_EQ(clip->pcm().size(), static_cast<std::size_t>(clip->samples() * clip->channels())) << offset;
        }
}

TEST(AudioClip, AClipLongerThanTheSettingAllowsIsRefusedWithOneLogLine) {
    const std::string dir = audiofixtures::tempDir("clip-cap");
    const auto fixture = audiofixtures::makeMp3(dir, 44100, 1, 3.0);
    struct Row {
        const char* limit; // seconds; empty: the setting's own value
        bool loads;
    };
    const std::vector<Row> rows = {{"2.5", false}, {"3.5", true}, {"0.1", false}, {"", true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.limit);
        Settings::instance().clearOverrides();
        if (*r.limit) Settings::instance().set("audioMaxClipSeconds", r.limit);
        LogCapture log;
        EXPECT_EQ(AudioClip::loadMp3File(fixture.path) != nullptr, r.loads);
        EXPECT_EQ(AudioClip::loadMp3Memory(fixture.mp3.data(), fixture.mp3.size()) != nullptr, r.loads);
        EXPECT_EQ(log.count("longer than the"), r.loads ? 0 : 2);
        EXPECT_EQ(log.lines().size(), r.loads ? 0u : 2u);
    }
    Settings::instance().clearOverrides();
}
