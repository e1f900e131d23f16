// The flow around a run on the play screen: the song's detail panel, the three-step start
// countdown, the touch-sensitivity panel (which is also the pause panel), and the ways on after
// a run: retry, the next song and home.
#include <string>

#include "catalogue/SongDataModel.hpp"
#include "engine/Input.hpp"
#include "engine/Log.hpp"
#include "engine/Object.hpp"
#include "engine/Scene.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/render/Text.hpp"
#include "engine/tween/Tweens.hpp"
#include "engine/ui/Slider.hpp"
#include "engine/ui/UIImage.hpp"
#include "gameplay/CountdownView.hpp"
#include "gameplay/InGameController.hpp"
#include "screens/GameController.hpp"
#include "screens/MenuTarget.hpp"

using engine::Sequence;
using engine::Tween;

void GameController::showLevelDetail() {
    if (!decorWaitScreen) return;
    decorWaitScreen->setActive(true);
    Tween::scaleX(*decorWaitScreen, 1.0f, 0.3f)->setEase(engine::Ease::InOutCirc);
}

void GameController::hideLevelDetail() {
    if (!decorWaitScreen || !decorWaitScreen->activeSelf()) return; // a second tap on a closing panel
    if (levelManagers) levelManagers->playClickSound();
    decorWaitScreen->setActive(false);
    countDownStartGame();
}

std::shared_ptr<Sequence> GameController::buildCountdown(std::function<void()> atEnd) {
    if (countdown_ && countdown_->isActive()) countdown_->kill(false);
    auto seq = Sequence::create(object());
    for (int i = 0; i < 3; ++i) {
        engine::Text* t = texts[static_cast<std::size_t>(i)];
        const float at = COUNTDOWN_STEP_SECONDS * static_cast<float>(i);
        seq->insertCallback(at, [this, i] { playSound(intros[static_cast<std::size_t>(i)]); });
        if (!t) continue;
        engine::Object& o = t->object();
        o.setActive(true);
        t->setAlpha(0.0f);
        o.transform.localScale = {1.0f, 1.0f, 1.0f};
        seq->insert(at, Tween::fade(o, *t, 1.0f, 0.1f));
        seq->insert(at + 0.1f, Tween::fade(o, *t, 0.0f, 0.6f));
        seq->insert(at, Tween::scale(o, 1.5f, COUNTDOWN_STEP_SECONDS));
    }
    seq->onComplete([this, atEnd = std::move(atEnd)] {
        playSound(intros[3]);
        if (atEnd) atEnd();
    });
    countdown_ = seq;
    return seq;
}

void GameController::fadeOutBlackScreen(std::function<void()> then) {
    if (!blackScreen) {
        if (then) then();
        return;
    }
    Tween::fade(blackScreen->object(), *blackScreen, 0.0f, 0.1f)->onComplete([this, then = std::move(then)] {
        blackScreen->setAlpha(BLACK_SCREEN_ALPHA);
        blackScreen->object().setActive(false);
        if (then) then();
    });
}

void GameController::countDownStartGame() {
    resultsPaid_ = false;
    buildCountdown([this] { startRoutine(startWhenReady()); });
}

engine::Routine GameController::startWhenReady() {
    // A tap on the detail panel can come before the song's chart is loaded and primed; the run
    // then starts as soon as it is.
    while (inGameController && !inGameController->isSongReady()) co_await engine::nextFrame();
    if (inGameController) inGameController->startGame();
    fadeOutBlackScreen(nullptr);
}

void GameController::countDownStartGame(std::function<void()> onComplete) {
    if (blackScreen && !blackScreen->object().activeSelf()) blackScreen->object().setActive(true);
    buildCountdown([this, onComplete = std::move(onComplete)] { fadeOutBlackScreen(onComplete); });
}

bool GameController::isTouchSensitiveShown() const { return rootTouchSensitive && rootTouchSensitive->activeSelf(); }

void GameController::openTouchSensitive() {
    if (!inGameController || inGameController->isGameOver()) return;
    if (isTouchSensitiveShown()) return;
    // A playing run is paused (and later resumed) by the panel; one waiting on its detail panel
    // has nothing to pause.
    pausedByPanel_ = inGameController->flagGameState == GameState::ISPLAYING;
    const bool onDetail = decorWaitScreen && decorWaitScreen->activeInHierarchy();
    if (!pausedByPanel_ && !onDetail) return;
    if (pausedByPanel_) inGameController->pauseGame();
    if (sensitiveSlider) sensitiveSlider->setValueWithoutNotify(gameManagers.getTouchSensitiveValue());
    if (rootTouchSensitive) rootTouchSensitive->setActive(true);
}

void GameController::closeTouchSensitive() {
    if (rootTouchSensitive) rootTouchSensitive->setActive(false);
    keepTouchSensitive();
    if (pausedByPanel_ && inGameController) inGameController->resumeGame();
    pausedByPanel_ = false;
}

void GameController::keepTouchSensitive() {
    if (!sensitiveSlider) return;
    gameManagers.setTouchSensitiveValue(sensitiveSlider->value());
    if (inGameController) inGameController->touchSensitive = sensitiveSlider->value();
}

void GameController::resetDefaultTouchSensitive() {
    if (sensitiveSlider) sensitiveSlider->setValueWithoutNotify(1.0f);
    gameManagers.setTouchSensitiveValue(1.0f);
    if (inGameController) inGameController->touchSensitive = 1.0f;
}

void GameController::findAndPlayNextSong() {
    if (!levelManagers) return;
    levelManagers->reloadAds();
    levelManagers->playNextSong();
}

void GameController::BackToHome() {
    if (!levelManagers) return;
    levelManagers->reloadAds();
    levelManagers->OpenLevelScreen();
}

void GameController::tryAgain() {
    restoreToOldPosition();
    if (levelCompletedScreen && levelCompletedScreen->activeSelf()) levelCompletedScreen->setActive(false);
    if (rootTouchSensitive) rootTouchSensitive->setActive(false);
    // From the pause panel over the detail panel, a retry is the start: the detail panel goes
    // with the countdown, as a tap on it would take it.
    if (decorWaitScreen) decorWaitScreen->setActive(false);
    pausedByPanel_ = false;
    if (blackScreen) blackScreen->object().setActive(true);
    resetStarLives();
    if (inGameController) inGameController->Restart();
    resetProgressBar();
    lastTimeUpdateMeteor = static_cast<float>(time().time);
    countDownStartGame();
}

void GameController::showLoadFailed(const std::string& message) {
    if (levelManagers && levelManagers->songCouldNotLoad()) return;
    engine::Log::error(message);
    if (decorWaitScreen) decorWaitScreen->setActive(false);
    if (loadFailedText) loadFailedText->text = message;
    if (loadFailedPanel) loadFailedPanel->setActive(true);
    if (onLoadFailed) onLoadFailed(message);
}

void GameController::resumeCountdownOffer() {
    if (inGameController && inGameController->myCountDown && inGameController->flagGameState == GameState::GAMEOVER)
        inGameController->myCountDown->resumeCount();
}
