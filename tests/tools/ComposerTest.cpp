/*
 * Follows songs from catalogue row to finished output: a row is composed into notes, the notes are
 * charted as timed events and written as JSON, and the same composition is rendered to PCM. The
 * charting test works out the expected onsets, kinds and ends from the notes and compares them
 * with the builder's events. The others compare two independent runs, read the JSON back, or check
 * values and messages. Each test composes afresh, so none depends on the order they run in.
 */
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "compose/ChartBuilder.hpp"
#include "compose/Composer.hpp"
#include "compose/SynthRenderer.hpp"
#include "tools/ToolTestSupport.hpp"

namespace {

using tools::ChartBuilder;
using tools::Composer;
using tools::Composition;
using tools::SongCatalogue;
using tools::SongStyle;
using tools::Voice;

// Levels count from 1 and are taken by position, so level 3 is rows()[2]. Level 0 would wrap to a
// huge index, so callers must pass 1 or more.
const tools::SongRow& row(int level) { return SongCatalogue::rows()[static_cast<std::size_t>(level - 1)]; }

TEST(Composer, SameSongComposesToTheSameChartEveryTimeAndSongsDiffer) {
    std::set<std::string> charts;
    for (const auto& r : SongCatalogue::rows()) {
        const auto a =
            ChartBuilder::toJson(ChartBuilder::build(Composer::compose(r)), 44100, r.audioFile(), r.eventId());
        const auto b =
            ChartBuilder::toJson(ChartBuilder::build(Composer::compose(r)), 44100, r.audioFile(), r.eventId());
        EXPECT_EQ(a, b) << r.stem;
        // Two songs with the same chart text would collapse into one entry here, and the size
        // check after the loop would come up short.
        charts.insert(a);
    }
    EXPECT_EQ(charts.size(), SongCatalogue::rows().size());
}

TEST(Composer, StylesRiseInTempoAndVaryInInstruments) {
    double previousBpm = 0;
    std::set<int> leads, answers;
    for (const auto& r : SongCatalogue::rows()) {
        const auto s = SongStyle::forRow(r);
        EXPECT_GE(s.bpm, 90.0);
        EXPECT_LE(s.bpm, 170.0);
        // The comparison is strict and follows catalogue order, so a row that is added or moved
        // must keep the tempos rising, with no two equal.
        EXPECT_GT(s.bpm, previousBpm) << r.stem;
        previousBpm = s.bpm;
        EXPECT_NE(s.leadProgram, s.answerProgram) << r.stem;
        leads.insert(s.leadProgram);
        answers.insert(s.answerProgram);
        EXPECT_GE(SongStyle::minGapForLevel(r.level), 0.12);
    }
    EXPECT_GE(leads.size(), 12u);
    EXPECT_GE(answers.size(), 12u);
}

// The chart is the composition seen through the lead and the answer: each of their onsets is an
// event at the very sample the renderer starts it, holds are the lead's sustained notes.
TEST(ChartBuilder, EventsAreTheVoicesOnsetsWithTheirKinds) {
    for (int level : {1, 7, 18}) {
        const Composition c = Composer::compose(row(level));
        // Keyed by sample, so notes of one voice that start together count as one onset. The
        // pointers lead into c.notes, so c must stay alive and unchanged while the maps are in
        // use.
        std::map<std::int64_t, const tools::Note*> lead, answer;
        for (const auto& n : c.notes) {
            if (n.voice == Voice::Lead) lead[c.tickToSample(n.startTick)] = &n;
            if (n.voice == Voice::Answer) answer[c.tickToSample(n.startTick)] = &n;
        }
        const auto events = ChartBuilder::build(c);
        // Every onset is charted except answer onsets from a hold's start to its clearance after it.
        std::vector<std::pair<std::int64_t, std::int64_t>> blocked;
        for (const auto& [at, n] : lead)
            if (n->sustained)
                blocked.emplace_back(at,
                                     c.tickToSample(n->startTick + n->lengthTicks) +
                                         std::llround(ChartBuilder::HOLD_CLEARANCE_SECONDS * Composition::SAMPLE_RATE));
        auto isBlocked = [&](std::int64_t at) {
            return std::any_of(blocked.begin(), blocked.end(),
                               [&](const auto& b) { return at >= b.first && at <= b.second; });
        };
        std::set<std::int64_t> onsets;
        for (const auto& [at, n] : lead) onsets.insert(at);
        int dropped = 0;
        for (const auto& [at, n] : answer) {
            // An answer that starts with a lead note belongs to that note's event. This comes
            // before isBlocked because a hold's window includes its own first sample, and such an
            // answer would otherwise count as dropped.
            if (lead.count(at)) continue;
            if (isBlocked(at))
                ++dropped;
            else
                onsets.insert(at);
        }
        ASSERT_EQ(events.size(), onsets.size()) << level;
        // Makes sure that the blocked branch above is really taken for at least one song.
        if (level == 18) {
            EXPECT_GT(dropped, 0) << "the hardest song has answers under its holds";
        }
        for (const auto& e : events) {
            EXPECT_TRUE(onsets.count(e.start)) << e.start;
            EXPECT_EQ(e.start % Composition::SAMPLE_QUANTUM, 0);
            const bool hasLead = lead.count(e.start) > 0;
            const bool hasAnswer = answer.count(e.start) > 0;
            if (hasLead && hasAnswer) {
                // The payload tells which voices start here: 2 or 3 for both together, 1 for the
                // lead alone, 0 or -1 for the answer alone.
                EXPECT_TRUE(e.payload == 2 || e.payload == 3) << e.start;
            } else if (hasLead) {
                EXPECT_EQ(e.payload, 1) << e.start;
            } else {
                ASSERT_TRUE(hasAnswer);
                EXPECT_TRUE(e.payload == 0 || e.payload == -1) << e.start;
            }
            // hasLead is tested first because operator[] would insert a null pointer for a sample
            // without a lead note.
            if (hasLead && lead[e.start]->sustained) {
                const auto* n = lead[e.start];
                EXPECT_EQ(e.end, c.tickToSample(n->startTick + n->lengthTicks));
                EXPECT_GE(e.end - e.start, Composer::MIN_HOLD_SECONDS * Composition::SAMPLE_RATE);
            } else {
                EXPECT_EQ(e.end, e.start);
            }
        }
    }
}

TEST(ChartBuilder, JsonFollowsTheChartFileFormat) {
    const auto& r = row(3);
    const auto events = ChartBuilder::build(Composer::compose(r));
    const auto chart = tooltest::parseChart(ChartBuilder::toJson(events, 44100, r.audioFile(), r.eventId()));
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->sampleRate, 44100);
    // Written out rather than taken from r, so a change to the third catalogue row fails here too.
    EXPECT_EQ(chart->audio, "GrustovaInst.mp3");
    EXPECT_EQ(chart->trackId, "GrustovaInstTrack");
    ASSERT_EQ(chart->events.size(), events.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(chart->events[i].start, events[i].start);
        EXPECT_EQ(chart->events[i].end, events[i].end);
        EXPECT_EQ(chart->events[i].payload, events[i].payload);
    }
}

TEST(SynthRenderer, RenderingTheSameShortSongTwiceGivesIdenticalPcm) {
    Composition c = Composer::compose(row(1));
    c.truncate(6.0);
    std::vector<std::int16_t> first, second;
    std::string error;
    ASSERT_TRUE(tools::SynthRenderer().render(c, first, &error)) << error;
    ASSERT_TRUE(tools::SynthRenderer().render(c, second, &error)) << error;
    // The PCM is interleaved stereo, two values for each sample of the length left after truncate.
    EXPECT_EQ(first.size(), static_cast<std::size_t>(c.lengthSamples()) * 2);
    EXPECT_EQ(first, second);
    // Only the positive peak is measured. 16000 is a little under half of the 16-bit maximum,
    // 32767.
    const auto loudest = *std::max_element(first.begin(), first.end());
    EXPECT_GT(loudest, 16000); // normalised, not silence
}

TEST(SynthRenderer, ReportsAMissingSoundfont) {
    Composition c = Composer::compose(row(1));
    c.truncate(1.0);
    std::vector<std::int16_t> pcm;
    std::string error;
    EXPECT_FALSE(tools::SynthRenderer("/nonexistent/none.sf2").render(c, pcm, &error));
    EXPECT_NE(error.find("none.sf2"), std::string::npos);
}

} // namespace
