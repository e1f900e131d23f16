// Checks on the content the build generates (resources/ and content/ in the build folder).
#include <algorithm>
#include <cmath>
#include <numeric>

#include <gtest/gtest.h>
#include <zip.h>

#include "compose/ContentBuilder.hpp"
#include "compose/SongCatalogue.hpp"
#include "compose/SongStyle.hpp"
#include "content/BundlePacker.hpp"
#include "content/Encryption.hpp"
#include "tools/ToolTestSupport.hpp"

namespace {

namespace fs = std::filesystem;
using tools::SongCatalogue;
using tooltest::Chart;

// Each test reads what the build has already written and compares it with the catalogue rows, so a
// changed composer shows here only after the resources are built again.
class GeneratedContent : public ::testing::Test {
protected:
    // GTEST_SKIP in SetUp keeps the test body from running. One chart stands for the whole folder:
    // if it exists but another song's file is missing, the tests fail instead of skipping.
    void SetUp() override {
        if (!fs::exists(tooltest::resourcesDir() / "Music" / "TutorialInst.chart.json"))
            GTEST_SKIP() << "no generated resources in " << tooltest::resourcesDir()
                         << "; build the tamberlit_resources target first";
    }
    static fs::path chartPath(const tools::SongRow& r) { return tooltest::resourcesDir() / r.folder / r.chartFile(); }
    static fs::path audioPath(const tools::SongRow& r) { return tooltest::resourcesDir() / r.folder / r.audioFile(); }
};

TEST_F(GeneratedContent, EveryChartIsPlayableAndFitsItsSong) {
    for (const auto& r : SongCatalogue::rows()) {
        SCOPED_TRACE(r.stem);
        const auto chart = tooltest::readChart(chartPath(r));
        // ASSERT_TRUE leaves the whole test, not just this round of the loop, so songs after an
        // unreadable one are not checked in that run.
        ASSERT_TRUE(chart);
        EXPECT_EQ(chart->sampleRate, 44100);
        EXPECT_EQ(chart->trackId, r.stem + "InstTrack");
        EXPECT_EQ(chart->audio, r.stem + "Inst.mp3");
        ASSERT_FALSE(chart->events.empty());

        const auto audio = tooltest::decodeMp3File(audioPath(r));
        ASSERT_TRUE(audio);
        const double seconds = static_cast<double>(audio->frames()) / audio->sampleRate;
        if (r.level == SongCatalogue::TUTORIAL_LEVEL) {
            EXPECT_LE(chart->events.size(), 53u);
            EXPECT_GE(seconds, 35.0);
            EXPECT_LE(seconds, 45.0);
        } else {
            EXPECT_GE(seconds, 60.0);
            EXPECT_LE(seconds, 100.0);
        }

        // The level may ask for a wider gap, but never one below 0.12 s, which is 5292 samples at
        // 44100 Hz.
        const double minGap = std::max(0.12, tools::SongStyle::minGapForLevel(r.level));
        int players = 0;
        for (std::size_t i = 0; i < chart->events.size(); ++i) {
            const auto& e = chart->events[i];
            EXPECT_TRUE(e.payload >= -1 && e.payload <= 3) << "payload " << e.payload << " at " << e.start;
            EXPECT_GE(e.end, e.start);
            // Events are placed in samples per channel, the unit of frames(), so the two compare
            // directly without converting to seconds.
            EXPECT_LE(e.end, audio->frames());
            if (e.payload >= 1) ++players;
            // hold() is already true for an event more than 10 samples long, while half a second
            // is 22050. A length from 11 to 22049 samples therefore fails: an event is either a
            // tap or a hold of real length.
            if (e.hold()) {
                EXPECT_GE(e.payload, 1) << "only player notes are held";
                EXPECT_GE(static_cast<double>(e.end - e.start) / chart->sampleRate, 0.5) << "hold at " << e.start;
            }
            if (i > 0) {
                const double gap = static_cast<double>(e.start - chart->events[i - 1].start) / chart->sampleRate;
                // The 1e-9 absorbs rounding in the division. This also proves the order of the
                // events, since one that starts before its predecessor gives a negative gap.
                EXPECT_GE(gap, minGap - 1e-9) << "events at " << chart->events[i - 1].start << " and " << e.start;
            }
        }
        EXPECT_GT(players, 0);
    }
}

// The game's hit test lets a ridden hold win over every note above it, and keeps finding the hold
// until its tile has passed the crosshair line; an opponent note starting in that span is never
// taken, never counts as pressed, and the level can no longer complete. Nothing else starts inside
// a hold either: the lead is sustained there.
TEST_F(GeneratedContent, NoNoteStartsUnderAHoldAndOpponentNotesKeepClearAfterIt) {
    // At 44100 Hz this makes 15435 samples. After a hold that ends at 100000, an opponent note at
    // 115435 still fails and one at 115436 passes.
    constexpr double CLEARANCE_SECONDS = 0.35;
    int holdsSeen = 0;
    for (const auto& r : SongCatalogue::rows()) {
        SCOPED_TRACE(r.stem);
        const auto chart = tooltest::readChart(chartPath(r));
        ASSERT_TRUE(chart);
        const auto clearance = static_cast<std::int64_t>(std::ceil(CLEARANCE_SECONDS * chart->sampleRate));
        for (const auto& hold : chart->events) {
            if (hold.payload < 1 || !hold.hold()) continue;
            ++holdsSeen;
            for (const auto& e : chart->events) {
                // Both comparisons are strict, so the hold does not report itself and a note may
                // start exactly at its end. The branch below includes both limits, but for
                // opponent notes alone, which also catches one that starts together with the hold.
                if (e.start > hold.start && e.start < hold.end)
                    ADD_FAILURE() << "payload " << e.payload << " at " << e.start << " inside the hold " << hold.start
                                  << ".." << hold.end;
                else if ((e.payload == 0 || e.payload == -1) && e.start >= hold.start &&
                         e.start <= hold.end + clearance)
                    ADD_FAILURE() << "opponent note at " << e.start << ", "
                                  << double(e.start - hold.end) / chart->sampleRate << " s after the hold "
                                  << hold.start << ".." << hold.end;
            }
        }
    }
    // Without this the test would pass on charts with no holds at all, because the inner loop
    // would never run.
    EXPECT_GT(holdsSeen, 50);
}

// Harder songs ask for more: the last third of the catalogue has clearly more notes per second and a
// larger share of holds than songs 2 to 7.
TEST_F(GeneratedContent, DensityAndHoldsRiseWithTheLevel) {
    std::vector<double> rate, holdShare;
    for (const auto& r : SongCatalogue::rows()) {
        const auto chart = tooltest::readChart(chartPath(r));
        ASSERT_TRUE(chart);
        // Measured from first start to last start, so a silent intro or a long ending does not
        // lower the rate. It relies on the events being in time order.
        const double span = static_cast<double>(chart->events.back().start - chart->events.front().start) / 44100.0;
        int players = 0, holds = 0;
        for (const auto& e : chart->events) {
            // The comparison adds 0 or 1. Holds are counted over all events, which gives a share
            // of the player notes because the first test allows only those to be held.
            players += e.payload >= 1;
            holds += e.hold();
        }
        rate.push_back(chart->events.size() / span);
        holdShare.push_back(players ? double(holds) / players : 0);
    }
    // Averages the half-open range [from, to) of zero-based rows: 12, 18 takes rows 12 to 17, the
    // songs 13 to 18, and 1, 7 takes songs 2 to 7. The rows must run from easy to hard and number
    // at least 18.
    auto mean = [](const std::vector<double>& v, int from, int to) {
        return std::accumulate(v.begin() + from, v.begin() + to, 0.0) / (to - from);
    };
    EXPECT_GT(mean(rate, 12, 18), 1.6 * mean(rate, 1, 7));
    EXPECT_GT(mean(holdShare, 12, 18), mean(holdShare, 1, 7));
    EXPECT_LT(rate[0], rate[17] / 2); // the tutorial is slow
}

struct MonoAudio {
    std::vector<float> samples;
    // Sums the squares without dividing by the length, so only windows of equal length compare
    // fairly. Parts of the window before the first or after the last sample count as silence.
    double energy(std::int64_t from, std::int64_t length) const {
        double sum = 0;
        for (std::int64_t i = std::max<std::int64_t>(0, from); i < from + length && i < std::int64_t(samples.size());
             ++i)
            sum += double(samples[std::size_t(i)]) * samples[std::size_t(i)];
        return sum;
    }
};

// Averages the channels of each frame and scales 16-bit values to -1..1, so one position in the
// chart is one index in the samples.
MonoAudio toMono(const tooltest::DecodedAudio& a) {
    MonoAudio m;
    m.samples.resize(std::size_t(a.frames()));
    for (std::int64_t i = 0; i < a.frames(); ++i) {
        double s = 0;
        for (int c = 0; c < a.channels; ++c) s += a.pcm[std::size_t(i * a.channels + c)];
        m.samples[std::size_t(i)] = float(s / a.channels / 32768.0);
    }
    return m;
}

// Energy rise at a position: the 30 ms after it over the 30 ms before it.
double rise(const MonoAudio& m, std::int64_t at) {
    constexpr std::int64_t W = 1323; // 30 ms
    // The small constant prevents division by zero: silence on both sides gives 1, meaning no
    // rise.
    return (m.energy(at, W) + 1e-9) / (m.energy(at - W, W) + 1e-9);
}

// Takes its own copy, so sorting leaves the caller's order alone. For an even count it returns the
// upper middle value: 1, 2, 3, 4 gives 3.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The audio rises sharply where the chart puts player notes and not halfway between notes; shift
// the chart by 40 ms and most of that rise is gone, so the chart is exact, not merely close.
// (A decoder lag of ~1100 samples, as without the LAME info frame, fails this on every song.)
TEST_F(GeneratedContent, PlayerNotesSitOnAudibleOnsets) {
    std::vector<double> ratios;
    for (const auto& r : SongCatalogue::rows()) {
        SCOPED_TRACE(r.stem);
        const auto chart = tooltest::readChart(chartPath(r));
        const auto audio = tooltest::decodeMp3File(audioPath(r));
        ASSERT_TRUE(chart && audio);
        const MonoAudio mono = toMono(*audio);
        std::vector<double> atNotes, between, shifted;
        const auto& ev = chart->events;
        // Stops before the last event, because the midpoint needs a following one. That neighbour
        // may be of any payload.
        for (std::size_t i = 0; i + 1 < ev.size(); ++i) {
            if (ev[i].payload < 1) continue;
            atNotes.push_back(rise(mono, ev[i].start));
            // 40 ms is longer than the 30 ms window, so the "before" part covers 10 to 40 ms after
            // the onset and the attack lies outside both windows.
            shifted.push_back(rise(mono, ev[i].start + 1764)); // 40 ms late
            between.push_back(rise(mono, (ev[i].start + ev[i + 1].start) / 2));
        }
        // Medians keep a few notes masked by loud backing, or a few that follow silence with a
        // huge ratio, from deciding the result.
        const double onNote = median(atNotes), midway = median(between), late = median(shifted);
        EXPECT_GT(onNote, 2.5 * midway) << "median energy rise at notes " << onNote << ", midway " << midway;
        EXPECT_GT(onNote, 2.0 * late) << "median energy rise at notes " << onNote << ", 40 ms late " << late;
        ratios.push_back(onNote / midway);
    }
    // Each song has to pass the looser 2.5 above; the typical song must do far better.
    EXPECT_GT(median(ratios), 8.0);
}

TEST_F(GeneratedContent, BundleDeciphersToEverySongAndTheTrailerIsAFadedExcerpt) {
    const fs::path bundle = tooltest::contentDir() / tools::ContentBuilder::BUNDLE_PATH;
    const fs::path trailer = tooltest::contentDir() / tools::ContentBuilder::TRAILER_PATH;
    ASSERT_TRUE(fs::exists(bundle));
    ASSERT_TRUE(fs::exists(trailer));

    const auto plain = Encryption::Decrypt(bundle.string());
    ASSERT_TRUE(plain) << plain.error;
    const auto entries = tools::BundlePacker::unpack(plain.bytes);
    ASSERT_TRUE(entries);
    // Two entries per song, chart and audio. With the lookup by name below, this also rules out
    // extra entries, as long as the file names are distinct.
    EXPECT_EQ(entries->size(), 2 * SongCatalogue::rows().size());
    for (const auto& r : SongCatalogue::rows()) {
        for (const auto& [name, path] :
             {std::pair{r.chartFile(), chartPath(r)}, std::pair{r.audioFile(), audioPath(r)}}) {
            const auto it =
                std::find_if(entries->begin(), entries->end(), [&](const auto& e) { return e.name == name; });
            ASSERT_NE(it, entries->end()) << name;
            EXPECT_EQ(it->bytes, *tooltest::readBytes(path)) << name;
        }
    }

    // MP3s are stored, not deflated.
    zip_error_t zerr;
    zip_error_init(&zerr);
    // The 0 tells libzip not to free the buffer, so plain.bytes must stay alive until zip_close.
    // The archive takes over the source once it opens.
    zip_source_t* src = zip_source_buffer_create(plain.bytes.data(), plain.bytes.size(), 0, &zerr);
    zip_t* za = zip_open_from_source(src, ZIP_RDONLY, &zerr);
    ASSERT_NE(za, nullptr);
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        ASSERT_EQ(zip_stat_index(za, zip_uint64_t(i), 0, &st), 0);
        const std::string name = st.name;
        // The length test comes first because size() - 4 would wrap around for a shorter name and
        // make substr throw.
        if (name.size() > 4 && name.substr(name.size() - 4) == ".mp3") {
            EXPECT_EQ(st.comp_method, ZIP_CM_STORE) << name;
        }
    }
    zip_close(za);

    const auto clip = tooltest::decodeMp3File(trailer);
    ASSERT_TRUE(clip);
    EXPECT_NEAR(double(clip->frames()) / clip->sampleRate, 15.0, 0.01);
    const MonoAudio m = toMono(*clip);
    // The first and last 10 ms together hold 882 samples, as many as the 20 ms taken from the
    // middle, so the two sums compare directly.
    const double edge = m.energy(0, 441) + m.energy(clip->frames() - 441, 441);
    const double middle = m.energy(clip->frames() / 2, 882);
    EXPECT_LT(edge, middle / 1000); // faded in and out
}

} // namespace
