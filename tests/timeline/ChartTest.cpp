// The engine's music timeline: chart files, the hand-over of the audio position in the frame's
// audio step, built-in resources and bundles opened from memory.
#include <gtest/gtest.h>

#include "TimelineFixture.hpp"
#include "engine/Log.hpp"
#include "engine/timeline/Chart.hpp"
#include "engine/timeline/TimelineService.hpp"

using namespace timeline_test;
using engine::Chart;
using engine::ChartEvent;

namespace {

// The vector's elements start at zero, which is silence. The defaults give 44100 mono samples, one
// second, and several tests rely on that length as the end of the audio.
std::shared_ptr<engine::AudioClip> silentClip(int rate = 44100, int seconds = 1) {
    return engine::AudioClip::fromPcm(std::vector<std::int16_t>(static_cast<std::size_t>(rate * seconds)), rate, 1);
}

// Ignores the name and hands out a new one-second clip, so parsing can be tested without audio
// files.
Chart::AudioLoader anyAudio() {
    return [](const std::string&) { return silentClip(); };
}

// Reads the audio position the way game code does: from an update, after the audio step.
struct PositionProbe : engine::Component {
    // Neither pointer is owned, and both must be set before the first frame, since update reads
    // them unchecked.
    engine::AudioSource* source = nullptr;
    engine::MusicPlayer* player = nullptr;
    std::vector<std::pair<std::int64_t, std::int64_t>> seen; // (chart position, source position)
    // Adds one pair per frame, but only while the player has a chart, so the size of seen also
    // tells how many frames had one.
    void update() override {
        if (player->chart()) seen.emplace_back(player->chart()->latestProcessedSample(), source->timeSamples());
    }
};

} // namespace

TEST(ChartFile, ReadsTracksEventsAndPayloads) {
    // The Lead events are out of order on purpose and cover the payload kinds: the integers 1 and
    // -1, none, a string and a fraction.
    const std::string text = R"({"sampleRate": 44100, "audio": "a.mp3", "tracks": [
        {"id": "Lead", "events": [[300, 300, 1], [100, 250], [200, 200, "x"], [100, 100, 2.5], [400, 400, -1]]},
        {"id": "Empty", "events": []},
        {"id": "NoEvents"}]})";
    std::string asked;
    auto chart = Chart::parse(
        text,
        [&](const std::string& name) {
            asked = name;
            return silentClip();
        },
        "t");
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(asked, "a.mp3");
    EXPECT_EQ(chart->sampleRate(), 44100);
    ASSERT_EQ(chart->tracks().size(), 3u);
    EXPECT_EQ(chart->track("Missing"), nullptr);
    EXPECT_EQ(chart->track("NoEvents")->size(), 0u);

    const auto& ev = chart->track("Lead")->events();
    ASSERT_EQ(ev.size(), 5u);
    // Start order; events that start together keep their file order.
    std::vector<std::int64_t> starts;
    for (const auto& e : ev) starts.push_back(e.startSample);
    EXPECT_EQ(starts, (std::vector<std::int64_t>{100, 100, 200, 300, 400}));
    // Two events start at 100. The one ending at 250 comes first in the file, so its end shows
    // that the sort kept their order.
    EXPECT_EQ(ev[0].endSample, 250);
    EXPECT_FALSE(ev[0].hasPayload());
    // intPayload gives 0 for a missing payload as well as for one that is no integer, so a 0 alone
    // does not prove that the chart held one; hasIntPayload tells.
    EXPECT_EQ(ev[0].intPayload(), 0);
    EXPECT_TRUE(ev[1].hasPayload());
    EXPECT_FALSE(ev[1].hasIntPayload()) << "2.5 is not an integer";
    EXPECT_EQ(ev[1].intPayload(), 0);
    EXPECT_EQ(ev[2].intPayload(), 0);
    EXPECT_EQ(ev[3].intPayload(), 1);
    EXPECT_EQ(ev[4].intPayload(), -1);
    EXPECT_EQ(chart->latestProcessedSample(), 0);
}

TEST(ChartFile, RejectsMalformedCharts) {
    struct Row {
        std::string text;
        // A fragment the error must contain, so a chart refused for the wrong reason fails the
        // test as well.
        const char* reason;
    };
    // Some rows sit at limits. 18446744073709551615 is 2^64 - 1 and does not fit a signed 64-bit
    // integer, and 2147483648 is one more than a signed 32-bit one holds. The rows with 80000
    // brackets must be refused for their depth whether the brackets are closed or not. In the row
    // with track B the late event is named event 1, its place in the file, although sorting by
    // start would put it last.
    const Row rows[] = {
        {"not json", "not a JSON object"},
        {R"([1, 2])", "not a JSON object"},
        {R"({"audio": "a.mp3", "tracks": []})", "sampleRate"},
        {R"({"sampleRate": 0, "audio": "a.mp3", "tracks": []})", "sampleRate"},
        {R"({"sampleRate": 44100, "tracks": []})", "audio"},
        {R"({"sampleRate": 44100, "audio": "a.mp3"})", "tracks"},
        {R"({"sampleRate": 44100, "audio": "a.mp3", "tracks": [{"events": []}]})", "id"},
        {R"({"sampleRate": 44100, "audio": "a.mp3", "tracks": [{"id": "A"}, {"id": "A"}]})", "duplicate"},
        {R"({"sampleRate": 44100, "audio": "a.mp3", "tracks": [{"id": "A", "events": [[5]]}]})", "an event is"},
        {R"({"sampleRate": 44100, "audio": "a.mp3", "tracks": [{"id": "A", "events": [[5, 4, 1]]}]})",
         "end before start"},
        {R"({"sampleRate": 44100, "audio": "a.mp3", "tracks": [{"id": "A", "events": [[-5, 4, 1]]}]})", "negative"},
        {R"({"sampleRate": 44100, "audio": "a.mp3", "tracks": [{"id": "A", "events": [[1.5, 4, 1]]}]})", "integers"},
        {R"({"sampleRate": 44100, "audio": "a.mp3", "tracks": [{"id": "A", "events": [[1, 18446744073709551615]]}]})",
         "integers of at most 63 bits"},
        {R"({"sampleRate": "44100", "audio": "a.mp3", "tracks": []})", "sampleRate"},
        {R"({"sampleRate": 44100, "audio": "a.mp3", "tracks": [{"id": "A", "events": [[5, 5, )" +
             std::string(80000, '[') + std::string(80000, ']') + "]]}]}",
         "nested deeper than"},
        {R"({"sampleRate": 44100, "audio": "a.mp3", "tracks": [{"id": "A", "events": [[5, 5, 1], )" +
             std::string(80000, '['),
         "nested deeper than"},
        // The audio is one second long.
        {R"({"sampleRate": 44100, "audio": "a.mp3", "tracks": [{"id": "A", "events": [[0, 44101, 1]]}]})",
         "track 0 event 0: ends at sample 44101 (1.00 s), after the end of its audio a.mp3 at sample 44100 (1.00 s)"},
        {R"({"sampleRate": 44100, "audio": "a.mp3", "tracks": [{"id": "A"}, {"id": "B", "events": [[0, 1],
            [2147483648, 2147483648, 1], [3, 3]]}]})",
         "track 1 event 1: ends at sample 2147483648"},
        {R"({"sampleRate": 1, "audio": "a.mp3", "tracks": [{"id": "A", "events": [[3600, 3600, 1]]}]})",
         "(3600.00 s), after the end of its audio a.mp3 at sample 1 (1.00 s)"},
    };
    for (const Row& r : rows) {
        std::string error;
        // Prints at most 200 characters of the chart, as the nested rows are tens of thousands
        // long.
        EXPECT_EQ(Chart::parse(r.text, anyAudio(), "bad", &error), nullptr) << r.text.substr(0, 200);
        EXPECT_NE(error.find(r.reason), std::string::npos) << r.text.substr(0, 200) << " gave: " << error;
    }
    std::string error;
    // A loader that finds no audio makes the whole parse fail, and the error names the file that
    // was asked for.
    EXPECT_EQ(Chart::parse(R"({"sampleRate": 44100, "audio": "gone.mp3", "tracks": []})",
                           [](const std::string&) { return nullptr; }, "noaudio", &error),
              nullptr);
    EXPECT_NE(error.find("gone.mp3"), std::string::npos);
}

TEST(ChartFile, EventsMayEndWithTheAudioButNotAfterItAtAnyChartRate) {
    // One second of audio at 44100 Hz; the chart may count in another rate (with a warning).
    struct Row {
        int chartRate;
        std::int64_t end;
        bool accepted;
    };
    // The rows come in pairs, the last sample allowed and the one after it. One second of audio
    // ends at the sample equal to the chart's rate: 44100 audio samples are 22050 at 22050 Hz, and
    // 1 at 1 Hz. At 1 << 30 Hz, multiplying the audio length by the rate gives about 4.7e13, far
    // beyond 32 bits.
    const Row rows[] = {
        {44100, 44100, true}, {44100, 44101, false}, {22050, 22050, true},     {22050, 22051, false},
        {1, 1, true},         {1, 2, false},         {1 << 30, 1 << 30, true}, {1 << 30, (1 << 30) + 1, false},
        {96000, 96000, true}, {96000, 96001, false},
    };
    for (const Row& r : rows) {
        const std::string text = R"({"sampleRate": )" + std::to_string(r.chartRate) +
                                 R"(, "audio": "a.mp3", "tracks": [{"id": "A", "events": [[0, )" +
                                 std::to_string(r.end) + "]]}]}";
        std::string error;
        const auto chart = Chart::parse(text, anyAudio(), "edge", &error);
        EXPECT_EQ(chart != nullptr, r.accepted) << r.chartRate << " Hz, end " << r.end << ": " << error;
    }
}

TEST(ChartFile, CapsItsSizeByTheSettingAndTellsEventsThatCameOutOfOrder) {
    const std::string text = R"({"sampleRate": 44100, "audio": "a.mp3", "tracks": [
        {"id": "Sorted", "events": [[1, 1], [2, 2], [2, 3]]}, {"id": "Shuffled", "events": [[2, 2], [1, 1]]}]})";
    auto chart = Chart::parse(text, anyAudio(), "order");
    ASSERT_NE(chart, nullptr);
    EXPECT_TRUE(chart->track("Sorted")->cameInOrder());
    // Equal starts, as in [2, 2] and [2, 3], still count as in order. A shuffled track is accepted
    // and merely marked.
    EXPECT_FALSE(chart->track("Shuffled")->cameInOrder());

    // The limit is inclusive: one byte less than the text refuses it, and exactly its size, set
    // further down, lets it through.
    engine::Settings::instance().set(engine::Settings::CHART_MAX_BYTES.key, std::to_string(text.size() - 1));
    std::string error;
    EXPECT_EQ(Chart::parse(text, anyAudio(), "order", &error), nullptr);
    EXPECT_NE(error.find("longer than the " + std::to_string(text.size() - 1) + " bytes allowed"), std::string::npos)
        << error;
    engine::Settings::instance().set(engine::Settings::CHART_MAX_BYTES.key, std::to_string(text.size()));
    EXPECT_NE(Chart::parse(text, anyAudio(), "order"), nullptr);
    // The settings are one shared instance, so the override would otherwise reach later tests.
    engine::Settings::instance().clearOverrides();
}

class MusicPlayerTest : public TimelineFixture {};

TEST_F(MusicPlayerTest, PositionReachesTheChartBeforeUpdatesRead) {
    auto& probe = music->add<PositionProbe>();
    probe.source = source;
    probe.player = player;
    writeSong("Pos", 2.0f, evenlySpaced(2, 1000));
    auto chart = engine::Resources::loadChart("Music/Pos");
    ASSERT_NE(chart, nullptr);
    player->loadChart(chart);
    EXPECT_EQ(source->clip(), chart->audioClip());
    EXPECT_FALSE(source->isPlaying()) << "loading does not play";
    EXPECT_EQ(scene.service<engine::TimelineService>().loadedChart(0), chart);

    source->play();
    frames(20);
    ASSERT_EQ(probe.seen.size(), 20u);
    // The pairs match exactly only if the chart was moved on earlier in the same frame; a chart
    // updated later would trail by a frame.
    for (auto [chartPos, sourcePos] : probe.seen) EXPECT_EQ(chartPos, sourcePos);
    EXPECT_GT(probe.seen.back().first, 0);
    // Twenty frames at 60 per second are a third of a second, 14700 samples; the tolerance is 441
    // samples, or 10 ms.
    EXPECT_NEAR(static_cast<double>(probe.seen.back().first), 20 * 44100.0 / 60, 44100 * 0.01);
}

TEST(MusicPlayerOrder, PlayerCreatedBeforeAnyAudioSourceStillReadsThisFramesPosition) {
    // The timeline must step after the audio system even when a player is the scene's first
    // audio component.
    engine::Scene scene;
    auto& obj = scene.createObject("Music");
    // The player has to be added ahead of the source here, as that order is what the test is
    // about.
    auto& player = obj.add<engine::MusicPlayer>();
    auto& source = obj.add<engine::AudioSource>();
    auto& probe = obj.add<PositionProbe>();
    probe.source = &source;
    probe.player = &player;
    // The chart is built directly, with two seconds of silence and no tracks, since only its
    // position matters. It starts at sample 0 and plays at once, without a call to play on the
    // source.
    player.loadChart(std::make_shared<Chart>("c", 44100, silentClip(44100, 2), std::vector<engine::Track>{}), 0, true);
    for (int i = 0; i < 10; ++i) stepFrame(scene);
    ASSERT_EQ(probe.seen.size(), 10u);
    for (auto [chartPos, sourcePos] : probe.seen) EXPECT_EQ(chartPos, sourcePos);
    // Ten frames of 44100 / 60 = 735 samples each make exactly 7350.
    EXPECT_EQ(probe.seen.back().first, 7350);
}

TEST_F(MusicPlayerTest, PositionIsHeldWhilePausedUntilTheChartIsReset) {
    writeSong("Hold", 2.0f, evenlySpaced(2, 1000));
    auto chart = engine::Resources::loadChart("Music/Hold");
    ASSERT_NE(chart, nullptr);
    // Starts a tenth of a second in, at sample 4410, so the position must pass that value and not
    // merely leave zero.
    player->loadChart(chart, 4410, true);
    frames(30);
    const auto reached = chart->latestProcessedSample();
    EXPECT_GT(reached, 4410);
    source->pause();
    // The source now stands at the beginning; a chart that followed it blindly would fall back to
    // 0.
    source->setTime(0.0f);
    frames(5);
    EXPECT_EQ(chart->latestProcessedSample(), reached) << "a seek while paused is not playback";
    chart->resetTiming();
    EXPECT_EQ(chart->latestProcessedSample(), 0);

    // Another clip on the source is not this chart's music.
    source->setClip(silentClip());
    source->play();
    frames(5);
    EXPECT_EQ(chart->latestProcessedSample(), 0);
}

TEST_F(MusicPlayerTest, UnloadingAChartReleasesItEverywhere) {
    writeSong("One", 1.0f, {});
    writeSong("Two", 1.0f, {});
    auto& timeline = scene.service<engine::TimelineService>();
    auto one = engine::Resources::loadChart("Music/One");
    auto two = engine::Resources::loadChart("Music/Two");
    player->loadChart(one);
    player->loadChart(two);
    EXPECT_EQ(timeline.loadedChartCount(), 1u) << "a player plays one chart at a time";
    EXPECT_EQ(timeline.loadedChart(0), two);
    // The local pointer still owns the chart, so the raw pointer passed here stays valid during
    // the call.
    timeline.unloadChart(two.get());
    EXPECT_EQ(timeline.loadedChartCount(), 0u);
    // Unloading through the service must clear the player's chart too, or the player would go on
    // with one the service no longer knows.
    EXPECT_EQ(player->chart(), nullptr);
    // Asking for an index past the last loaded chart gives null.
    EXPECT_EQ(timeline.loadedChart(0), nullptr);
}

TEST_F(MusicPlayerTest, BuiltInChartsComeFromTheResourcesRoot) {
    writeSong("Built", 1.5f, evenlySpaced(3, 2000));
    auto chart = engine::Resources::loadChart("Music/Built");
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->name(), "Music/Built");
    ASSERT_NE(chart->audioClip(), nullptr);
    // One and a half seconds are 66150 samples, which is not a whole number of 1152-sample MP3
    // frames, so the exact figure shows that the encoder's padding was cut off.
    EXPECT_EQ(chart->audioClip()->samples(), 66150) << "gapless decoding gives the exact length";
    EXPECT_EQ(chart->track("BuiltTrack")->size(), 3u);

    engine::LogCapture log;
    EXPECT_EQ(engine::Resources::loadChart("Music/Nope"), nullptr);
    EXPECT_TRUE(log.contains("no built-in chart Music/Nope"));
}

TEST(ResourcesRoot, DefaultsToTheFolderBesideTheExecutable) {
    // The root is shared by the whole process, so it is remembered here and put back at the end
    // for the other tests.
    const std::string previous = engine::Resources::root();
    engine::Resources::setRoot("");
    // On Linux this link leads to the running executable. Going up two levels turns /b/tests/run
    // into /b/resources.
    const fs::path exe = fs::read_symlink("/proc/self/exe");
    // Test executables sit one folder below the build's resource root, which holds characters.
    EXPECT_EQ(engine::Resources::root(), (exe.parent_path().parent_path() / "resources").string());
    // The candidates follow from the executable's path, and their order is checked: beside it, one
    // folder up, then under share.
    const auto candidates = engine::Resources::candidateRoots("/opt/game/bin/tamberlit");
    ASSERT_GE(candidates.size(), 3u);
    EXPECT_EQ(candidates[0], "/opt/game/bin/resources");
    EXPECT_EQ(candidates[1], "/opt/game/resources");
    EXPECT_EQ(candidates[2], "/opt/game/share/tamberlit/resources");
    engine::Resources::setRoot("/tmp/elsewhere");
    EXPECT_EQ(engine::Resources::path("Music/X.mp3"), "/tmp/elsewhere/Music/X.mp3");
    engine::Resources::setRoot(previous);
}

class ContentBundleTest : public TimelineFixture {};

TEST_F(ContentBundleTest, ChartAndAudioFromBytesInMemory) {
    const auto mp3 = toneMp3(1.0f, 44100);
    const std::string chartText = chartJson(44100, "SongInst.mp3", "SongInstTrack", evenlySpaced(4, 5000));
    auto zipBytes =
        makeZip({{"SongInst.chart.json", engine::Bytes(chartText.begin(), chartText.end())}, {"SongInst.mp3", mp3}});
    auto bundle = engine::ContentBundle::loadFromMemory(zipBytes, "song.bundle");
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(engine::ContentBundle::openBundleCount(), 1u);
    EXPECT_TRUE(bundle->contains("SongInst.mp3"));
    // The entry must come back byte for byte, which is why the MP3 was kept in a variable.
    EXPECT_EQ(bundle->readAll("SongInst.mp3"), mp3);

    auto chart = bundle->loadChart("SongInst");
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->track("SongInstTrack")->size(), 4u);
    ASSERT_NE(chart->audioClip(), nullptr);
    EXPECT_EQ(chart->audioClip()->samples(), 44100);
    // An asset the bundle does not hold gives null and leaves the open bundle usable.
    EXPECT_EQ(bundle->loadChart("Other"), nullptr);

    // Unloading with the assets frees audio still held elsewhere.
    auto clip = chart->audioClip();
    // The clip and the bundle are both still held here, so their objects survive the unloading:
    // the clip without its audio, the bundle closed, with reads that return nothing.
    engine::ContentBundle::unloadAllBundles(true);
    EXPECT_EQ(engine::ContentBundle::openBundleCount(), 0u);
    EXPECT_FALSE(bundle->isOpen());
    EXPECT_FALSE(clip->loaded());
    EXPECT_FALSE(bundle->readAll("SongInst.mp3").has_value());
}

TEST_F(ContentBundleTest, BytesThatAreNotAnArchiveOpenNothing) {
    engine::LogCapture log;
    // Nothing at all, fewer bytes than the 22 of a zip's end record, and 4096 bytes without any
    // zip signature.
    const std::vector<engine::Bytes> inputs = {{}, {1, 2, 3, 4, 5}, engine::Bytes(4096, 0x5a)};
    for (const auto& bytes : inputs) {
        EXPECT_EQ(engine::ContentBundle::loadFromMemory(bytes, "junk"), nullptr) << bytes.size() << " bytes";
    }
    // One line for each of the three inputs, so none fails silently or is reported twice.
    EXPECT_EQ(log.count("cannot open bundle junk"), 3);
    EXPECT_EQ(engine::ContentBundle::openBundleCount(), 0u);
}
