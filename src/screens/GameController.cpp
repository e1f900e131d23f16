#include "screens/GameController.hpp"

#include <string>
#include <utility>

#include "catalogue/SongDataModel.hpp"
#include "engine/Input.hpp"
#include "engine/Log.hpp"
#include "engine/Object.hpp"
#include "engine/Scene.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/render/Text.hpp"
#include "engine/tween/Tweens.hpp"
#include "engine/ui/UIImage.hpp"
#include "gameplay/InGameController.hpp"
#include "gameplay/MissRule.hpp"
#include "screens/MenuTarget.hpp"
#include "services/AdsProvider.hpp"
#include "timeline/MusicGameController.hpp"

void GameController::start() {
    intervalPlayMeteor = 20.0f;
    for (engine::Object* o = object().parent(); o && !levelManagers; o = o->parent())
        for (auto& c : o->components())
            if (auto* menu = dynamic_cast<MenuTarget*>(c.get())) {
                levelManagers = menu;
                break;
            }
    if (bestScoreText) oldPosBestScoreGO = bestScoreText->object().transform.localPosition;
    if (inGameController) inGameController->touchSensitive = gameManagers.getTouchSensitiveValue();
    if (startAtOnce) invoke(&GameController::hideLevelDetail, 0.0f);
}

void GameController::setLevelData(std::shared_ptr<SongDataModel> data) {
    if (blackScreen && !blackScreen->object().activeSelf()) blackScreen->object().setActive(true);
    if (decorWaitScreen && !decorWaitScreen->activeSelf()) decorWaitScreen->setActive(true);
    levelData = std::move(data);
    if (!levelData) return;
    if (songTitleText) songTitleText->text = levelData->name;
    if (songTitleGO) songTitleGO->text = levelData->name;
    if (songSpeedText) {
        const auto& playing = levelData->threeModeInfo.playingMode;
        const int best = playing ? playing->bestScore : 0;
        if (best == 0) {
            static constexpr const char* MODE_NAMES[] = {"NORMAL", "HARD", "EXPERT"};
            songSpeedText->text =
                std::string("DIFFICULTY: ") + MODE_NAMES[static_cast<int>(levelData->threeModeInfo.currentMode)];
        } else {
            songSpeedText->text = "BEST SCORE: " + std::to_string(best);
        }
    }
    // The tutorial's first note comes seconds after the start: a hint says what to do meanwhile.
    if (tutorialHint) tutorialHint->setActive(false);
}

void GameController::reinitGameComponent(std::shared_ptr<SongDataModel> data, Callback callback) {
    setLevelData(data);
    resultsPaid_ = false;
    if (!inGameController) return;
    inGameController->reinitSong(std::move(data), [this, callback = std::move(callback)] {
        showLevelDetail();
        resetProgressBar();
        resetStarLives();
        if (callback) callback();
    });
}

void GameController::update() {
    // The back key during a run opens the pause panel (the sensitivity panel), and closes it again.
    if (scene().input().backKeyDown() && !isGameOverScreenShow() && !AdsProvider::of(scene()).isShowingAd()) {
        if (isTouchSensitiveShown())
            closeTouchSensitive();
        else
            openTouchSensitive();
    }
    // On a keyboard, Enter or Space starts the song from its detail panel as a tap does (not from
    // under the pause panel, which holds back taps on it too).
    const engine::Input& keys = scene().input();
    if ((keys.keyDown(engine::Key::Enter) || keys.keyDown(engine::Key::Space)) && decorWaitScreen &&
        decorWaitScreen->activeInHierarchy() && !isTouchSensitiveShown())
        hideLevelDetail();
    // Switching away from the window mid-song pauses it, so nothing is missed meanwhile; during
    // the start countdown, the song pauses as soon as it begins.
    if (inGameController) {
        const bool playing = inGameController->flagGameState == GameState::ISPLAYING;
        const bool counting = inGameController->flagGameState == GameState::PREPARE && decorWaitScreen &&
                              !decorWaitScreen->activeInHierarchy();
        if (scene().input().focusLost() && counting) pauseAtStart_ = true;
        if (!counting && !playing) pauseAtStart_ = false;
        if (playing && (scene().input().focusLost() || std::exchange(pauseAtStart_, false))) openTouchSensitive();
    }
    // The hit counter follows the run; the text changes only when the count does.
    if (inGameController && inGameController->score != shownPressed_) {
        shownPressed_ = inGameController->score;
        updateTextNotePressed();
    }
    if (tutorialHint && inGameController) {
        // Shown while the tutorial plays and no note has reached the crosshair yet.
        const bool waiting = levelData && levelData->isTutorial() &&
                             inGameController->flagGameState == GameState::ISPLAYING && inGameController->score == 0 &&
                             musicGameController && musicGameController->getAudioTime() < 7.5f;
        if (tutorialHint->activeSelf() != waiting) tutorialHint->setActive(waiting);
    }
    updateProgressAndMeteor();
}

void GameController::updateProgressAndMeteor() {
    const float now = static_cast<float>(time().time);
    if (now - lastTimeUpdatePb > intervalUpdatePb && inGameController && !inGameController->isGameOver()) {
        lastTimeUpdatePb = now;
        const float played = musicGameController ? musicGameController->getPercentagePlaying() : 0.0f;
        // The bar only grows during a run: a fraction that drops (a rewind) never shrinks it.
        if (progressBar && played > progressBar->fillAmount()) progressBar->setFillAmount(played);
        return;
    }
    if (now - lastTimeUpdateMeteor > intervalPlayMeteor) {
        lastTimeUpdateMeteor = now;
        // Drawn from its own source: the engine's generator places the notes, and a meteor must
        // not move them.
        meteorRng_ = meteorRng_ * 6364136223846793005ull + 1442695040888963407ull;
        intervalPlayMeteor = static_cast<float>(20 + static_cast<int>((meteorRng_ >> 33) % 10));
        if (meteorFlight) {
            if (decorMeteor) decorMeteor->setActive(true);
            meteorFlight->restart();
        }
    }
}

int GameController::playerNoteTotal() const { return musicGameController ? musicGameController->playerNoteCount() : 0; }

void GameController::updateTextNotePressed() {
    if (!statNotePressed || !inGameController) return;
    // Player notes only: every hit of one scores SCORE_PER_HIT.
    const int hits = inGameController->score / InGameController::SCORE_PER_HIT;
    statNotePressed->text = std::to_string(hits) + "/" + std::to_string(playerNoteTotal());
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

void GameController::resetProgressBar() {
    if (progressBar) progressBar->setFillAmount(0.0f);
}

void GameController::maximizeProgressBar() {
    if (progressBar) progressBar->setFillAmount(1.0f);
}

bool GameController::isVibrate() const { return gameManagers.isVibrateOn(); }

void GameController::playSound(engine::AudioSource* source) {
    if (!source) return;
    source->stop();
    source->play();
}
