#pragma once
// The whole game in one headless engine, as the player meets it: the menu scene with its real
// screens, a temporary data folder, the built songs, and the simulated ad network. Taps go
// through the engine's input to the controls' own Buttons.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "app/Autoplay.hpp"
#include "app/MenuScene.hpp"
#include "catalogue/GameManagers.hpp"
#include "catalogue/SongDataModel.hpp"
#include "engine/Engine.hpp"
#include "engine/Input.hpp"
#include "engine/PreferenceStore.hpp"
#include "engine/Settings.hpp"
#include "engine/render/Text.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/ScrollList.hpp"
#include "engine/ui/UIImage.hpp"
#include "gameplay/CountdownView.hpp"
#include "gameplay/InGameController.hpp"
#include "menu/LevelSceneController.hpp"
#include "screens/GameController.hpp"

namespace sessiontest {

namespace fs = std::filesystem;

inline bool haveResources() {
    return fs::exists(fs::path(TAMBERLIT_BINARY_DIR) / "resources" / "Music" / "WimbrelInst.chart.json");
}

// Feeds input from inside the frame: the engine begins every frame by ageing the last one's
// touches, so a touch put in before the frame would never be seen as new. Made before the menu,
// its input reaches every screen in the same frame.
class InputFeeder : public engine::Component {
public:
    std::vector<std::function<void(engine::Input&)>> pending;
    void update() override {
        auto now = std::move(pending);
        pending.clear();
        for (auto& f : now) f(scene().input());
    }
};

class Session {
public:
    static constexpr float DT = 1.0f / 60.0f;

    // `settings`: engine setting overrides for this session (ads timings, fill rate, ...).
    explicit Session(std::initializer_list<std::pair<const char*, const char*>> settings = {}) {
        static int serial = 0;
        data_ = fs::temp_directory_path() /
                ("tamberlit-session-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
        fs::remove_all(data_);
        engine::Settings::instance().clearOverrides();
        // The title card gives way at once: sessions start on the list (a test may ask otherwise).
        engine::Settings::instance().set("splashSeconds", "0");
        for (const auto& [k, v] : settings) engine::Settings::instance().set(k, v);
        start();
    }
    ~Session() {
        engine_.reset();
        engine::PreferenceStore::instance().close();
        engine::Settings::instance().clearOverrides();
        fs::remove_all(data_);
    }

    // Starts the game (again, on the same data folder: a restart).
    void start() {
        engine_.reset();
        engine::EngineConfig config;
        config.headless = true;
        config.dataDir = data_.string();
        config.resourcesDir = TAMBERLIT_BINARY_DIR "/resources";
        engine_ = engine::Engine::create(config);
        engine::PreferenceStore::reopen(data_.string());
        // The feeder and the bot come before the menu so their input reaches the screens in the
        // same frame.
        feeder = &scene().createObject("InputFeeder").add<InputFeeder>();
        bot = &scene().createObject("Autoplay").add<app::Autoplay>();
        bot->enabled = false;
        menuScene = app::buildMenuScene(scene());
        menu = menuScene.controller;
        menu->onPlayScreenCreated = [this](engine::Object& screen) {
            gc = screen.get<GameController>();
            c = gc ? gc->inGameController : nullptr;
            bot->menu = menu;
        };
        frame(2); // the title card gives way to the list
    }

    engine::Scene& scene() { return engine_->scene(); }
    void frame(int n = 1) {
        for (int i = 0; i < n; ++i) {
            engine_->frame(frameSeconds);
            // A play screen the menu let go of (home, a song reloaded) is gone after the frame:
            // the pointers to it must not outlive it.
            if (gc && menu->playScreen() != gc) {
                gc = nullptr;
                c = nullptr;
            }
        }
    }
    void seconds(float s) { frame(static_cast<int>(s / frameSeconds + 0.5f)); }
    template <class Pred>
    bool runUntil(Pred pred, float limitSeconds) {
        for (int i = 0; i < static_cast<int>(limitSeconds / frameSeconds) && !pred(); ++i) frame();
        return pred();
    }

    engine::Object* find(const std::string& path) { return scene().root().find(path); }
    // Taps the centre of a UI element: the finger down one frame, up the next.
    void tap(const engine::Object& element) {
        const auto placement = engine::RectTransform::placementOf(element);
        const engine::Vec2 at = placement.toPixels.apply(placement.rect.center());
        feeder->pending.push_back([at](engine::Input& in) { in.touchDown(TAP_FINGER, at); });
        frame();
        feeder->pending.push_back([at](engine::Input& in) { in.touchUp(TAP_FINGER, at); });
        frame();
    }
    bool tap(const std::string& path) {
        engine::Object* o = find(path);
        if (!o || !o->activeInHierarchy()) return false;
        tap(*o);
        return true;
    }
    void pressKey(engine::Key k) {
        feeder->pending.push_back([k](engine::Input& in) { in.setKey(k, true); });
        frame();
        feeder->pending.push_back([k](engine::Input& in) { in.setKey(k, false); });
        frame();
    }

    engine::ScrollList& list() { return *menu->loopScrollRect; }
    // The list's cell showing catalogue row `level`, scrolled into view first.
    engine::Object* cellOf(int level) {
        if (!list().cellShowing(level - 1)) {
            list().scrollToIndex(level - 1);
            frame();
        }
        return list().cellShowing(level - 1);
    }
    // Taps a control of row `level`'s cell, e.g. "Unlocked/Play" or "Locked/Pay".
    bool tapInCell(int level, const std::string& control) {
        engine::Object* cell = cellOf(level);
        engine::Object* o = cell ? cell->find(control) : nullptr;
        if (!o || !o->activeInHierarchy()) return false;
        tap(*o);
        return true;
    }

    // Launches a song through the menu as the list's launch control and difficulty choice do.
    void launch(int level, GameMode mode) {
        std::shared_ptr<SongDataModel> row = menu->getLevelData(level - 1);
        ASSERT_TRUE(row);
        menu->selectedSong = row;
        switch (mode) {
        case GameMode::NORMAL:
            menu->modeNormal(row);
            break;
        case GameMode::HARD:
            menu->modeHard();
            break;
        case GameMode::EXPERT:
            menu->modeExpert();
            break;
        }
        ASSERT_NE(gc, nullptr) << "a built-in song opens its play screen at once";
    }
    // Taps the detail panel and waits for the countdown: the run is playing after it.
    void startRun() {
        ASSERT_TRUE(gc->decorWaitScreen->activeInHierarchy());
        tap(*gc->decorWaitScreen);
        ASSERT_TRUE(runUntil([&] { return c->flagGameState == GameState::ISPLAYING; }, 5.0f));
    }
    // Parks the crosshair at the edge, out of reach of every lane, until the run is lost.
    bool loseRun(float limit = 120.0f) {
        bot->enabled = false;
        return runUntil(
            [&] {
                if (c->flagGameState == GameState::ISPLAYING)
                    c->target->transform.localPosition.x = c->camWidth - c->myTarget.halfWidthInWP;
                return c->flagGameState == GameState::GAMEOVER && c->myCountDown->object().activeInHierarchy();
            },
            limit);
    }
    bool adShown() { return find("AdCard") != nullptr; }
    // Waits for the ad card and closes it after `watchSeconds` (a video pays once its time is up).
    bool watchAd(float watchSeconds) {
        if (!runUntil([&] { return adShown(); }, 10.0f)) return false;
        seconds(watchSeconds);
        return tap("AdCard/Close") && runUntil([&] { return !adShown(); }, 1.0f);
    }
    std::string textOf(const std::string& path) {
        engine::Object* o = find(path);
        engine::Text* t = o ? o->findInChildren<engine::Text>() : nullptr;
        return t ? t->text : "<none>";
    }

    static constexpr int TAP_FINGER = 7; // apart from the bot's finger 0
    float frameSeconds = DT;             // the length of every frame the session runs
    std::unique_ptr<engine::Engine> engine_;
    app::MenuScene menuScene;
    LevelSceneController* menu = nullptr;
    GameController* gc = nullptr;
    InGameController* c = nullptr;
    app::Autoplay* bot = nullptr;
    InputFeeder* feeder = nullptr;
    GameManagers gameManagers;

private:
    fs::path data_;
};

} // namespace sessiontest
