// Reading a clip a piece at a time from any sample frame, as a streaming voice does: every source
// of samples must give, from a seek on, exactly what the whole clip holds there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "AudioFixtures.hpp"
#include "engine/audio/AudioClip.hpp"
#include "engine/audio/ClipStream.hpp"

using namespace engine;

namespace {

enum class Source { Mp3File, Mp3Bytes, Pcm };

struct Case {
    const char* name;
    Source source;
    int channels;
    std::int64_t seekTo;     // sample frames; past the end is clamped
    std::size_t pieceFrames; // frames asked for by each read
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const audiofixtures::Mp3Fixture& fixture(int channels) {
    static const auto mono = audiofixtures::makeMp3(audiofixtures::tempDir("stream-1"), 44100, 1, 1.5);
    static const auto stereo = audiofixtures::makeMp3(audiofixtures::tempDir("stream-2"), 44100, 2, 1.5);
    return channels == 1 ? mono : stereo;
}

std::shared_ptr<AudioClip> clipOf(Source source, int channels) {
    const auto& f = fixture(channels);
    switch (source) {
    case Source::Mp3File:
        return AudioClip::loadMp3File(f.path);
    case Source::Mp3Bytes:
        return AudioClip::loadMp3Memory(f.mp3);
    case Source::Pcm:
        break;
    }
    // The decoded samples held as PCM: the reference itself, read through the other path.
    return AudioClip::fromPcm(AudioClip::loadMp3File(f.path)->pcm(), f.sampleRate, channels);
}

class ClipStreamRead : public ::testing::TestWithParam<Case> {};

} // namespace

TEST_P(ClipStreamRead, FromASeekItGivesExactlyTheWholeClipsSamplesToItsEnd) {
    const Case c = GetParam();
    const std::shared_ptr<AudioClip> clip = clipOf(c.source, c.channels);
    ASSERT_NE(clip, nullptr);
    // The reference: the whole clip decoded at once, as a clip's pcm() gives it.
    const std::vector<std::int16_t> whole = AudioClip::loadMp3File(fixture(c.channels).path)->pcm();
    ASSERT_EQ(static_cast<std::int64_t>(whole.size()), clip->samples() * c.channels);

    ClipStream stream(clip);
    std::vector<std::int16_t> first(999 * static_cast<std::size_t>(c.channels));
    stream.read(first); // somewhere else first, so the seek has to move the decoder
    stream.seek(c.seekTo);
    const std::int64_t from = std::min(c.seekTo, clip->samples());
    EXPECT_EQ(stream.position(), from);

    std::vector<std::int16_t> got, piece(c.pieceFrames * static_cast<std::size_t>(c.channels));
    for (;;) {
        const std::size_t frames = stream.read(piece);
        got.insert(got.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(frames * c.channels));
        if (frames < c.pieceFrames) break;
    }
    EXPECT_EQ(stream.remaining(), 0);
    ASSERT_EQ(static_cast<std::int64_t>(got.size()), (clip->samples() - from) * c.channels);
    // After a seek mpg123's synthesis may round a sample the other way (one step of 16 bits), so
    // the samples are held to that; a stream one frame off would differ almost everywhere.
    const auto expected = whole.begin() + static_cast<std::ptrdiff_t>(from * c.channels);
    std::size_t differing = 0, worst = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
        const auto d = static_cast<std::size_t>(std::abs(got[i] - expected[static_cast<std::ptrdiff_t>(i)]));
        differing += d > 0 ? 1 : 0;
        worst = std::max(worst, d);
    }
    EXPECT_LE(worst, 1u);
    EXPECT_LE(differing, got.size() / 1000) << differing << " of " << got.size() << " samples differ";
}

// Seeks on, just before and just after MPEG frame edges (1152 frames), into the encoder's delay,
// deep in the clip, at its last frame and past its end; pieces smaller and larger than a frame.
INSTANTIATE_TEST_SUITE_P(Sources, ClipStreamRead,
                         ::testing::Values(Case{"file_start", Source::Mp3File, 2, 0, 8192},
                                           Case{"file_frame_edge", Source::Mp3File, 2, 1152, 1000},
                                           Case{"file_before_edge", Source::Mp3File, 2, 2303, 8192},
                                           Case{"file_after_edge", Source::Mp3File, 1, 2305, 777},
                                           Case{"file_deep", Source::Mp3File, 2, 40001, 8192},
                                           Case{"file_last_frame", Source::Mp3File, 2, 66149, 8192},
                                           Case{"file_past_end", Source::Mp3File, 2, 1 << 20, 8192},
                                           Case{"bytes_encoder_delay", Source::Mp3Bytes, 2, 500, 8192},
                                           Case{"bytes_deep_mono", Source::Mp3Bytes, 1, 33333, 4096},
                                           Case{"pcm_start", Source::Pcm, 2, 0, 8192},
                                           Case{"pcm_deep", Source::Pcm, 1, 12345, 500}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(ClipStream, AnUnloadedClipGivesSilenceOfItsWholeLength) {
    const std::shared_ptr<AudioClip> clip = AudioClip::loadMp3File(fixture(2).path);
    ASSERT_NE(clip, nullptr);
    clip->unloadAudioData();
    ClipStream stream(clip);
    stream.seek(100);
    std::vector<std::int16_t> piece(4096 * 2, 7);
    std::int64_t frames = 0;
    bool silent = true;
    for (std::size_t n; (n = stream.read(piece)) > 0;) {
        frames += static_cast<std::int64_t>(n);
        silent = silent && std::all_of(piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(n * 2),
                                       [](std::int16_t v) { return v == 0; });
    }
    EXPECT_EQ(frames, clip->samples() - 100);
    EXPECT_TRUE(silent);
}
