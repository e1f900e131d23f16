// Several songs one after the other in one scene, the way retry, the next song and the song list
// launch them: each run must play its own chart and clip, whatever the run before it did.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "app/SongLaunch.hpp"
#include "catalogue/GameManagers.hpp"
#include "catalogue/SongCatalogue.hpp"
#include "catalogue/SongDataModel.hpp"
#include "engine/Engine.hpp"
#include "engine/PreferenceStore.hpp"
#include "engine/Resources.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/timeline/Chart.hpp"
#include "engine/timeline/TimelineService.hpp"
#include "engine/timeline/Track.hpp"
#include "gameplay/InGameController.hpp"
#include "timeline/MusicGameController.hpp"

namespace {

namespace fs = std::filesystem;

// How the run before the next one ends.
enum class Ending { Lost, LeftMidway };

// One run of a sequence: the song's level, counted from 1, and how the run is brought to its end.
struct Step {
    int level;
    Ending ending;
};

// The name becomes part of the test's name, so it may hold only letters, digits and underscores
// and must differ from the others in the list.
struct Sequence {
    const char* name;
    std::vector<Step> steps;
};

// GoogleTest finds this function by argument type. Without it, a failure would print the parameter
// as raw bytes.
void PrintTo(const Sequence& s, std::ostream* os) { *os << s.name; }

// Holds one engine, one scene and one catalogue for a whole sequence, so anything a run leaves
// behind is there when the next one starts.
class SongSequenceTest : public ::testing::TestWithParam<Sequence> {
protected:
    static constexpr float DT = 1.0f / 60.0f;

    void SetUp() override {
        if (!fs::exists(fs::path(TAMBERLIT_BINARY_DIR) / "resources" / "Music" / "WimbrelInst.chart.json"))
            GTEST_SKIP() << "build the tamberlit_resources target first";
        data_ = fs::temp_directory_path() / ("tamberlit-sequence-" + std::to_string(::getpid()));
        fs::remove_all(data_);
        engine::EngineConfig config;
        config.headless = true;
        config.dataDir = data_.string();
        config.resourcesDir = TAMBERLIT_BINARY_DIR "/resources";
        engine_ = engine::Engine::create(config);
        ASSERT_TRUE(engine_);
        // The store is shared by the whole process, so it is pointed at this test's folder before
        // the catalogue is built from gameManagers_.
        engine::PreferenceStore::reopen(data_.string());
        catalogue_.build(gameManagers_);
    }
    void TearDown() override {
        // The engine and the store are shut before their folder is removed.
        engine_.reset();
        engine::PreferenceStore::instance().close();
        fs::remove_all(data_);
    }

    engine::Scene& scene() { return engine_->scene(); }
    template <class Pred>
    bool runUntil(Pred pred, float limitSeconds) {
        // The limit is game time, so 10 seconds are about 600 frames. The condition is checked
        // before each frame and once more at the end, so success on the last frame still counts.
        for (int i = 0; i < static_cast<int>(limitSeconds / DT) && !pred(); ++i) engine_->frame(DT);
        return pred();
    }

    fs::path data_;
    std::unique_ptr<engine::Engine> engine_;
    GameManagers gameManagers_;
    SongCatalogue catalogue_;
};

TEST_P(SongSequenceTest, EveryRunPlaysItsOwnChartAndClip) {
    for (const Step& step : GetParam().steps) {
        SCOPED_TRACE("song " + std::to_string(step.level));
        // The catalogue counts from 0 and levels from 1, so level 2 is read at index 1.
        std::shared_ptr<SongDataModel> row = catalogue_.getLevelData(step.level - 1);
        app::SongLaunch run = app::SongLaunch::start(scene(), row, GameMode::NORMAL);
        InGameController& c = *run.screen.controller;
        MusicGameController& music = *run.screen.music;
        ASSERT_TRUE(runUntil([&] { return c.flagGameState == GameState::ISPLAYING; }, 10.0f));

        // What the song's own files hold, loaded apart from the screen.
        const auto own = engine::Resources::loadChart(row->editorUrl);
        ASSERT_TRUE(own);
        const engine::Track* track = own->track(row->eventID);
        ASSERT_NE(track, nullptr);
        ASSERT_TRUE(music.playingChart);
        EXPECT_EQ(music.playingChart->name(), own->name());
        // Equal sizes are asserted first, since the loop uses one index for both lists.
        ASSERT_EQ(music.events.size(), track->events().size());
        for (std::size_t i = 0; i < track->events().size(); ++i) {
            EXPECT_EQ(music.events[i].startSample, track->events()[i].startSample) << "event " << i;
            EXPECT_EQ(music.events[i].endSample, track->events()[i].endSample) << "event " << i;
        }
        ASSERT_NE(music.audioCom->clip(), nullptr);
        // The audio source must hold the very clip of the chart being played. The chart loaded
        // here for comparison is checked by sample count instead of by address.
        EXPECT_EQ(music.audioCom->clip(), music.playingChart->audioClip());
        EXPECT_EQ(music.audioCom->clip()->samples(), own->audioClip()->samples());
        EXPECT_FALSE(c.trackedNotes.empty()) << "the opening notes are on the field";
        // The chart held in own is still alive here, so the count of 1 also shows that loading a
        // chart through Resources does not register it with the timeline service.
        EXPECT_EQ(scene().service<engine::TimelineService>().loadedChartCount(), 1u)
            << "only the playing screen's chart is loaded";

        // A lost run gets up to 120 seconds without any input to reach GAMEOVER. The other branch
        // passes a condition that is never true, so it plays three full seconds and is then left
        // in the middle of the song.
        if (step.ending == Ending::Lost)
            ASSERT_TRUE(runUntil([&] { return c.flagGameState == GameState::GAMEOVER; }, 120.0f));
        else
            runUntil([] { return false; }, 3.0f);
        // c and music refer into the screen and must not be used once the frame below has run.
        run.finish(scene());
        engine_->frame(DT); // the screen is destroyed at the end of this frame
        EXPECT_EQ(scene().service<engine::TimelineService>().loadedChartCount(), 0u)
            << "a destroyed screen leaves no chart behind";
    }
}

// The sequences cover another song after a loss, another song after leaving midway, and the same
// song again, where a chart left over from the first run would be hard to tell from the right one
// by name alone.
INSTANTIATE_TEST_SUITE_P(
    Songs, SongSequenceTest,
    ::testing::Values(Sequence{"LostThenAnother", {{2, Ending::Lost}, {3, Ending::Lost}}},
                      Sequence{"LeftThenAnother", {{3, Ending::LeftMidway}, {4, Ending::LeftMidway}}},
                      Sequence{"SameSongAfterALoss", {{5, Ending::Lost}, {5, Ending::LeftMidway}}}),
    [](const ::testing::TestParamInfo<Sequence>& info) { return std::string(info.param.name); });

} // namespace
