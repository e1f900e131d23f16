// The results screen that ends every run, lost or completed: stars from the progress reached,
// the reward paid, a better score and stars saved, the double-reward offer; the game-over
// decoration; and the bridge through which the resume offer reaches the gameplay.
#include <string>

#include "catalogue/SongDataModel.hpp"
#include "engine/Log.hpp"
#include "engine/Object.hpp"
#include "engine/Scene.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/render/Text.hpp"
#include "engine/tween/Tweens.hpp"
#include "engine/ui/UIImage.hpp"
#include "gameplay/InGameController.hpp"
#include "screens/GameController.hpp"
#include "screens/MenuTarget.hpp"

using engine::Tween;

int GameController::starsForFill(float fill) { return static_cast<int>(fill / STAR_FILL_STEP); }

int GameController::computeStarGot() const { return starsForFill(progressBar ? progressBar->fillAmount() : 0.0f); }

bool GameController::isGameOverScreenShow() const { return levelCompletedScreen && levelCompletedScreen->activeSelf(); }

void GameController::showGameOverScreen() { openResults(RunEnd::Lost); }

void GameController::animateOpenDecorsLevelComplete() { openResults(RunEnd::Completed); }

void GameController::openResults(RunEnd end) {
    // A run opens its results once and pays once: a timed section can reach completion twice
    // (the fade's callback and the empty-field check).
    if (resultsPaid_) return;
    resultsPaid_ = true;
    ++resultsOpened;
    // A song played to its end earns its stars from a full bar, not from the last half-second
    // sample, which can sit just under a threshold.
    if (end == RunEnd::Completed) maximizeProgressBar();
    engine::Log::info(end == RunEnd::Completed ? "level completed" : "game over");

    if (levelManagers) levelManagers->showAds();
    if (end == RunEnd::Lost) animateOpenDecorsGameOver();
    if (levelCompletedScreen && !levelCompletedScreen->activeSelf()) {
        levelCompletedScreen->setActive(true);
        invoke(&GameController::animateGOElement, 0.5f);
    }
    if (doubleRewardedBtn) doubleRewardedBtn->setActive(levelManagers && levelManagers->videoAdsLoaded());
    {
        // Stars, best score, notes and diamonds reach the file in one transaction: one disk flush
        // instead of one for each, and never a result half saved.
        const auto together = GameManagers::saveTogether();
        const int got = computeStarGot();
        lastStars = got;
        calculateAndDisplayReward(got);
        playSound(asSucccess);
        for (engine::Object* s : stars)
            if (s) s->transform.localScale = {0.0f, 0.0f, 0.0f};
        if (levelData && levelData->threeModeInfo.playingMode && levelData->threeModeInfo.playingMode->starGet < got) {
            levelData->updateNumberStar(gameManagers, got);
            levelData->computeStarReach();
        }
        startRoutine(animateStars(got));
        diamondsPaid = 0;
        if (got == 3) {
            diamondsPaid = REWARD_DIAMONDS;
            if (levelManagers) levelManagers->updateDiamondAndNoteAndSave(0, REWARD_DIAMONDS);
        }
        const int score = inGameController ? inGameController->score : 0;
        if (levelCompleteTitle && levelData) levelCompleteTitle->text = levelData->name;
        if (scoreText) scoreText->text = std::to_string(score);
        setBestScore(score);
    }
    if (onRunEnded) onRunEnded(end);
}

void GameController::calculateAndDisplayReward(int starCount) {
    myReward = starCount >= 1 && starCount <= 3 ? REWARD_NOTES[static_cast<std::size_t>(starCount)] : 0;
    if (textReward) textReward->text = "+" + std::to_string(myReward);
}

void GameController::setBestScore(int score) {
    const int previous = levelData ? levelData->getOldBestScore() : 0;
    bestBefore = previous;
    if (bestScoreText) bestScoreText->text = "BEST: " + std::to_string(previous);
    if (levelData && previous < score) levelData->updateBestScore(gameManagers, score);
    bestAfter = levelData ? levelData->getOldBestScore() : 0;
    if (levelManagers) levelManagers->updateDiamondAndNoteAndSave(myReward, 0);
}

engine::Routine GameController::animateStars(int starsNeeded) {
    co_await engine::seconds(1.0f);
    if (starsNeeded < 1) co_return;
    startRoutine(animateStars(0, starsNeeded));
    if (audioSource && audioSource->object().activeInHierarchy()) {
        audioSource->setClip(clipAnimateStar[static_cast<std::size_t>(std::min(starsNeeded, 3) - 1)]);
        audioSource->play();
    }
}

engine::Routine GameController::animateStars(int starPos, int totalStarAnimate) {
    engine::Object* star = stars[static_cast<std::size_t>(starPos)];
    if (star) {
        star->transform.localScale = {4.4f, 4.4f, 0.0f};
        const float s = starPos == 1 ? 1.0f : 0.8f;
        Tween::scale(*star, engine::Vec3{s, s, 0.0f}, 0.3f)->setEase(engine::Ease::OutCubic);
    }
    co_await engine::seconds(0.4f);
    if (starPos < totalStarAnimate - 1 && starPos < 2) startRoutine(animateStars(starPos + 1, totalStarAnimate));
}

void GameController::doubleYourReward() {
    if (levelManagers) levelManagers->watchVideoToDoubleReward(myReward);
    if (doubleRewardedBtn) doubleRewardedBtn->setActive(false);
}

void GameController::animateCloseDecorsLevelComplete() {
    if (levelManagers) {
        levelManagers->playClickSound();
        levelManagers->reloadAds();
    }
    tryAgain();
}

void GameController::animateGOElement() {
    if (bestScoreText)
        Tween::localMoveX(bestScoreText->object(), 587.4f, 0.3f)->setRelative().setEase(engine::Ease::InQuad);
    if (rewardUI) Tween::localMoveX(*rewardUI, 587.4f, 0.3f)->setRelative().setEase(engine::Ease::InQuad);
}

void GameController::restoreToOldPosition() {
    if (bestScoreText) bestScoreText->object().transform.localPosition = oldPosBestScoreGO;
    if (rewardUI) rewardUI->transform.localPosition = {-589.0f, -253.0f, 0.0f};
    // The game-over decoration goes back out of sight too, ready for the next lost run.
    if (gameOverDecor_ && gameOverDecor_->isActive()) gameOverDecor_->kill(false);
    for (engine::Object* bar : {decorGameOver1, decorGameOver2})
        if (bar) bar->transform.localScale = {0.0f, 1.0f, 1.0f};
    if (gameOverTitle) {
        gameOverTitle->transform.localPosition.x = 700.0f;
        if (engine::Object* decor = gameOverTitle->parent()) decor->setActive(false);
    }
}

void GameController::animateOpenDecorsGameOver() {
    if (!decorGameOver1 || !decorGameOver2 || !gameOverTitle) return;
    // The decoration rests out of sight between lost runs, hidden so no edge of it peeks in.
    if (engine::Object* decor = gameOverTitle->parent()) decor->setActive(true);
    gameOverDecor_ = engine::Sequence::create(object());
    gameOverDecor_->append(Tween::scaleX(*decorGameOver1, 1.0f, 0.2f)->setEase(engine::Ease::InOutCirc))
        .join(Tween::scaleX(*decorGameOver2, 1.0f, 0.2f)->setEase(engine::Ease::InOutCirc))
        .append(Tween::localMoveX(*gameOverTitle, -84.0f, 0.2f)->setEase(engine::Ease::InOutBounce));
}

void GameController::animateCloseDecorsGameOver() {
    if (!decorGameOver1 || !decorGameOver2 || !gameOverTitle) return;
    gameOverDecor_ = engine::Sequence::create(object());
    gameOverDecor_->append(Tween::scaleX(*decorGameOver1, 0.0f, 0.2f)->setEase(engine::Ease::InOutCirc))
        .join(Tween::scaleX(*decorGameOver2, 0.0f, 0.2f)->setEase(engine::Ease::InOutCirc))
        .append(Tween::localMoveX(*gameOverTitle, 700.0f, 0.2f)->setEase(engine::Ease::InOutBounce))
        .onComplete([this] { tryAgain(); });
}

void GameController::watchVideoResumeGame() {
    if (levelManagers) levelManagers->watchVideoToResumeGame();
}

void GameController::resumeGame() {
    // A payout after the run already went to its results resumes nothing.
    if (inGameController && !isGameOverScreenShow()) inGameController->continuePlaying();
}

void GameController::closeCountDownWithoutResume() {
    if (inGameController) inGameController->stopCountdown();
}
