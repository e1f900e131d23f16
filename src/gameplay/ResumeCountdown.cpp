// The resume offer after a lost run: the countdown, the video it offers, and rewinding the run
// to just before the last saved hit with every life back.
#include <algorithm>

#include "catalogue/SongDataModel.hpp"
#include "engine/Log.hpp"
#include "engine/render/Camera.hpp"
#include "gameplay/CountdownView.hpp"
#include "gameplay/InGameController.hpp"
#include "gameplay/TileInfo.hpp"
#include "timeline/MusicGameController.hpp"

void InGameController::showCountDownView() {
    auto endRun = [this] {
        musicGameController->stop();
        immediatelyShowGameOver();
    };
    if (myCountDown && rootController && rootController->isVideoAdsLoaded())
        myCountDown->DoCountDown(endRun);
    else
        endRun();
}

void InGameController::showVideoAdsToResumeGame() {
    if (myCountDown) myCountDown->StopCountdown();
    if (rootController) rootController->watchVideoResumeGame();
}

void InGameController::continuePlaying() {
    if (myCountDown) {
        myCountDown->StopCountdown();
        myCountDown->hideCountDownView();
    }
    animateCameraBack();
    resetLongNoteFirstPosition();
    addNoteMissedBack();
    resetTargetPosition();
    clearTouch();
    ++resumesTaken;
    auto resume = [this] {
        resetOnResume();
        flagGameState = GameState::ISPLAYING;
        if (savedCamPos->audioTime != 0.0f)
            musicGameController->ResumeAfter(RESUME_MUSIC_DELAY);
        else
            musicGameController->playDelay1Seconds();
    };
    if (rootController)
        rootController->countDownStartGame(resume);
    else
        resume();
}

void InGameController::stopCountdown() {
    if (myCountDown) {
        myCountDown->StopCountdown();
        myCountDown->hideCountDownView();
    }
    showGameOver();
}

void InGameController::animateCameraBack() {
    // The saved music time (0.1 s after the hit) and the camera (a little before it) do not match:
    // from them the notes would cross tens of milliseconds off the music. The music goes back to
    // the time the rewound camera stands for, plus the travel of the wait before it resumes.
    float audioTime = savedCamPos->audioTime;
    if (audioTime != 0.0f) {
        const float pitch = songData ? songData->pitch : 1.0f;
        const float hitTime = audioTime - ONE_HIT_LEAD_SECONDS;
        audioTime = hitTime - REWIND_SECONDS * scaleDistance * pitch + RESUME_MUSIC_DELAY * pitch;
    }
    musicGameController->setAudioTime(audioTime);
    tileCamera->transform().localPosition = savedCamPos->cameraPos;
}

void InGameController::resetLongNoteFirstPosition() {
    if (trackedNotes.empty()) return;
    TileInfo* first = trackedNotes.front();
    if (!first->isLongNote()) return;
    // The hold under way at the loss cannot be taken up again halfway: it goes back to the pool
    // (left out of every list, it would be lost to the pool for the rest of the screen's life).
    trackedNotes.erase(trackedNotes.begin());
    first->Reset();
    tilesPool.push_back(first);
}

void InGameController::addNoteMissedBack() {
    for (auto it = trackedPosNotesMissed.rbegin(); it != trackedPosNotesMissed.rend(); ++it) {
        TileInfo* t = *it;
        if (t->sample > savedCamPos->tileSample) {
            trackedNotes.insert(trackedNotes.begin(), t);
        } else {
            t->Reset();
            tilesPool.push_back(t);
        }
        ++countNotePressed;
    }
    trackedPosNotesMissed.clear();
}

void InGameController::resetTargetPosition() {
    engine::Vec3& p = target->transform.localPosition;
    p = {0.0f, p.y, p.z};
}

void InGameController::resetOnResume() {
    countNoteMissed = 0;
    if (rootController) {
        rootController->resetStarLives();
        // The lives counter reads its full count again, like the hearts.
        rootController->updateTextNoteMissed();
    }
}
