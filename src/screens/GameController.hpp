#pragma once
// The play screen's controller. This first cut holds what a run needs around it: the song handed
// over, the heads-up display (notes hit out of total, lives left, three hearts), the vibration
// switch, the run's automatic start, and a plain banner for the end of a run. The song details,
// start countdown, results screen and navigation come with the play-screen flow.
#include <array>
#include <memory>
#include <string>

#include "engine/Component.hpp"

namespace engine {
class Object;
class Text;
} // namespace engine

class InGameController;
struct SongDataModel;

class GameController : public engine::Component {
public:
    std::shared_ptr<SongDataModel> levelData;        // the song being played (a catalogue row)
    InGameController* inGameController = nullptr;    // found below this object at start if not wired
    engine::Text* statNotePressed = nullptr;         // "57/312"
    engine::Text* statNoteMissed = nullptr;          // lives left out of the maximum, "2/3"
    std::array<engine::Object*, 3> starLives{};      // the hearts; they go from index 2 downwards
    engine::Text* banner = nullptr;                  // "GAME OVER" / "LEVEL COMPLETE"
    bool startAtOnce = true;                         // no countdown yet: play as soon as the song is ready

    void setLevelData(std::shared_ptr<SongDataModel> data) { levelData = std::move(data); }

    void start() override;
    void update() override;

    void updateTextNotePressed();
    void updateTextNoteMissed();
    void updateHeartLivesVisible(int pos);
    void resetStarLives();
    bool isVibrate() const;

    // End of a run.
    void showGameOverScreen();
    bool isGameOverScreenShow() const { return gameOverShown_; }
    void animateOpenDecorsLevelComplete();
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
