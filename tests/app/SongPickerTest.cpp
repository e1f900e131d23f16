// The title card's song picker on a headless engine: keys and taps choose the song and mode,
// a chosen song starts the real gameplay screen (in the card's lane colours), locked songs stay
// shut, and a finished run hands back to the card.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/SongPicker.hpp"
#include "app/TitleCard.hpp"
#include "app/TrailerPrefetcher.hpp"
#include "catalogue/GameManagers.hpp"
#include "catalogue/SongDataModel.hpp"
#include "engine/Engine.hpp"
#include "engine/Files.hpp"
#include "engine/Resources.hpp"
#include "engine/audio/AudioSystem.hpp"
#include "engine/backend/headless/HeadlessBackend.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/render/Text.hpp"
#include "engine/ui/RectTransform.hpp"
#include "gameplay/InGameController.hpp"
#include "gameplay/TileInfo.hpp"
#include "screens/GameController.hpp"

using app::SongPicker;
using engine::Key;
using engine::ScriptedInput;

namespace {

namespace fs = std::filesystem;

// Runs the title card on an engine with a headless backend that each test drives by scripted
// input, one frame at a time. SetUp leaves the card built and picker_ pointing at its song picker.
// Tests then press or tap, read the card's labels, and look into picker_->run() once a song has
// started.
class SongPickerTest : public ::testing::Test {
protected:
    // Frame counts in the tests rest on this step: 60 frames are one second of game time, however
    // long they take to compute.
    static constexpr float DT = 1.0f / 60.0f;

    void SetUp() override {
        // This one chart file serves as the sign that the resource target was built. A skip here
        // returns before anything is created, yet TearDown still runs, so TearDown has to cope
        // with an empty data_ and a null engine_.
        if (!fs::exists(fs::path(TAMBERLIT_BINARY_DIR) / "resources" / "Music" / "WimbrelInst.chart.json"))
            GTEST_SKIP() << "build the tamberlit_resources target first";
        // The process id and the test name keep the folders apart when tests of this suite run in
        // parallel processes.
        data_ = fs::temp_directory_path() / ("tamberlit-picker-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(data_);
        fs::create_directories(data_);
        // These are static settings, so they have to be in place before the engine and the card
        // are built below and start reading files or opening audio.
        engine::Files::setPersistentDataPath(data_.string());
        engine::Resources::setRoot(TAMBERLIT_BINARY_DIR "/resources");
        engine::AudioSystem::setDefaultDeviceKind(engine::AudioSystem::DeviceKind::Virtual);
        // The mode is static and outlives a test. Without this reset, a test that ended in EXPERT
        // would leak its mode into the next one in the same process.
        GameManagers::gameMode = GameMode::NORMAL;

        engine::EngineConfig config;
        config.headless = true;
        auto backend = std::make_unique<engine::HeadlessBackend>();
        ASSERT_TRUE(backend->init(config));
        // The raw pointer is taken before the move, because the engine owns the backend from the
        // next line on. It is valid only while engine_ lives.
        backend_ = backend.get();
        engine_ = std::make_unique<engine::Engine>(config, std::move(backend));
        // The quit callback only counts, so a test can tell that leaving a run did not quit, and
        // that the back key on the card did so once.
        app::buildTitleCard(scene(), [this] { ++quits_; });
        frame();
        picker_ = scene().root().findInChildren<SongPicker>();
        // A fatal failure in SetUp keeps the test body from running, which is why the tests use
        // picker_ without checking it.
        ASSERT_NE(picker_, nullptr);
    }
    void TearDown() override {
        // The engine goes first, so nothing that still uses the data folder is alive when the
        // folder is removed.
        engine_.reset();
        if (!data_.empty()) fs::remove_all(data_);
    }

    engine::Scene& scene() { return engine_->scene(); }
    void frame() { engine_->frame(DT); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // Events in a script are due from time 0, so a fresh script is delivered in the next frame.
    void feed(std::vector<ScriptedInput> events) {
        backend_->setScript(std::move(events));
        frame();
    }
    // Takes two frames, one for the key going down and one for it coming up, so two presses of the
    // same key in a row count as two.
    void press(Key k) {
        ScriptedInput e;
        e.kind = ScriptedInput::Kind::KeyDown;
        e.key = static_cast<int>(k);
        // The list copies the event, so e can be changed into the release afterwards.
        feed({e});
        e.kind = ScriptedInput::Kind::KeyUp;
        feed({e});
    }
    // A tap: the finger down one frame, up the next; screen pixels, origin bottom-left.
    void tapAt(engine::Vec2 pixels) {
        ScriptedInput e;
        e.position = pixels;
        e.kind = ScriptedInput::Kind::Down;
        feed({e});
        e.kind = ScriptedInput::Kind::Up;
        feed({e});
    }
    // The placement's transform maps the element's own rectangle to screen pixels, so taps follow
    // the layout and need no fixed coordinates.
    static engine::Vec2 centreOf(const engine::Object& element) {
        const auto placement = engine::RectTransform::placementOf(element);
        return placement.toPixels.apply(placement.rect.center());
    }
    void tap(const engine::Object& element) { tapAt(centreOf(element)); }

    // Null while no run is on, which is how tests check that nothing was started or that the
    // screen is gone.
    engine::Object* gameplayScreen() { return scene().root().find("GameplayScreen"); }
    // The three label readers return the text on the card, not the picker's state, so the tests
    // also cover the step from a changed choice to the changed display.
    std::string songLabel() const { return picker_->songText->text; }
    std::string modeLabel() const { return picker_->modeText->text; }
    std::string playLabel() const { return picker_->playText->text; }

    // All three signs must agree: the card's parts are visible, the gameplay screen is out of the
    // scene, and the picker no longer counts itself as playing.
    void expectTitleCardShown() {
        for (engine::Object* part : picker_->titleParts) EXPECT_TRUE(part->activeInHierarchy()) << part->name;
        EXPECT_EQ(gameplayScreen(), nullptr);
        EXPECT_FALSE(picker_->isPlaying());
    }

    // Plays the started song without steering until its end banner is up; false when it never is.
    bool runUntilEnded(int maxSeconds = 90) {
        // The limit is game time: 90 seconds are at most 5400 frames. The end is checked before
        // each frame, so the loop stops as soon as it is seen and no frame of the grace time is
        // used up here.
        for (int i = 0; i < maxSeconds * 60 && !picker_->runEnded(); ++i) frame();
        return picker_->runEnded();
    }

    fs::path data_;
    // Borrowed from engine_, which owns it.
    engine::HeadlessBackend* backend_ = nullptr;
    std::unique_ptr<engine::Engine> engine_;
    // Belongs to the scene and dies with the engine.
    SongPicker* picker_ = nullptr;
    int quits_ = 0;
};

TEST_F(SongPickerTest, KeysStepThroughTheSongsAndModesWrappingAtBothEnds) {
    EXPECT_EQ(songLabel(), "1. Tutorial");
    EXPECT_EQ(modeLabel(), "NORMAL");
    EXPECT_EQ(playLabel(), "Tap to play");
    // The keys are pressed in order, then both labels are compared once.
    struct Case {
        std::vector<Key> keys;
        std::string song;
        std::string mode;
    };
    // Each case starts where the previous one ended.
    const std::vector<Case> cases = {
        {{Key::Left}, "18. Gallowyn", "NORMAL"},
        {{Key::Right}, "1. Tutorial", "NORMAL"},
        {{Key::Right, Key::Right}, "3. Grustova", "NORMAL"},
        {{Key::Down}, "3. Grustova", "HARD"},
        {{Key::Down}, "3. Grustova", "EXPERT"},
        {{Key::Down}, "3. Grustova", "NORMAL"},
        {{Key::Up}, "3. Grustova", "EXPERT"},
        {{Key::Left, Key::Left, Key::Left}, "18. Gallowyn", "EXPERT"},
        {{Key::Right}, "1. Tutorial", "EXPERT"},
    };
    // Modes cycle NORMAL, HARD, EXPERT and round again, and a change of song keeps the mode. Three
    // steps left from song 3 pass 2 and 1 and wrap to 18, still in EXPERT.
    for (const Case& c : cases) {
        for (Key k : c.keys) press(k);
        EXPECT_EQ(songLabel(), c.song);
        EXPECT_EQ(modeLabel(), c.mode);
    }
    // The index counts from 0 while the label counts from 1, so "1. Tutorial" is index 0.
    EXPECT_EQ(picker_->songIndex(), 0);
    EXPECT_EQ(picker_->mode(), GameMode::EXPERT);
    EXPECT_FALSE(picker_->isPlaying()) << "moving through the list starts nothing";
    EXPECT_EQ(quits_, 0);
}

TEST_F(SongPickerTest, TapsOnTheControlsChangeTheSongAndModeAndStartIt) {
    // Two taps right lead from song 1 to 3 and one left goes back to 2, so both arrows are shown
    // to move by one.
    tap(*picker_->rightButton);
    tap(*picker_->rightButton);
    EXPECT_EQ(songLabel(), "3. Grustova");
    tap(*picker_->leftButton);
    EXPECT_EQ(songLabel(), "2. Wimbrel");
    tap(*picker_->modeButton);
    EXPECT_EQ(modeLabel(), "HARD");
    // A tap on the panel away from every control changes nothing.
    tap(picker_->songText->object());
    EXPECT_EQ(songLabel(), "2. Wimbrel");
    EXPECT_EQ(modeLabel(), "HARD");
    EXPECT_FALSE(picker_->isPlaying());

    tap(*picker_->playButton);
    ASSERT_TRUE(picker_->isPlaying());
    // The level counts from 1 like the label, so 2 is the song shown as "2. Wimbrel".
    EXPECT_EQ(picker_->run()->row->level, 2);
    EXPECT_EQ(GameManagers::gameMode, GameMode::HARD);
}

TEST_F(SongPickerTest, EnterStartsTheGameplayScreenForTheChosenRowAndMode) {
    press(Key::Right);
    press(Key::Right);
    // Up from NORMAL wraps backwards to EXPERT, so the mode under test is not the one the fixture
    // starts with.
    press(Key::Up);
    press(Key::Enter);
    ASSERT_TRUE(picker_->isPlaying());
    // A reference into the picker's current run, readable only after the assertion above and only
    // as long as that run lasts.
    const app::SongLaunch& run = *picker_->run();
    EXPECT_EQ(run.row->level, 3);
    // getLevelData counts from 0, so index 2 is level 3. Addresses are compared, so a copy of the
    // row would fail even with equal contents.
    EXPECT_EQ(run.row.get(), picker_->catalogue().getLevelData(2).get()) << "the catalogue's own row is played";
    EXPECT_EQ(GameManagers::gameMode, GameMode::EXPERT);
    EXPECT_EQ(run.row->threeModeInfo.currentMode, GameMode::EXPERT);
    // The row carries a record for each mode, and the one being played has to be that of the
    // chosen mode.
    EXPECT_EQ(run.row->threeModeInfo.playingMode, run.row->threeModeInfo.expert);

    engine::Object* screen = gameplayScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen, run.screen.root);
    EXPECT_NE(screen->get<GameController>(), nullptr);
    ASSERT_NE(run.screen.controller, nullptr);
    for (engine::Object* part : picker_->titleParts) EXPECT_FALSE(part->activeInHierarchy()) << part->name;
    engine::Object* prefetch = scene().root().find("TitleCard/TrailerPrefetch");
    // The prefetcher sits under TitleCard and has to stay active, so starting a song may hide the
    // card's parts but not the TitleCard object itself.
    ASSERT_NE(prefetch, nullptr);
    EXPECT_TRUE(prefetch->activeInHierarchy()) << "trailers keep coming down during play";
    EXPECT_NE(prefetch->get<TrailerPrefetcher>(), nullptr);

    // The run gets going by itself, as it does from the command line.
    frames(180);
    // The 180 frames are three seconds of game time, in which the run has to start without any
    // input.
    EXPECT_EQ(run.screen.controller->flagGameState, GameState::ISPLAYING);
    // Keys during play belong to the game: Enter neither restarts nor leaves.
    press(Key::Enter);
    press(Key::Back);
    // The same address means the screen was neither rebuilt nor removed. On the card the back key
    // would quit, so a count of 0 shows that the card does not act on keys during play.
    EXPECT_EQ(gameplayScreen(), screen);
    EXPECT_EQ(quits_, 0);
}

TEST_F(SongPickerTest, TheCardAndThePlayScreenColourTheLanesAlike) {
    // The card's arrows float over its lanes, left to right.
    std::vector<engine::Color> card;
    engine::Object* field = scene().root().find("TitleCard/Field");
    ASSERT_NE(field, nullptr);
    // The colours are collected in child order, so the arrows must have been added from left to
    // right for card[lane] to match the lane.
    for (const auto& child : field->children())
        if (child->name == "Arrow") card.push_back(child->find("Body")->get<engine::Sprite>()->color);
    // Stops the test before the loop below could index past the end of card.
    ASSERT_EQ(card.size(), 4u);

    press(Key::Enter);
    ASSERT_TRUE(picker_->isPlaying());
    const InGameController& c = *picker_->run()->screen.controller;
    ASSERT_FALSE(c.tilesPool.empty());
    for (std::size_t lane = 0; lane < 4; ++lane) {
        // Only the first tile of the pool is looked at, with its alpha included in the comparison.
        EXPECT_EQ(c.tilesPool.front()->arrows[lane]->color, card[lane]) << "the notes of lane " << lane;
        const engine::Object* receptor = c.laneMarks[lane]->find("Receptor");
        ASSERT_NE(receptor, nullptr);
        // A receptor may be drawn translucent, so its alpha is set to full before comparing and
        // only the colour itself counts.
        EXPECT_EQ(receptor->get<engine::Sprite>()->color.withAlpha(1.0f), card[lane]) << "the receptor of lane " << lane;
    }
}

TEST_F(SongPickerTest, LockedSongsShowTheLockAndDoNotStart) {
    for (int i = 0; i < 7; ++i) press(Key::Left); // 18 .. 12
    EXPECT_EQ(songLabel(), "12. Marbrel");
    // If this song were ever unlocked in the catalogue, the checks below would mean nothing, so
    // the test stops here.
    ASSERT_FALSE(picker_->selectedSong()->isUnlock());
    EXPECT_EQ(playLabel(), "Locked");
    EXPECT_TRUE(picker_->lockMark->activeInHierarchy());
    // Both ways to start, key and button, must respect the lock.
    press(Key::Enter);
    tap(*picker_->playButton);
    EXPECT_FALSE(picker_->isPlaying());
    EXPECT_EQ(gameplayScreen(), nullptr);
    for (engine::Object* part : picker_->titleParts) EXPECT_TRUE(part->activeInHierarchy());

    // The unlocked neighbour shows that the lock display follows the selection, and that Space
    // starts a song as Enter does.
    press(Key::Left);
    EXPECT_EQ(songLabel(), "11. Quenby");
    EXPECT_EQ(playLabel(), "Tap to play");
    EXPECT_FALSE(picker_->lockMark->activeInHierarchy());
    press(Key::Space);
    EXPECT_TRUE(picker_->isPlaying());
}

// One lost run per way back, each on song 2 without steering (three misses end it).
TEST_F(SongPickerTest, AfterTheRunEndsEnterBackOrATapReturnToTheCardOnTheSongPlayed) {
    press(Key::Right);
    const std::vector<std::pair<const char*, std::function<void()>>> ways = {
        {"enter", [this] { press(Key::Enter); }},
        {"back", [this] { press(Key::Back); }},
        {"tap", [this] { tapAt({540, 1500}); }},
    };
    // Each pass relies on the one before having returned to the card with song 2 still selected.
    for (const auto& [name, giveInput] : ways) {
        SCOPED_TRACE(name);
        press(Key::Down); // a different mode each time: HARD, EXPERT, NORMAL
        const GameMode mode = picker_->mode();
        press(Key::Enter);
        ASSERT_TRUE(picker_->isPlaying());
        ASSERT_TRUE(runUntilEnded()) << "song 2 unsteered is lost well within 90 s";
        // Refers to the run that the second input below ends, so it must not be used after that.
        const app::SongLaunch& run = *picker_->run();
        EXPECT_EQ(run.screen.controller->flagGameState, GameState::GAMEOVER);
        EXPECT_TRUE(run.screen.gameController->isGameOverScreenShow());
        EXPECT_EQ(GameManagers::gameMode, mode);

        // Straight after the banner appears input is ignored, then it leaves.
        giveInput();
        EXPECT_TRUE(picker_->isPlaying());
        // Both kinds of input take two frames, so the first one has already used up a little of
        // the grace time. That covers the fraction of a frame the cast drops.
        frames(static_cast<int>(SongPicker::END_GRACE_SECONDS * 60));
        giveInput();
        expectTitleCardShown();
        EXPECT_EQ(songLabel(), "2. Wimbrel");
        // The kept mode is also what lets the next pass step on to a different one.
        EXPECT_EQ(picker_->mode(), mode);
        EXPECT_EQ(quits_, 0) << "leaving the run does not quit";
    }
    // On the card, the back key quits.
    press(Key::Back);
    // Exactly one quit in total: none of the three returns to the card added to the count.
    EXPECT_EQ(quits_, 1);
}

} // namespace
