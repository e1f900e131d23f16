// Rewarded videos: every request records what the next payout is for and waits for a loaded
// video (looking at 0, 1, 3 and 6 s), the ads facade reports loaded, paid and closed, and the
// payout follows the recorded kind: music notes, diamonds, a song unlock, the doubled reward, or
// the resume of a lost run.
#include "catalogue/SongDataModel.hpp"
#include "engine/Log.hpp"
#include "engine/Object.hpp"
#include "engine/Scene.hpp"
#include "menu/LevelSceneController.hpp"
#include "screens/GameController.hpp"
#include "services/AdsHelper.hpp"
#include "services/AdsProvider.hpp"

void LevelSceneController::requestMusicNoteByViewingVideoAds() {
    rewardType = RewardType::MUSIC_NOTE;
    handleVideoAds();
    playClickSound();
}

void LevelSceneController::requestDiamondByViewingVideoAds() {
    rewardType = RewardType::DIAMOND;
    handleVideoAds();
    playClickSound();
}

void LevelSceneController::watchVideoToUnlockSong() {
    rewardType = RewardType::UNLOCK_SONG;
    handleVideoAds();
    playClickSound();
}

void LevelSceneController::watchVideoToDoubleReward(int scoreBeRewarded) {
    scoreReward = scoreBeRewarded;
    rewardType = RewardType::DOUBLE_REWARD;
    handleVideoAds();
    playClickSound();
}

void LevelSceneController::watchVideoToResumeGame() {
    engine::Log::debug("watch videos to resume game");
    rewardType = RewardType::RESUME_GAME;
    handleVideoAds();
    playClickSound();
}

void LevelSceneController::handleVideoAds() {
    // A new video: whatever the last one left behind no longer counts.
    isGetRewarded = false;
    startRoutine(showCircleErrorIfCannotShowAds(), "videoAds");
}

engine::Routine LevelSceneController::showCircleErrorIfCannotShowAds() {
    if (dialogLoading) dialogLoading->setActive(true);
    if (circleError) circleError->setActive(true);
    if (msg) msg->setActive(false);
    noVideoShown_ = false;
    bool success = false;
    if (!isVideoAdsLoaded && adsHelper) adsHelper->requestRewardVideo();
    int attempts = 0;
    co_await engine::seconds(0.0f);
    while (true) {
        if (isVideoAdsLoaded) {
            showVideoAds();
            success = true;
            break;
        }
        ++attempts;
        if (attempts >= VIDEO_LOOKS) break;
        co_await engine::seconds(static_cast<float>(attempts));
    }
    if (circleError) circleError->setActive(false);
    if (success) {
        if (dialogLoading) dialogLoading->setActive(false);
    } else {
        if (msg) msg->setActive(true);
        noVideoShown_ = true;
        if (adsHelper) adsHelper->requestRewardVideo();
    }
}

void LevelSceneController::hideLoadingAndDialogErrorContent() {
    if (circleError) circleError->setActive(false);
    if (msg) msg->setActive(false);
    if (dialogLoading) dialogLoading->setActive(false);
    cancelTag("videoAds");
    playClickSound();
    // A lost run waiting for a video that never came would stay frozen on its countdown: the
    // player goes back to the offer, its count going on from where it stopped.
    if (rewardType == RewardType::RESUME_GAME)
        if (GameController* gc = playScreen()) gc->resumeCountdownOffer();
    noVideoShown_ = false;
}

void LevelSceneController::onVideoAdsLoaded() { isVideoAdsLoaded = true; }

void LevelSceneController::onVideoAdsClosed() {
    if (rewardType == RewardType::RESUME_GAME && !isGetRewarded) startRoutine(iecloseCountdownWithoutResume());
    isVideoAdsLoaded = false;
    if (adsHelper) adsHelper->requestRewardVideo();
}

void LevelSceneController::onVideoAdRewarded() {
    switch (rewardType) {
    case RewardType::MUSIC_NOTE:
        gameManagers.setTotalMusicNote(MUSIC_NOTE_REWARD);
        cPlayCoinSound();
        break;
    case RewardType::DIAMOND:
        gameManagers.setTotalDiamond(DIAMOND_REWARD);
        cPlayCoinSound();
        break;
    case RewardType::UNLOCK_SONG:
        if (btnUnlock) btnUnlock->setActive(false);
        // A mode unlocked by its video keeps its own flag too, or the dialog would offer the
        // same unlock again.
        if (pendingModeVideo_ && mode) mode->isUnlock = true;
        pendingModeVideo_ = false;
        doUnlockSong();
        if (dialogDifficulty && dialogDifficulty->activeSelf()) renderStarDialogDifficulty();
        break;
    case RewardType::DOUBLE_REWARD:
        gameManagers.setTotalMusicNote(scoreReward);
        cPlayCoinSound();
        break;
    case RewardType::RESUME_GAME:
        resumeGame();
        break;
    }
    updateTextTotalDiamondAndNote();
    engine::Log::debug(std::string("on video rewarded ") + rewardTypeName(rewardType));
}

void LevelSceneController::resumeGame() {
    startRoutine(ieRewardResumeGame());
    isGetRewarded = true;
}

engine::Routine LevelSceneController::ieRewardResumeGame() {
    co_await engine::nextFrame();
    // A network may pay before its video is closed: the run's countdown waits until the player
    // is back, or the run would go on, and be lost, under the ad.
    while (AdsProvider::of(scene()).isShowingAd()) co_await engine::nextFrame();
    if (GameController* gc = playScreen()) gc->resumeGame();
}

engine::Routine LevelSceneController::iecloseCountdownWithoutResume() {
    // The decision waits for both reports, in either order: a payout that comes just after the
    // closing still resumes the run; only when none comes does the run end.
    co_await engine::nextFrame();
    for (float waited = 0.0f; !isGetRewarded && waited < LATE_REWARD_SECONDS; waited += time().deltaTime)
        co_await engine::nextFrame();
    if (isGetRewarded) co_return;
    if (GameController* gc = playScreen()) gc->closeCountDownWithoutResume();
}

void LevelSceneController::showVideoAds() {
    if (adsHelper) adsHelper->showVideoAds();
}

bool LevelSceneController::isRewardVideoLoaded() const { return adsHelper && adsHelper->isRewardVideoLoaded(); }

void LevelSceneController::doUnlockSong() {
    if (!selectedSong) return;
    selectedSong->threeModeInfo.isUnlock = true;
    gameManagers.saveModeInfos(selectedSong->eventID, *selectedSong);
    if (callbackUnlockSong) {
        // Cleared once run: a later video unlock must not run a cell's stale callback.
        Callback cb = std::move(callbackUnlockSong);
        callbackUnlockSong = nullptr;
        cb();
    }
}
