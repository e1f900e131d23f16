#pragma once
// Starting a run of one catalogue song on a play screen of its own, without the menu (for tests
// and benchmarks): the run's difficulty is set, the gameplay screen is made at the scene root,
// and the run starts without waiting for a tap on the detail panel. The game itself launches
// songs through the menu (LevelSceneController).
#include <memory>
#include <optional>
#include <string>

#include "app/GameplayScreen.hpp"
#include "catalogue/CatalogueTypes.hpp"

namespace engine {
class Object;
class Scene;
} // namespace engine

struct SongDataModel;

namespace app {

class Autoplay;

struct SongLaunch {
    std::shared_ptr<SongDataModel> row; // the catalogue row being played
    GameMode mode = GameMode::NORMAL;
    GameplayScreen screen;   // its wiring; screen.root is what to destroy at the end
    Autoplay* bot = nullptr; // the steering bot, on its own object, when asked for

    // Sets GameManagers::gameMode and the row's playing mode, then instantiates the gameplay
    // screen for `row`. With `autoplay` the bot's object is made first, so the touches it feeds
    // reach the gameplay's touch step in the same frame.
    static SongLaunch start(engine::Scene& scene, std::shared_ptr<SongDataModel> row, GameMode mode,
                            bool autoplay = false);

    // Destroys the gameplay screen (and the bot), at the end of the frame.
    void finish(engine::Scene& scene);

    // "normal", "hard", "expert" (the command line's words) and back.
    static std::optional<GameMode> parseMode(const std::string& word);
    static const char* modeWord(GameMode mode);
};

} // namespace app
