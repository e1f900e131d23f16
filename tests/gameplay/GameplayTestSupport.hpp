#pragma once
// A real gameplay screen on a headless engine, for the gameplay tests: the screen template of the
// app, a temporary data folder, and the generated songs of the build as built-in resources.
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "app/GameplayScreen.hpp"
#include "catalogue/GameManagers.hpp"
#include "catalogue/SongCatalogue.hpp"
#include "catalogue/SongDataModel.hpp"
#include "engine/Engine.hpp"
#include "engine/PreferenceStore.hpp"
#include "engine/Resources.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Sprite.hpp"
#include "gameplay/InGameController.hpp"
#include "gameplay/TileInfo.hpp"
#include "screens/GameController.hpp"
#include "timeline/MusicGameController.hpp"

namespace gameplaytest {

namespace fs = std::filesystem;

inline fs::path resourcesDir() { return fs::path(TAMBERLIT_BINARY_DIR) / "resources"; }
inline bool haveResources() { return fs::exists(resourcesDir() / "Music" / "TutorialInst.chart.json"); }

// A song record that names no chart: the screen starts, but nothing is loaded or spawned, so a
// test places notes itself.
inline std::shared_ptr<SongDataModel> fixtureSong(const std::string& name = "Fixture") {
    return std::make_shared<SongDataModel>(Character_Type::Garrow, Character_Type::Pellam, 1, name, "Test", true,
                                           "none", "Missing/" + name, name + "Inst", name + "InstTrack", 1.0f, 0.0f,
                                           0.0f, ThreeModeInfo(), "none.mp3");
}

class Screen {
public:
    static constexpr float DT = 1.0f / 60.0f;

    // `song`: a catalogue level (1..18) whose generated content is played, or 0 for the fixture.
    explicit Screen(GameMode mode, int level = 0, int width = 1080, int height = 1920) {
        static int serial = 0;
        dir_ = fs::temp_directory_path() /
               ("tamberlit-gameplay-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
        fs::remove_all(dir_);
        engine::EngineConfig config;
        config.headless = true;
        config.dataDir = dir_.string();
        config.displayWidth = width;
        config.displayHeight = height;
        engine::Resources::setRoot(resourcesDir().string());
        engine = engine::Engine::create(config);
        engine::PreferenceStore::reopen(dir_.string());
        GameManagers::gameMode = mode;
        if (level > 0) {
            catalogue.build(gameManagers);
            song = catalogue.getLevelData(level - 1);
        } else {
            song = fixtureSong();
        }
        switch (mode) {
        case GameMode::NORMAL:
            song->threeModeInfo.playModeNormal();
            break;
        case GameMode::HARD:
            song->threeModeInfo.playModeHard();
            break;
        case GameMode::EXPERT:
            song->threeModeInfo.playModeExpert();
            break;
        }
        engine->scene().instantiate(app::gameplayScreenTemplate(song, &parts), nullptr, "GameplayScreen");
        c = parts.controller;
        gc = parts.gameController;
        gc->startAtOnce = false; // tests start runs themselves
        frame();                 // start(): the pool is made and the song set up
    }
    ~Screen() {
        engine.reset();
        engine::PreferenceStore::instance().close();
        fs::remove_all(dir_);
    }

    void frame(int n = 1) {
        for (int i = 0; i < n; ++i) engine->frame(DT);
    }
    void seconds(float s) { frame(static_cast<int>(s / DT + 0.5f)); }
    engine::Scene& scene() { return engine->scene(); }
    engine::Input& input() { return engine->scene().input(); }

    // Runs frames until `pred` holds or `limitSeconds` of game time pass; true when it held.
    template <class Pred>
    bool runUntil(Pred pred, float limitSeconds) {
        const int limit = static_cast<int>(limitSeconds / DT);
        for (int i = 0; i < limit; ++i) {
            if (pred()) return true;
            frame();
        }
        return pred();
    }

    // Takes a tile from the pool and puts it on the field as a player (or opponent) note in
    // `lane`, at height `y` in the tile layer.
    TileInfo* place(int lane, float y, int payload = 1) {
        TileInfo* t = c->tilesPool.back();
        c->tilesPool.pop_back();
        t->resetScale();
        t->resetClickable();
        t->setPosition(lane, y - t->transform().localPosition.y, payload, -1);
        c->addNotesToTrackList(t);
        return t;
    }
    // Puts the crosshair line at field height `y` (by moving the camera) and at local x `x`.
    void aim(float x, float y) {
        c->target->transform.localPosition.x = x;
        c->tileCamera->transform().localPosition.y = y - c->target->transform.localPosition.y;
    }

    std::unique_ptr<engine::Engine> engine;
    GameManagers gameManagers;
    SongCatalogue catalogue;
    std::shared_ptr<SongDataModel> song;
    app::GameplayScreen parts;
    InGameController* c = nullptr;
    GameController* gc = nullptr;

private:
    fs::path dir_;
};

} // namespace gameplaytest
