#include "screens/GameController.hpp"

#include <string>

#include "catalogue/GameManagers.hpp"
#include "engine/Log.hpp"
#include "engine/Object.hpp"
#include "engine/render/Text.hpp"
#include "gameplay/InGameController.hpp"
#include "gameplay/MissRule.hpp"
#include "timeline/MusicGameController.hpp"

void GameController::start() {
    if (!inGameController) inGameController = object().findInChildren<InGameController>();
    if (inGameController) inGameController->touchSensitive = GameManagers().getTouchSensitiveValue();
    if (banner) banner->object().setActive(false);
}

void GameController::update() {
    // The hit counter follows the run; the text changes only when the count does.
    if (inGameController && inGameController->countNotePressed != shownPressed_) {
        shownPressed_ = inGameController->countNotePressed;
        updateTextNotePressed();
    }
    if (!startAtOnce || runStarted_ || !inGameController) return;
    if (inGameController->isSongReady() && inGameController->flagGameState == GameState::PREPARE) {
        runStarted_ = true;
        // Started from the scheduler step, after this frame's updates: the camera's first move and
        // the music's one-second delayed start then count from the same frame.
        invoke(&GameController::beginRun, 0.0f);
    }
}

void GameController::beginRun() {
    if (inGameController) inGameController->startGame();
}

void GameController::updateTextNotePressed() {
    if (!statNotePressed || !inGameController) return;
    const int total = inGameController->musicGameController ? inGameController->musicGameController->totalNoteCount : 0;
    statNotePressed->text = std::to_string(inGameController->countNotePressed) + "/" + std::to_string(total);
}

void GameController::updateTextNoteMissed() {
    if (!inGameController) return;
    const int missed = inGameController->countNoteMissed;
    if (statNoteMissed)
        statNoteMissed->text =
            std::to_string(MissRule::livesLeft(missed)) + "/" + std::to_string(MissRule::MAXIMUM_NOTE_MISSED);
    if (missed >= 1 && missed <= 3)
        if (engine::Object* heart = starLives[static_cast<std::size_t>(3 - missed)]) heart->setActive(false);
}

void GameController::updateHeartLivesVisible(int pos) {
    const int idx = 2 - pos;
    if (idx < 0 || idx > 2) return;
    if (engine::Object* heart = starLives[static_cast<std::size_t>(idx)]) heart->setActive(false);
}

void GameController::resetStarLives() {
    for (engine::Object* heart : starLives)
        if (heart) heart->setActive(true);
}

bool GameController::isVibrate() const { return GameManagers().isVibrateOn(); }

void GameController::showBanner(const char* text) {
    if (!banner) return;
    banner->text = text;
    banner->object().setActive(true);
}

void GameController::showGameOverScreen() {
    gameOverShown_ = true;
    engine::Log::info("game over");
    showBanner(GAME_OVER_TEXT);
    if (onRunEnded) onRunEnded(RunEnd::Lost);
}

void GameController::animateOpenDecorsLevelComplete() {
    levelCompleteShown_ = true;
    engine::Log::info("level completed");
    showBanner(LEVEL_COMPLETE_TEXT);
    if (onRunEnded) onRunEnded(RunEnd::Completed);
}
