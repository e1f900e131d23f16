// Chart events turned into placement requests: section counting, spawn gating by free tiles,
// distances, holds and payloads, through a real chart and MP3 loaded from a resources folder.
#include <gtest/gtest.h>

#include "TimelineFixture.hpp"
#include "engine/Log.hpp"

using namespace timeline_test;

namespace {

// Checks which chart events the controller turns into placement requests, and with what numbers.
// Each test writes a song, loads it with its section, calls CheckSpawnNext and reads what the
// recording target was asked to place. Distances come from the gap between an event and the
// processed audio position, two units to the second, so most tests leave the clock at the section
// start and expect exact values. The target's free tiles decide how many events one call places.
// The last tests cover very large sample positions and charts that are refused.
constexpr int RATE = 44100;
constexpr std::int64_t HALF_SECOND = RATE / 2; // one distance unit at note speed 2

class NoteScheduling : public TimelineFixture {};

} // namespace

TEST_F(NoteScheduling, WholeSongCountsEveryEventAndSpawnsFromTheFirst) {
    // Eight events fit in the target's thirty free tiles, so a single call places them all. The
    // last one starts at 7 x 11025 = 77175 samples.
    writeSong("Whole", 2.0f, evenlySpaced(8, RATE / 4));
    loadSection(song("Whole"));
    EXPECT_EQ(mgc->getTotalNote(), 8);
    EXPECT_EQ(mgc->defaultEventIdx, 0);
    EXPECT_EQ(mgc->SampleRate(), RATE);
    mgc->CheckSpawnNext();
    ASSERT_EQ(target.placed.size(), 8u);
    EXPECT_EQ(target.placed.front().sample, 0.0f);
    EXPECT_EQ(target.placed.back().sample, static_cast<float>(7 * RATE / 4));
}

TEST_F(NoteScheduling, DistancesAndNeighbourMarkers) {
    // Events half a second apart: with the clock at 0, event k lies k units away.
    writeSong("Markers", 3.5f, evenlySpaced(6, HALF_SECOND));
    loadSection(song("Markers"));
    mgc->CheckSpawnNext();
    ASSERT_EQ(target.placed.size(), 6u);
    for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(target.placed[k].distance, static_cast<float>(k)) << k;

    const float M = MusicGameController::NO_NEIGHBOUR;
    struct Row {
        int note;
        float next, previous, beforePrevious;
    };
    // The three values are reported together or not at all. Note 3 gets 4, 2 and 1, the distances
    // of its neighbours from the clock and not from itself. Note 2 has neighbours on both sides
    // and still gets markers, because the first three notes of a section are left out; note 5 gets
    // them because nothing follows it.
    for (const Row& r :
         {Row{0, M, M, M}, Row{1, M, M, M}, Row{2, M, M, M}, Row{3, 4, 2, 1}, Row{4, 5, 3, 2}, Row{5, M, M, M}}) {
        const Placement& p = target.placed[r.note];
        EXPECT_FLOAT_EQ(p.next, r.next) << "note " << r.note;
        EXPECT_FLOAT_EQ(p.previous, r.previous) << "note " << r.note;
        EXPECT_FLOAT_EQ(p.beforePrevious, r.beforePrevious) << "note " << r.note;
    }
}

TEST_F(NoteScheduling, DistanceFollowsTheProcessedAudioPosition) {
    writeSong("Clock", 4.0f, evenlySpaced(4, RATE, RATE / 2)); // the last event ends at 3.5 s
    loadSection(song("Clock"));
    // With a single tile the call below places the first event and stops.
    target.freeTiles = 1;
    target.playing = true;
    mgc->StartPlaying();
    frames(60 + 30); // one second of delay, then half a second of music
    ASSERT_TRUE(source->isPlaying());
    const auto processed = mgc->playingChart->latestProcessedSample();
    EXPECT_EQ(processed, source->timeSamples()) << "the position of this frame reached the chart";
    EXPECT_EQ(mgc->DelayedSampleTime(), processed);
    mgc->CheckSpawnNext();
    ASSERT_EQ(target.placed.size(), 1u);
    // The event starts at 22050 samples and a unit is 22050 samples long. The distance is 0 when
    // the audio reaches it, positive before and negative after: at 21315 processed samples, one
    // frame early, it would be 0.033. The tolerance of 0.1 below equals three frames of 735
    // samples.
    const float expected = -(static_cast<float>(processed) - RATE / 2.0f) / (RATE / 2.0f);
    EXPECT_FLOAT_EQ(target.placed[0].distance, expected);
    EXPECT_NEAR(target.placed[0].distance, 0.0f, 0.1f) << "the first event is due now";
}

TEST_F(NoteScheduling, HoldOnlyWhenLongerThanTenSamples) {
    struct Row {
        std::int64_t length;
        bool hold;
    };
    // Ten and eleven samples stand on either side of the limit: ten is still a simple note.
    const std::vector<Row> rows = {{0, false}, {10, false}, {11, true}, {RATE, true}};
    std::vector<EventRow> events;
    // Starts are two seconds apart, so even the one-second hold ends before the next event. It
    // runs from 6 s to 7 s, inside the 8 s of audio.
    for (std::size_t i = 0; i < rows.size(); ++i)
        events.push_back(
            {static_cast<std::int64_t>(i) * 2 * RATE, static_cast<std::int64_t>(i) * 2 * RATE + rows[i].length, 2});
    writeSong("Holds", 8.0f, events);
    loadSection(song("Holds"));
    mgc->CheckSpawnNext();
    ASSERT_EQ(target.placed.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(target.placed[i].hold, rows[i].hold) << "length " << rows[i].length;
        EXPECT_EQ(target.placed[i].payload, 2);
    }
    // A hold is four tiles long for each distance unit it lasts, so eleven samples give 44 /
    // 22050, about 0.002.
    EXPECT_FLOAT_EQ(target.placed[2].scaleY, 4.0f * 11 / (RATE / 2.0f));
}

TEST_F(NoteScheduling, OneSecondHoldIsEightTilesAtAnySampleRate) {
    for (int rate : {44100, 48000}) {
        SCOPED_TRACE(rate);
        // The target outlives the row, so its record is emptied and its tiles refilled; otherwise
        // index 0 would still be the previous rate's note.
        target.placed.clear();
        target.freeTiles = 30;
        const std::string stem = "Hold" + std::to_string(rate);
        // The event starts half a second in and lasts one second. At 48000 that is 24000 to 72000:
        // one unit away, and 48000 / 24000 x 4 = 8 tiles long.
        writeSong(stem, 2.5f, {{rate / 2, rate / 2 + rate, 1}}, rate);
        loadSection(song(stem));
        ASSERT_EQ(mgc->SampleRate(), rate);
        mgc->CheckSpawnNext();
        ASSERT_EQ(target.placed.size(), 1u);
        EXPECT_TRUE(target.placed[0].hold);
        EXPECT_EQ(target.placed[0].scaleY, 8.0f);
        EXPECT_FLOAT_EQ(target.placed[0].distance, 1.0f);
    }
}

TEST_F(NoteScheduling, SpawningIsGatedByFreeTiles) {
    writeSong("Hundred", 3.0f, evenlySpaced(100, 1000));
    loadSection(song("Hundred"));
    ASSERT_EQ(mgc->getTotalNote(), 100);

    mgc->CheckSpawnNext();
    EXPECT_EQ(target.placed.size(), 30u) << "one call fills every free tile";
    // Each placement used up a tile, so the target now refuses and repeated calls must neither
    // place nor skip an event.
    for (int i = 0; i < 19; ++i) mgc->CheckSpawnNext();
    EXPECT_EQ(target.placed.size(), 30u) << "no tile was freed in the lay-out";

    target.freeTiles = 1; // one tile recycled
    mgc->CheckSpawnNext();
    ASSERT_EQ(target.placed.size(), 31u);
    // The thirty notes before it were events 0 to 29, so this is event 30 at 30 x 1000 samples.
    // The refused calls did not move the position in the chart.
    EXPECT_EQ(target.placed.back().sample, 30000.0f) << "notes come in chart order";

    // Far more tiles than the 69 events left, so only the end of the chart can stop the loop.
    target.freeTiles = 1000;
    mgc->CheckSpawnNext();
    EXPECT_EQ(target.placed.size(), 100u);
    mgc->CheckSpawnNext();
    EXPECT_EQ(target.placed.size(), 100u) << "nothing after the last event";
}

TEST_F(NoteScheduling, RestartKeepsTheSectionAndResetForgetsIt) {
    writeSong("Replay", 3.0f, evenlySpaced(40, 2000, 500));
    loadSection(song("Replay"));
    mgc->CheckSpawnNext();
    ASSERT_EQ(target.placed.size(), 30u);

    mgc->Restart();
    EXPECT_EQ(mgc->getTotalNote(), 40);
    // The total and the first index survive a restart; only the index of the next event goes back.
    EXPECT_EQ(mgc->pendingEventIdx, mgc->defaultEventIdx);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->pitch(), 1.0f);
    EXPECT_EQ(mgc->playingChart->latestProcessedSample(), 0);
    // Restarting the controller hands no tiles back to the target, so the test frees one itself.
    target.freeTiles = 1;
    mgc->CheckSpawnNext();
    ASSERT_EQ(target.placed.size(), 31u);
    EXPECT_EQ(target.placed.back().sample, 500.0f) << "a replay spawns the first event again";

    mgc->Reset();
    EXPECT_EQ(mgc->getTotalNote(), 0);
    EXPECT_EQ(mgc->pendingEventIdx, 0);
    EXPECT_EQ(mgc->defaultEventIdx, 0);
    // With tiles to spare, the missing notes can only come from the forgotten section.
    target.freeTiles = 30;
    mgc->CheckSpawnNext();
    EXPECT_EQ(target.placed.size(), 31u) << "no section, no notes";
}

TEST_F(NoteScheduling, SectionCountsOnlyItsEvents) {
    // 20 events, one every half second from 0 to 9.5 s.
    writeSong("Section", 10.0f, evenlySpaced(20, HALF_SECOND));
    struct Row {
        float start, end;
        int count, firstIdx;
    };
    // An end of 0 means the section runs to the end of the song. Both bounds are inclusive: 2 to 5
    // s takes the events at 2.0, 2.5 and so on up to 5.0, which are indices 4 to 10, seven in all.
    // From 2 s with no end, indices 4 to 19 remain, sixteen.
    for (const Row& r : {Row{0, 0, 20, 0}, Row{2, 5, 7, 4}, Row{2, 0, 16, 4}, Row{0, 5, 11, 0}}) {
        SCOPED_TRACE(testing::Message() << "section " << r.start << ".." << r.end);
        mgc->Reset();
        target.placed.clear();
        target.freeTiles = 3;
        loadSection(song("Section", r.start, r.end));
        EXPECT_EQ(mgc->getTotalNote(), r.count);
        EXPECT_EQ(mgc->defaultEventIdx, r.firstIdx);
        EXPECT_FLOAT_EQ(source->time(), r.start) << "the music waits at the section start";
        mgc->CheckSpawnNext();
        ASSERT_EQ(target.placed.size(), 3u);
        EXPECT_EQ(target.placed[0].sample, static_cast<float>(r.firstIdx * HALF_SECOND));
        EXPECT_FLOAT_EQ(target.placed[0].distance, 0.0f) << "the clock starts at the section start";
        // In a section that starts at 2 s this is event 6, which has chart neighbours on both
        // sides. It still gets the marker, because the first three are counted from the section
        // start and not from the chart's.
        EXPECT_EQ(target.placed[2].next, MusicGameController::NO_NEIGHBOUR) << "first three of the section";
    }
}

TEST_F(NoteScheduling, SpawnsPastTheSectionEndWhileTilesAreFree) {
    // The loop is bounded by the chart, not by the section: the section's end is enforced by the
    // fade-out check of note placement.
    writeSong("Overrun", 10.0f, evenlySpaced(20, HALF_SECOND));
    loadSection(song("Overrun", 2, 5));
    mgc->CheckSpawnNext();
    // Seven events belong to the section, but indices 4 to 19 are placed, since thirty tiles are
    // more than enough for them.
    EXPECT_EQ(target.placed.size(), 16u);
}

TEST_F(NoteScheduling, PayloadThatIsNotAnIntegerSpawnsAsZero) {
    // The rows are an integer, a null, a string, a fraction, an event with no payload at all and a
    // negative integer. The fraction becomes 0 and is not cut to 2, while -1 passes through
    // unchanged.
    std::vector<EventRow> events = {{0, 0, 3},
                                    {1000, 1000, json()},
                                    {2000, 2000, "kick"},
                                    {3000, 3000, 2.5},
                                    {4000, 4000, json(json::value_t::discarded)},
                                    {5000, 5000, -1}};
    writeSong("Payloads", 1.0f, events);
    loadSection(song("Payloads"));
    mgc->CheckSpawnNext();
    ASSERT_EQ(target.placed.size(), 6u);
    const std::vector<int> expected = {3, 0, 0, 0, 0, -1};
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(target.placed[i].payload, expected[i]) << i;
}

TEST_F(NoteScheduling, ChartWithoutTheSongsTrackPlaysWithoutNotes) {
    engine::LogCapture log;
    writeSong("Trackless", 1.0f, evenlySpaced(5, 1000), RATE, "SomeOtherTrack");
    loadSection(song("Trackless"));
    // A missing track is logged, but it does not fail the load: loadSection needs the ready
    // callback to arrive.
    EXPECT_EQ(log.count("has no track TracklessTrack"), 1);
    EXPECT_NE(mgc->playingChart, nullptr);
    EXPECT_EQ(mgc->getTotalNote(), 0);
    mgc->CheckSpawnNext();
    EXPECT_TRUE(target.placed.empty());
}

TEST_F(NoteScheduling, ProgressRunsAgainstTheSectionOrTheClip) {
    writeSong("Progress", 4.0f, evenlySpaced(4, RATE));
    loadSection(song("Progress"));
    source->setTime(1.0f);
    // Without a section end the whole clip counts: 1 s of 4 s.
    EXPECT_NEAR(mgc->getPercentagePlaying(), 0.25f, 1e-4f);
    loadSection(song("Progress", 1.0f, 3.0f));
    source->setTime(2.5f);
    // Within a section the lead-in is left out of both parts: (2.5 - 1) / (3 - 1) = 0.75.
    EXPECT_NEAR(mgc->getPercentagePlaying(), 0.75f, 1e-4f);
    mgc->UnloadSoundFile();
    // With the clip gone there is no length to divide by, and the answer has to be plain zero.
    EXPECT_EQ(mgc->getPercentagePlaying(), 0.0f);
}

TEST_F(NoteScheduling, IsEndOnlyOnceTheClipHasPlayedOut) {
    writeSong("Ending", 2.0f, evenlySpaced(2, RATE));
    loadSection(song("Ending"));
    target.playing = true;
    mgc->StartPlaying();
    frames(60 + 30);
    ASSERT_TRUE(source->isPlaying());
    EXPECT_FALSE(mgc->IsEnd()) << "playing";
    mgc->Pause();
    // A paused source is as silent as a finished one, so IsEnd cannot rest on isPlaying alone.
    frames(2);
    EXPECT_FALSE(mgc->IsEnd()) << "paused mid-song";
    mgc->Resume();
    frames(90 + 10); // the remaining 1.5 s and a little

    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(mgc->IsEnd()) << "the clip played to its end";
}

// A chart may count in any rate; at 2^30 samples a second every position of a four-second song
// lies past 2^31, where 32-bit sample arithmetic overflowed and put notes behind the clock.
TEST_F(NoteScheduling, PositionsPastThirtyTwoBitsPlaceAsSmallOnesDo) {
    for (const int rate : {44100, 1 << 30}) {
        SCOPED_TRACE(rate);
        target.placed.clear();
        target.freeTiles = 30;
        const std::string stem = "Wide" + std::to_string(rate);
        // Written for its MP3. The chart that comes with it is replaced below by one that counts
        // in the row's rate, which writeSong would also have used for the audio.
        writeSong(stem, 4.0f, {}); // the MP3 is 44100 Hz whatever the chart counts in
        const std::int64_t r = rate;
        // At 2^30 the first event lies at exactly 2^31 and the hold runs from 2.5 x 2^30 to 3.5 x
        // 2^30. The unit grows with the rate, so both rows give 2 / 0.5 = 4 and 2.5 / 0.5 = 5
        // units.
        const std::vector<EventRow> events = {{2 * r, 2 * r, 1}, {5 * r / 2, 7 * r / 2, 2}};
        const std::string text = chartJson(rate, stem + ".mp3", stem + "Track", events);
        ASSERT_TRUE(engine::Files::writeAllAtomic((root / "Music" / (stem + ".chart.json")).string(), text.data(),
                                                  text.size()));
        loadSection(song(stem));
        ASSERT_EQ(mgc->getTotalNote(), 2);
        mgc->CheckSpawnNext();
        ASSERT_EQ(target.placed.size(), 2u);
        EXPECT_FALSE(target.placed[0].hold);
        EXPECT_FLOAT_EQ(target.placed[0].distance, 4.0f) << "two seconds ahead";
        EXPECT_TRUE(target.placed[1].hold);
        EXPECT_FLOAT_EQ(target.placed[1].distance, 5.0f);
        EXPECT_FLOAT_EQ(target.placed[1].scaleY, 8.0f) << "a one-second hold";
        EXPECT_FLOAT_EQ(target.placed[1].sample, static_cast<float>(5 * r / 2));
    }
}

TEST_F(NoteScheduling, AChartWhoseNotesOutlastItsAudioIsRefusedAndTheScreenIsTold) {
    struct Row {
        const char* what;
        int rate;
        std::vector<EventRow> events;
    };
    // The audio lasts two seconds in each row. The second row's late event would turn negative in
    // 32 bits and seem to come before the end. The third row starts in time and only its end is
    // late, so the check has to look at ends as well as starts.
    const std::vector<Row> rows = {
        {"an hour at one sample a second", 1, {{0, 0, 1}, {3600, 3600, 1}}},
        {"past 2^31 samples", RATE, {{RATE / 2, RATE / 2, 1}, {std::int64_t{1} << 31, std::int64_t{1} << 31, 1}}},
        {"a hold that ends late", RATE, {{RATE / 2, 3 * RATE, 2}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The rate and the number of events together give each row its own stem: Late12,
        // Late441002 and Late441001.
        const std::string stem = std::string("Late") + std::to_string(r.rate) + std::to_string(r.events.size());
        writeSong(stem, 2.0f, {});
        const std::string text = chartJson(r.rate, stem + ".mp3", stem + "Track", r.events);
        ASSERT_TRUE(engine::Files::writeAllAtomic((root / "Music" / (stem + ".chart.json")).string(), text.data(),
                                                  text.size()));
        std::vector<std::string> told;
        mgc->onLoadFailed = [&told](const std::string& message) { told.push_back(message); };
        engine::LogCapture log;
        EXPECT_FALSE(load(song(stem), 30)) << "never called back";
        EXPECT_EQ(mgc->playingChart, nullptr);
        EXPECT_EQ(told, std::vector<std::string>{"The song " + stem + " could not be loaded."});
        EXPECT_EQ(log.count("after the end of its audio " + stem + ".mp3"), 1);
        // The handler refers to this row's local vector, so it is removed before that vector goes
        // out of scope.
        mgc->onLoadFailed = nullptr;
    }
}
