// Launching a song: the difficulty it is played in, its download (the loading screen for a song
// that is not built in), the play screen made for it and torn down after, and the next song.
#include <algorithm>
#include <cmath>
#include <string>

#include "catalogue/SongDataModel.hpp"
#include "content/DownloadHelper.hpp"
#include "engine/Files.hpp"
#include "engine/Log.hpp"
#include "engine/Object.hpp"
#include "engine/Scene.hpp"
#include "engine/render/Text.hpp"
#include "engine/tween/Tweens.hpp"
#include "engine/ui/UIImage.hpp"
#include "menu/LevelSceneController.hpp"
#include "screens/GameController.hpp"
#include "services/GoogleAnalyticsHelper.hpp"

void LevelSceneController::launchSelected(GameMode mode) {
    if (!selectedSong) return;
    // The mode is set before the launch goes on, because OpenGameplayScreen reads it back for its
    // log line. Without a selected song the previous mode stays.
    GameManagers::gameMode = mode;
    ThreeModeInfo& modes = selectedSong->threeModeInfo;
    switch (mode) {
    case GameMode::NORMAL:
        modes.playModeNormal();
        break;
    case GameMode::HARD:
        modes.playModeHard();
        break;
    case GameMode::EXPERT:
        modes.playModeExpert();
        break;
    }
    OpenGameplayScreen();
}

// Takes the song to play, while modeHard and modeExpert play the one already selected. The pointer
// comes by value, so playNextSong can pass selectedSong itself and the move still works on a
// separate copy.
void LevelSceneController::modeNormal(std::shared_ptr<SongDataModel> s) {
    reloadAds();
    if (dialogDifficulty) dialogDifficulty->setActive(false);
    selectedSong = std::move(s);
    launchSelected(GameMode::NORMAL);
}

void LevelSceneController::modeHard() {
    if (dialogDifficulty) dialogDifficulty->setActive(false);
    launchSelected(GameMode::HARD);
}

void LevelSceneController::modeExpert() {
    if (dialogDifficulty) dialogDifficulty->setActive(false);
    launchSelected(GameMode::EXPERT);
}

void LevelSceneController::OpenGameplayScreen() {
    if (selectedSong) {
        // Indexed by the mode's number, so the names must stay in the order of GameMode's values.
        static constexpr const char* MODE_NAMES[] = {"NORMAL", "HARD", "EXPERT"};
        engine::Log::info("play song " + std::to_string(selectedSong->level) + " " + selectedSong->name + " (" +
                          MODE_NAMES[static_cast<int>(GameManagers::gameMode)] + ")");
    }
    if (analyticHelper && selectedSong) analyticHelper->logGameplayScreen(selectedSong->level);
    // A trailer still previewing would play on over the song, and its row would show it playing
    // when the player comes back.
    pauseOldTrailer();
    playSoundConfirm();
    download(selectedSong);
}

void LevelSceneController::download(std::shared_ptr<SongDataModel> song) {
    if (!song || !downloadHelper) return;
    // The selection is what the callbacks below read and what redownloadData fetches again after a
    // failure, so it has to be set before the download starts.
    selectedSong = song;
    downloadHelper->doDownload(
        *song, [this] { initStartScreen(selectedSong ? selectedSong->level : 0); },
        [this](float progress) { notifyProgress(progress); }, [this](bool failed) { showRetryButton(failed); },
        [this](SongDataModel& record) {
            engine::Log::debug("local path " + record.localPath);
            // The download reports the catalogue's own row: the shared one is handed on.
            std::shared_ptr<SongDataModel> row = selectedSong;
            // Without a play screen one is built and the loading screen goes at once. An existing
            // one is given the new row instead, and the loading screen stays until it reports that
            // it is ready.
            if (!gameplayObj) {
                initializedGameplayPrefab(row);
                hideLoadingScreen();
            } else if (GameController* gc = playScreen()) {
                gc->reinitGameComponent(row, [this] { hideLoadingScreen(); });
            }
            hideRetryButton();
        });
}

// Expects that no play screen exists, since gameplayObj is overwritten. The song is handed over
// before onPlayScreenCreated runs, so that hook finds the controller with its level data set.
void LevelSceneController::initializedGameplayPrefab(std::shared_ptr<SongDataModel> songData) {
    if (levelScreen) levelScreen->setActive(false);
    if (splashScreen) splashScreen->setActive(false); // a launch from the command line skips it
    if (gamePlayScreen) gamePlayScreen->setActive(true);
    gameplayObj = &scene().instantiate(gameplayPrefab, gamePlayScreen, "Gameplay");
    if (GameController* gc = gameplayObj->get<GameController>()) gc->setLevelData(std::move(songData));
    if (onPlayScreenCreated) onPlayScreenCreated(*gameplayObj);
}

// Null when there is no play screen, when it has been destroyed, or when it carries no
// GameController; callers test the result each time.
GameController* LevelSceneController::playScreen() const {
    return gameplayObj && !gameplayObj->isDestroyed() ? gameplayObj->get<GameController>() : nullptr;
}

void LevelSceneController::redownloadData() {
    playClickSound();
    if (selectedSong) download(selectedSong);
}

void LevelSceneController::showLoadingScreen() { showLoadingScreen(nullptr); }

// The callback runs once the 0.2 s scaling is done, or at once when there is no bgLoading, so a
// download chained behind it starts either way.
void LevelSceneController::showLoadingScreen(Callback callback) {
    if (loadingScreen) loadingScreen->setActive(true);
    if (progressbar) progressbar->setFillAmount(0.0f);
    resetLoadingText(true);
    if (retryDownloadBtn) retryDownloadBtn->setActive(false);
    if (!bgLoading) {
        if (callback) callback();
        return;
    }
    engine::Tween::scale(*bgLoading, 1.0f, 0.2f)->setEase(engine::Ease::InOutCirc).onComplete(std::move(callback));
}

// Called by the download as it starts, so it does not wait for the scaling. The level number is
// not used: the title comes from selectedSong. After showLoadingScreen it only sets the same state
// again, and adds the "0%" text.
void LevelSceneController::initStartScreen(int) {
    if (loadingScreen) loadingScreen->setActive(true);
    if (progressbar) progressbar->setFillAmount(0.0f);
    resetLoadingText(true);
    if (bgLoading) engine::Tween::scale(*bgLoading, 1.0f, 0.2f)->setEase(engine::Ease::InOutCirc);
    if (retryDownloadBtn) retryDownloadBtn->setActive(false);
    notifyProgress(0.0f);
}

void LevelSceneController::resetLoadingText(bool) {
    if (levelText && selectedSong) levelText->text = selectedSong->name;
}

// 0.125 gives 12.5 and so 12, while 0.375 gives 37.5 and so 38.
int LevelSceneController::percentOf(float progress) {
    // nearbyint rounds an exact half to the even neighbour in the default rounding mode.
    return static_cast<int>(std::nearbyint(static_cast<double>(progress) * 100.0));
}

void LevelSceneController::notifyProgress(float progress) {
    if (progressText) progressText->text = std::to_string(percentOf(progress)) + "%";
    if (progressbar) progressbar->setFillAmount(progress);
}

void LevelSceneController::showRetryButton(bool failed) {
    if (failed) {
        if (retryDownloadBtn) retryDownloadBtn->setActive(true);
        if (loadingStatusText) loadingStatusText->text = DOWNLOAD_FAILED_TEXT;
    } else {
        if (retryDownloadBtn) retryDownloadBtn->setActive(false);
        resetLoadingText(true);
    }
}

void LevelSceneController::hideRetryButton() {
    if (retryDownloadBtn) retryDownloadBtn->setActive(false);
    resetLoadingText(true);
}

void LevelSceneController::hideLoadingScreen() {
    engine::Log::debug("hide loading screen ");
    if (loadingScreen) loadingScreen->setActive(false);
}

void LevelSceneController::backToPreviousScreen() {
    playClickSound();
    hideLoadingScreen();
    // Leaving a first download finds no play screen, and hiding the loading screen is enough.
    // After songCouldNotLoad or playNextSong the list is already active underneath, so the return
    // is not counted again for the rating prompt.
    if (gameplayObj) OpenLevelScreen();
}

// The player's own return to the list: it is logged and counts towards the rating prompt. Code
// that only passes through the list calls setActiveLevelScreen instead and skips both.
void LevelSceneController::OpenLevelScreen() {
    playClickSound();
    setActiveLevelScreen();
    if (analyticHelper) analyticHelper->logLevelScreen();
    checkAndShowDialogRating();
}

void LevelSceneController::setActiveLevelScreen() {
    if (levelScreen) levelScreen->setActive(true);
    removeGameObj();
    // The rows on screen show what the run just changed: its stars, a song it unlocked.
    rebindVisibleCells();
}

void LevelSceneController::removeGameObj() {
    if (gameplayObj) scene().destroy(*gameplayObj);
    // Cleared so that the next finished download builds a new play screen instead of reusing this
    // one.
    gameplayObj = nullptr;
    if (gamePlayScreen) {
        // Clears whatever else was put under the play screen. The play object destroyed above may
        // still be listed as a child, hence the check.
        for (const auto& child : gamePlayScreen->children())
            if (!child->isDestroyed()) scene().destroy(*child);
        gamePlayScreen->setActive(false);
    }
}

// True means the song is being fetched again and the list and loading screen have taken over;
// false leaves the failure to the caller. Built-in songs and songs without a file path are
// refused, as there is nothing to delete.
bool LevelSceneController::songCouldNotLoad() {
    // A downloaded bundle that does not decipher or open would otherwise be used for ever (a file
    // that is there counts as downloaded): it is deleted and fetched again, once per song.
    if (!selectedSong || selectedSong->isLocal || selectedSong->localPath.empty()) return false;
    // A second failure of the same song ends here, which keeps a file that stays unreadable from
    // being fetched in a loop.
    if (std::find(refetched_.begin(), refetched_.end(), selectedSong->eventID) != refetched_.end()) return false;
    refetched_.push_back(selectedSong->eventID);
    engine::Log::warn("the downloaded song " + selectedSong->name + " is damaged; fetching it again");
    engine::Files::remove(selectedSong->localPath);
    selectedSong->localPath.clear();
    // The play screen goes before the download starts, so the fetched song gets a freshly built
    // one.
    setActiveLevelScreen();
    showLoadingScreen([this] { download(selectedSong); });
    return true;
}

void LevelSceneController::playNextSong() {
    playClickSound();
    showAds([this] {
        if (!selectedSong) return;
        // Levels count from 1 and catalogue rows from 0, so a song's level is already the index of
        // the row after it. With 30 levels, level 12 leads to index 12, the thirteenth row, and
        // level 30 wraps to index 0.
        const int next = selectedSong->level >= totalLevels ? 0 : selectedSong->level;
        selectedSong = catalogue.getLevelData(next);
        setActiveLevelScreen();
        if (!selectedSong) return;
        // A built-in song can launch directly; any other shows the loading screen first and is
        // fetched once that is up.
        if (selectedSong->isLocal)
            modeNormal(selectedSong);
        else
            showLoadingScreen([this] { download(selectedSong); });
    });
}
