/*
 * Sets up one run of a catalogue row and takes it down again. start sets the mode first, then
 * builds the screen, whose template fills launch.screen, and last connects the bot to that screen.
 * finish destroys what start made.
 */
#include "app/SongLaunch.hpp"

#include "app/Autoplay.hpp"
#include "catalogue/GameManagers.hpp"
#include "catalogue/SongDataModel.hpp"
#include "engine/Scene.hpp"
#include "screens/GameController.hpp"
#include "services/Vibration.hpp"

namespace app {

SongLaunch SongLaunch::start(engine::Scene& scene, std::shared_ptr<SongDataModel> row, GameMode mode, bool autoplay) {
    Vibration::init();
    GameManagers::gameMode = mode;
    switch (mode) {
    case GameMode::HARD:
        row->threeModeInfo.playModeHard();
        break;
    case GameMode::EXPERT:
        row->threeModeInfo.playModeExpert();
        break;
    case GameMode::NORMAL:
        row->threeModeInfo.playModeNormal();
        break;
    }

    SongLaunch launch;
    launch.row = row;
    launch.mode = mode;
    if (autoplay) launch.bot = &scene.createObject("Autoplay").add<Autoplay>();
    engine::Object& root =
        scene.instantiate(gameplayScreenTemplate(std::move(row), &launch.screen), nullptr, "GameplayScreen");
    // finish destroys through screen.root, so it must be set even if the template left it empty.
    if (!launch.screen.root) launch.screen.root = &root;
    // Without a menu around it nobody taps the detail panel: the run starts by itself.
    if (launch.screen.gameController) launch.screen.gameController->startAtOnce = true;
    // The bot is made before the screen, so its controller can only be filled in now.
    if (launch.bot) launch.bot->controller = launch.screen.controller;
    return launch;
}

// Clearing the pointers makes a second call do nothing; row and mode are kept.
void SongLaunch::finish(engine::Scene& scene) {
    if (bot) scene.destroy(bot->object());
    if (screen.root) scene.destroy(*screen.root);
    bot = nullptr;
    screen = {};
}

// Case counts: "Hard" gives nullopt.
std::optional<GameMode> SongLaunch::parseMode(const std::string& word) {
    if (word == "normal") return GameMode::NORMAL;
    if (word == "hard") return GameMode::HARD;
    if (word == "expert") return GameMode::EXPERT;
    return std::nullopt;
}

const char* SongLaunch::modeWord(GameMode mode) {
    switch (mode) {
    case GameMode::HARD:
        return "hard";
    case GameMode::EXPERT:
        return "expert";
    case GameMode::NORMAL:
        break;
    }
    return "normal";
}

} // namespace app
