// The menu scene itself: its start, the currency header, switching to the settings screen, the
// menu's sounds, interstitials, and the back key.
#include <string>

#include "catalogue/SongDataModel.hpp"
#include "content/DownloadHelper.hpp"
#include "engine/Input.hpp"
#include "engine/Log.hpp"
#include "engine/Object.hpp"
#include "engine/Scene.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/render/Text.hpp"
#include "engine/ui/ScrollList.hpp"
#include "menu/LevelSceneController.hpp"
#include "services/AdsHelper.hpp"
#include "services/GoogleAnalyticsHelper.hpp"
#include "services/Vibration.hpp"

LevelSceneController::LevelSceneController() = default;
LevelSceneController::~LevelSceneController() = default;

void LevelSceneController::start() {
    downloadHelper = object().get<DownloadHelper>();
    analyticHelper = object().get<GoogleAnalyticsHelper>();
    if (analyticHelper) {
        analyticHelper->startSession();
        analyticHelper->logLevelScreen();
    }
    // The three callbacks capture this controller, so the helper must not outlive it; onDestroy
    // drops it.
    adsHelper = std::make_unique<AdsHelper>(object());
    adsHelper->setupRewardVideoAds([this](RewardedVideoAd&, const AdEventArgs&) { onVideoAdsLoaded(); },
                                   [this](RewardedVideoAd&, const AdEventArgs&) { onVideoAdsClosed(); },
                                   [this](RewardedVideoAd&, const AdReward&) { onVideoAdRewarded(); });
    Vibration::init();
    // The catalogue must be built before its level counts are copied, and the song list below
    // takes its number of cells from totalLevels.
    catalogue.build(gameManagers);
    currentLevel = catalogue.currentLevel;
    totalLevels = catalogue.totalLevels;
    // One cell per catalogue row, bound as they scroll into view.
    if (loopScrollRect) loopScrollRect->setItemCount(totalLevels);
    updateTextTotalDiamondAndNote();
}

void LevelSceneController::onDestroy() { adsHelper.reset(); }

void LevelSceneController::update() {
    // The back key quits from the level screen only (also with a loading screen over it); on the
    // play screen it pauses the run instead.
    // The back key closes an ad on screen and does nothing else then; a dialog or the settings
    // screen is closed before the key would quit.
    if (scene().input().backKeyDown() && !AdsProvider::of(scene()).isShowingAd() && !closeOpenDialog() &&
        isLevelScreenShown())
        scene().input().requestQuit();
    // The menu's music loops while the level screen is up and rests while a song plays.
    if (audioBg && audioBg->clip()) {
        // Checked every frame, so code that starts a song or a trailer need not touch the music
        // itself. An indexPLayingTrailer of -1 means no trailer is playing. The settings screen
        // leaves levelScreen active, so the music goes on there.
        const bool wanted = isLevelScreenShown() && !gameplayObj && indexPLayingTrailer == -1;
        if (wanted && !audioBg->isPlaying()) audioBg->play();
        if (!wanted && audioBg->isPlaying()) audioBg->pause();
    }
}

bool LevelSceneController::isLevelScreenShown() const { return levelScreen && levelScreen->activeSelf(); }

void LevelSceneController::updateTextTotalDiamondAndNote() {
    totalNotes = gameManagers.getTotalMusicNote();
    totalDiamonds = gameManagers.getTotalDiamond();
    if (totalNoteText) totalNoteText->text = std::to_string(totalNotes);
    if (totalDiamondText) totalDiamondText->text = std::to_string(totalDiamonds);
}

// Both arguments are changes to the totals, not new totals. The setters get the change itself, and
// a zero change is not written. The refresh at the end overwrites both sums with what gameManagers
// reports, so the stored amounts are what the header shows.
void LevelSceneController::updateDiamondAndNoteAndSave(int note, int diamond) {
    totalNotes += note;
    totalDiamonds += diamond;
    if (note != 0) gameManagers.setTotalMusicNote(note);
    if (diamond != 0) gameManagers.setTotalDiamond(diamond);
    updateTextTotalDiamondAndNote();
}

void LevelSceneController::openSettingScreen() {
    // A second call while the settings are open does nothing, not even the click sound;
    // openLevelList has the mirrored guard.
    if (!settingScreen || settingScreen->activeSelf()) return;
    settingScreen->setActive(true);
    if (levelList) levelList->setActive(false);
    setCloseButtonVisible(true);
    initToggleVibrate();
    playClickSound();
}

void LevelSceneController::openLevelList() {
    if (!settingScreen || !settingScreen->activeSelf()) return;
    settingScreen->setActive(false);
    if (levelList) levelList->setActive(true);
    setCloseButtonVisible(false);
    playClickSound();
}

void LevelSceneController::setCloseButtonVisible(bool isCloseVisible) {
    if (iconCloseSetting) iconCloseSetting->setActive(isCloseVisible);
    if (iconSetting) iconSetting->setActive(!isCloseVisible);
}

std::shared_ptr<SongDataModel> LevelSceneController::getLevelData(int idx) {
    std::shared_ptr<SongDataModel> row = catalogue.getLevelData(idx);
    // The row is stamped with the progress at this moment. setCurrentLevel does not update rows
    // handed out earlier, so fetch the row again after a level change. An absent row is returned
    // as null.
    if (row) row->currentLevel = currentLevel;
    return row;
}

void LevelSceneController::setCurrentLevel(int level) {
    // Progress only rises: with currentLevel at 5, a call with 3 or 5 returns here and saves
    // nothing.
    if (level <= currentLevel) return;
    currentLevel = level;
    gameManagers.setCurrentLevel(level);
}

void LevelSceneController::playSound(engine::AudioSource* source) {
    if (!source) return;
    // Stopping first lets a quick second tap start the sound over instead of leaving the old one
    // running.
    source->stop();
    source->play();
}

void LevelSceneController::playClickSound() { playSound(audioClick); }

void LevelSceneController::playCoinSound() { playSound(audioCoinDrop); }

void LevelSceneController::cPlayCoinSound() { startRoutine(playCoinSoundNextFrame()); }

engine::Routine LevelSceneController::playCoinSoundNextFrame() {
    co_await engine::nextFrame();
    playCoinSound();
    engine::Log::debug("play coin drop sound");
}

void LevelSceneController::playSoundConfirm() {
    playSound(asConfirmMenu);
    engine::Log::debug("play sound confirm");
}

void LevelSceneController::fadeOutBgMusic() { FadeOut(audioBg, 1.0f, nullptr); }

void LevelSceneController::FadeOut(engine::AudioSource* source, float fadeTime, Callback callback) {
    startRoutine(fadeSequence(source, fadeTime, std::move(callback)));
}

// Lowers the volume in equal steps per second, scaled by the starting volume, so any source takes
// about fadeTime seconds. From 0.8 over 1 s with frames of 0.02 s, each step is 0.016 and silence
// comes after about 50 frames. fadeTime is a divisor and must be above zero. With a null source
// the callback runs at once.
engine::Routine LevelSceneController::fadeSequence(engine::AudioSource* source, float fadeTime, Callback callback) {
    const float startVolume = source ? source->volume() : 0.0f;
    while (source && source->volume() > 0.0f) {
        source->setVolume(source->volume() - startVolume * time().deltaTime / fadeTime);
        co_await engine::nextFrame();
    }
    if (source) {
        // The source is stopped before its volume is restored, otherwise the music would be heard
        // again at full level. Rewinding makes the next play start from the beginning, and the
        // callback runs only after all this.
        source->stop();
        source->setTime(0.0f);
        source->setVolume(startVolume);
    }
    if (callback) callback();
}

void LevelSceneController::showAds() { showAds(nullptr); }

// Without a helper, before start or after onDestroy, the callback runs at once, so whatever waits
// behind the ad still goes on.
void LevelSceneController::showAds(Callback callback) {
    if (adsHelper)
        adsHelper->showAds(std::move(callback));
    else if (callback)
        callback();
}

void LevelSceneController::reloadAds() {
    if (adsHelper) adsHelper->rerequestAds();
}

void LevelSceneController::showChangelogDlg() {
    if (changelogDlg) changelogDlg->setActive(true);
}

void LevelSceneController::hideChangelogDlg() {
    if (changelogDlg) changelogDlg->setActive(false);
}
