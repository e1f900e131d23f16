#pragma once
// The play screen's controller. This first cut holds what a run needs around it: the song handed
// over, the heads-up display (notes hit out of total, lives left, three hearts), the vibration
// switch, the run's automatic start, and a plain banner for the end of a run. The song details,
// start countdown, results screen and navigation come with the play-screen flow.
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "engine/Component.hpp"
#include "gameplay/PlayScreenTarget.hpp"

namespace engine {
class Object;
class Text;
} // namespace engine

class InGameController;
struct SongDataModel;

class GameController : public engine::Component, public PlayScreenTarget {
public:
    // How a run ended, for whoever launched it.
    enum class RunEnd { Lost, Completed };

    std::shared_ptr<SongDataModel> levelData;        // the song being played (a catalogue row)
    InGameController* inGameController = nullptr;    // found below this object at start if not wired
    engine::Text* statNotePressed = nullptr;         // "57/312"
    engine::Text* statNoteMissed = nullptr;          // lives left out of the maximum, "2/3"
    std::array<engine::Object*, 3> starLives{};      // the hearts; they go from index 2 downwards
    engine::Text* banner = nullptr;                  // "GAME OVER" / "LEVEL COMPLETE"
    bool startAtOnce = true;                         // no countdown yet: play as soon as the song is ready
    // Called once when the run's end is shown (the game-over or level-complete screen).
    std::function<void(RunEnd)> onRunEnded;

    void setLevelData(std::shared_ptr<SongDataModel> data) { levelData = std::move(data); }

    void start() override;
    void update() override;

    std::shared_ptr<SongDataModel> levelSong() const override { return levelData; }
    void updateTextNotePressed() override;
    void updateTextNoteMissed() override;
    void updateHeartLivesVisible(int pos) override;
    void resetStarLives();
    bool isVibrate() const override;

    // End of a run.
    void showGameOverScreen() override;
    bool isGameOverScreenShow() const override { return gameOverShown_; }
    void animateOpenDecorsLevelComplete() override;
    bool isLevelCompleteShown() const { return levelCompleteShown_; }

    static constexpr const char* GAME_OVER_TEXT = "GAME OVER";
    static constexpr const char* LEVEL_COMPLETE_TEXT = "LEVEL COMPLETE";

private:
    void beginRun();
    void showBanner(const char* text);

    bool runStarted_ = false;
    int shownPressed_ = -1;
    bool gameOverShown_ = false;
    bool levelCompleteShown_ = false;
};
