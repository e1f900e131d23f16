// The game's sounds as the build writes them into resources/Sounds, decoded the way the game
// decodes them, and the menu loop's join checked on the rendered samples.
#include <algorithm>
#include <cmath>
#include <future>
#include <numeric>
#include <set>

#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/audio/AudioClip.hpp"
#include "sounds/GameSounds.hpp"
#include "sounds/SoundRenderer.hpp"
#include "tools/ToolTestSupport.hpp"

namespace {

namespace fs = std::filesystem;

fs::path soundsDir() { return tooltest::resourcesDir() / tools::GameSounds::FOLDER; }

std::vector<double> toMono(const tooltest::DecodedAudio& a) {
    std::vector<double> m(static_cast<std::size_t>(a.frames()));
    for (std::size_t i = 0; i < m.size(); ++i) {
        double s = 0;
        for (int c = 0; c < a.channels; ++c) s += a.pcm[i * static_cast<std::size_t>(a.channels) + c];
        m[i] = s / a.channels / 32768.0;
    }
    return m;
}

double rms(const std::vector<double>& x, std::size_t from, std::size_t n) {
    double sum = 0;
    for (std::size_t i = from; i < from + n && i < x.size(); ++i) sum += x[i] * x[i];
    return std::sqrt(sum / static_cast<double>(std::max<std::size_t>(1, n)));
}

// Seconds until the 10 ms loudness last exceeds -40 dB under its loudest window.
double audibleSeconds(const std::vector<double>& x) {
    constexpr std::size_t W = 441;
    std::vector<double> env;
    for (std::size_t i = 0; i + W <= x.size(); i += W) env.push_back(rms(x, i, W));
    const double threshold = *std::max_element(env.begin(), env.end()) * 0.01;
    std::size_t last = 0;
    for (std::size_t i = 0; i < env.size(); ++i)
        if (env[i] > threshold) last = i;
    return static_cast<double>((last + 1) * W) / 44100.0;
}

// RMS frequency (Hz) from the energy of the first difference: rises with pitch and brightness.
double rmsFrequency(const std::vector<double>& x) {
    double e = 0, d = 0;
    for (std::size_t i = 1; i < x.size(); ++i) {
        e += x[i] * x[i];
        d += (x[i] - x[i - 1]) * (x[i] - x[i - 1]);
    }
    return std::sqrt(d / e) * 44100.0 / (2 * M_PI);
}

// Fundamental (Hz) of the 2048 samples from 30 ms in: the shortest lag whose autocorrelation is
// within 5 % of the best one, so a multiple of the period is not mistaken for it.
double pitchOf(const std::vector<double>& x) {
    constexpr std::size_t FROM = 1323, WIN = 2048;
    std::vector<double> r(400, 0.0);
    for (std::size_t lag = 20; lag < r.size(); ++lag) {
        double num = 0, a = 0, b = 0;
        for (std::size_t i = FROM; i + lag < FROM + WIN; ++i) {
            num += x[i] * x[i + lag];
            a += x[i] * x[i];
            b += x[i + lag] * x[i + lag];
        }
        r[lag] = num / std::sqrt(a * b + 1e-30);
    }
    const double best = *std::max_element(r.begin(), r.end());
    for (std::size_t lag = 20; lag < r.size(); ++lag)
        if (r[lag] >= 0.95 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1 < r.size() ? lag + 1 : lag])
            return 44100.0 / static_cast<double>(lag);
    return 0;
}

struct Expected {
    const char* name;
    double minSeconds, maxSeconds;
};

// What the game asks of each file: UI sounds short, the menu loop long enough not to tire.
const Expected EXPECTED[] = {
    {"click", 0.05, 0.5}, {"confirm", 0.2, 1.5}, {"coin", 0.2, 1.5},  {"count1", 0.2, 1.5},
    {"count2", 0.2, 1.5}, {"count3", 0.2, 1.5},  {"go", 0.2, 1.5},    {"success", 0.5, 1.5},
    {"star1", 0.2, 1.5},  {"star2", 0.2, 1.5},   {"star3", 0.2, 1.5}, {"menu-loop", 15.0, 30.0},
};

class GameSounds : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(soundsDir() / "click.mp3"))
            GTEST_SKIP() << "no sounds in " << soundsDir() << "; build the tamberlit_sounds target first";
    }
    static std::vector<double> decoded(const char* name) {
        const auto audio = tooltest::decodeMp3File(soundsDir() / (std::string(name) + ".mp3"));
        return audio ? toMono(*audio) : std::vector<double>{};
    }
};

TEST_F(GameSounds, EverySoundIsThereDecodesToItsLengthAndIsAudible) {
    std::set<std::string> designed, expected, onDisk;
    for (const auto& d : tools::GameSounds::all()) designed.insert(d.name);
    for (const auto& e : EXPECTED) expected.insert(e.name);
    for (const auto& f : fs::directory_iterator(soundsDir())) onDisk.insert(f.path().stem().string());
    EXPECT_EQ(designed, expected);
    EXPECT_EQ(onDisk, expected) << "nothing stale or missing in " << soundsDir();

    for (const auto& e : EXPECTED) {
        SCOPED_TRACE(e.name);
        const fs::path path = soundsDir() / (std::string(e.name) + ".mp3");
        const auto audio = tooltest::decodeMp3File(path);
        ASSERT_TRUE(audio);
        const auto clip = engine::AudioClip::loadMp3File(path.string());
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(audio->sampleRate, 44100);
        EXPECT_EQ(clip->frequency(), 44100);
        EXPECT_EQ(clip->channels(), audio->channels);
        EXPECT_EQ(clip->samples(), audio->frames());
        EXPECT_EQ(clip->pcm(), audio->pcm);
        const double seconds = clip->length();
        EXPECT_GE(seconds, e.minSeconds);
        EXPECT_LE(seconds, e.maxSeconds);

        const auto mono = toMono(*audio);
        const double peak = std::accumulate(mono.begin(), mono.end(), 0.0,
                                            [](double m, double v) { return std::max(m, std::fabs(v)); });
        EXPECT_GT(peak, 0.3) << "normalised, not near silence";
        EXPECT_LE(peak, 1.0);
        EXPECT_GT(rms(mono, 0, mono.size()), 0.03);
        // Sound from the first 10 ms: a UI sound that starts late feels laggy.
        EXPECT_GT(rms(mono, 0, 441), 0.01);
    }
}

TEST_F(GameSounds, TwoRunsOfTheToolWriteTheSameBytesAsTheBuild) {
    const fs::path base = fs::temp_directory_path() / ("tamberlit-sounds-test-" + std::to_string(::getpid()));
    fs::remove_all(base);
    // The two runs go side by side: each writes only its own folder, and neither may depend on
    // anything the other leaves behind.
    auto a = std::async(std::launch::async, [&] { return tooltest::runTool("sounds " + (base / "a").string()); });
    const auto b = tooltest::runTool("sounds " + (base / "b").string());
    for (const auto& r : {a.get(), b}) {
        ASSERT_EQ(r.status, 0) << r.output;
    }
    for (const auto& e : EXPECTED) {
        const std::string file = std::string(e.name) + ".mp3";
        const auto a = tooltest::readBytes(base / "a" / tools::GameSounds::FOLDER / file);
        const auto b = tooltest::readBytes(base / "b" / tools::GameSounds::FOLDER / file);
        const auto built = tooltest::readBytes(soundsDir() / file);
        ASSERT_TRUE(a && b && built) << file;
        EXPECT_EQ(*a, *b) << file;
        EXPECT_EQ(*a, *built) << file;
    }
    fs::remove_all(base);
}

TEST_F(GameSounds, CountdownRisesIntoGoAndMoreStarsRingLongerAndBrighter) {
    const auto c1 = decoded("count1"), c2 = decoded("count2"), c3 = decoded("count3"), go = decoded("go");
    ASSERT_FALSE(c1.empty() || c2.empty() || c3.empty() || go.empty());
    const double p1 = pitchOf(c1), p2 = pitchOf(c2), p3 = pitchOf(c3);
    EXPECT_GT(p1, 200.0);
    EXPECT_GT(p2, p1 * 1.1) << p1 << " Hz then " << p2 << " Hz";
    EXPECT_GT(p3, p2 * 1.1) << p2 << " Hz then " << p3 << " Hz";
    EXPECT_GT(rmsFrequency(go), rmsFrequency(c3)) << "the start lands above the last count";
    EXPECT_GT(audibleSeconds(go), audibleSeconds(c3));

    double previousLength = 0, previousBrightness = 0;
    for (const char* name : {"star1", "star2", "star3"}) {
        SCOPED_TRACE(name);
        const auto s = decoded(name);
        ASSERT_FALSE(s.empty());
        const double length = audibleSeconds(s), brightness = rmsFrequency(s);
        EXPECT_GT(length, previousLength + 0.1);
        EXPECT_GT(brightness, previousBrightness);
        previousLength = length;
        previousBrightness = brightness;
    }
}

// Played over and over, the menu loop's last sample runs into its first as smoothly as any two
// neighbours inside it, and neither end is faded.
TEST_F(GameSounds, MenuLoopJoinsItsEndToItsStart) {
    const auto loop = decoded("menu-loop");
    ASSERT_FALSE(loop.empty());
    // Second differences measure how abruptly the wave turns; at a cut they jump.
    const std::size_t n = loop.size();
    auto d2 = [&](std::size_t i) { return std::fabs(loop[(i + 1) % n] - 2 * loop[i] + loop[(i + n - 1) % n]); };
    std::vector<double> inside;
    for (std::size_t i = 1; i + 1 < n; ++i) inside.push_back(d2(i));
    std::sort(inside.begin(), inside.end());
    const double typical = inside[inside.size() * 99 / 100];
    EXPECT_LT(std::max(d2(n - 1), d2(0)), typical) << "a click at the join";

    const double whole = rms(loop, 0, n);
    constexpr std::size_t QUARTER_SECOND = 11025;
    EXPECT_GT(rms(loop, 0, QUARTER_SECOND), 0.3 * whole) << "faded in";
    EXPECT_GT(rms(loop, n - QUARTER_SECOND, QUARTER_SECOND), 0.3 * whole) << "faded out";
}

// A loop's head carries what its end leaves ringing: a vibraphone note held across the end sounds
// on at the start (where nothing else plays), as in the second period of the same bar played
// twice in a row. Unfolded, the head would be silent. (Vibraphone and marimba without effects:
// the synth renders them nearly alike wherever they fall in time, unlike chorus and reverb.)
TEST(SoundRenderer, ALoopCarriesWhatRingsPastItsEndIntoItsHead) {
    tools::SoundDesign loop;
    loop.name = "fixture";
    loop.seconds = 3.2; // 141120 samples, whole synth blocks, so the second period's notes align
    loop.loop = true;
    constexpr int MARIMBA = 12, VIBRAPHONE = 11;
    loop.parts = {{false, MARIMBA, 100, 64, 0, 0}, {false, VIBRAPHONE, 100, 64, 0, 0}};
    loop.notes = {{0, 0.6, 0.3, 72, 100}, {0, 1.6, 0.3, 76, 100}, {1, 2.7, 0.9, 79, 110}};
    const tools::SoundRenderer renderer;
    std::vector<std::int16_t> pcm;
    std::string error;
    ASSERT_TRUE(renderer.render(loop, pcm, &error)) << error;
    const auto once = toMono({44100, tools::SoundRenderer::CHANNELS, pcm});
    ASSERT_EQ(once.size(), 141120u);

    tools::SoundDesign twice = loop;
    twice.loop = false;
    twice.fadeSeconds = 0;
    twice.seconds = 2 * loop.seconds;
    for (auto note : loop.notes) {
        note.at += loop.seconds;
        twice.notes.push_back(note);
    }
    ASSERT_TRUE(renderer.render(twice, pcm, &error)) << error;
    const auto running = toMono({44100, tools::SoundRenderer::CHANNELS, pcm});

    // Both are normalised, by their own peaks; the same bars give them the same scale.
    constexpr std::size_t HEAD = 22050; // before the first marimba note
    const double want = rms(running, once.size(), HEAD);
    ASSERT_GT(want, 0.01);
    double diff = 0;
    for (std::size_t i = 0; i < HEAD; ++i) diff += std::pow(once[i] - running[once.size() + i], 2);
    EXPECT_LT(std::sqrt(diff / HEAD), 0.1 * want);
}

} // namespace
