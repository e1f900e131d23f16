/*
 * Binds a reused list cell to one catalogue row and carries out that row's controls.
 * ScrollCellIndex takes the row from the menu controller and writes it into the widgets; opening,
 * difficulty and both ways of unlocking are then handed back to the controller with that row. A
 * trailer press runs through download, playback and the menu's record of the playing row, and its
 * answers arrive later, when the cell may show something else. So trailer callbacks compare the
 * bind number they captured, and unlock callbacks compare the row pointer, before they touch a
 * widget.
 */
#include "menu/ScrollIndexCallback33.hpp"

#include <string>

#include "catalogue/SongDataModel.hpp"
#include "content/DownloadHelper.hpp"
#include "engine/Log.hpp"
#include "engine/Object.hpp"
#include "engine/render/Text.hpp"
#include "engine/tween/Tweens.hpp"
#include "engine/ui/UIImage.hpp"
#include "menu/LevelSceneController.hpp"

void ScrollIndexCallback33::ScrollCellIndex(int idx) {
    // Counted before the early returns, so even a bind that finds no row retires the earlier
    // trailer callbacks. A download asked for at bind 4 holds 4; the next bind makes the count 5
    // and stillShows(4) is false, even if the row is the same.
    ++binds_;
    if (totalLevelCount == 0) {
        if (!levelSceneController) levelSceneController = object().findInAncestors<LevelSceneController>();
        if (levelSceneController) totalLevelCount = levelSceneController->totalLevels;
    }
    if (!levelSceneController) return;
    dataModel = levelSceneController->getLevelData(idx);
    myIndex = idx;
    if (!dataModel) return;
    const bool unlocked = dataModel->isUnlock();
    // Rows count from 0 and are shown from 1, so row 0 reads "1". Both panels get the number,
    // which lets showUnlockedIfShowing swap them later without writing it again.
    for (engine::Text* order : {orderPanelUnlock, orderPanelLock})
        if (order) order->text = std::to_string(idx + 1);
    if (panelUnlock) panelUnlock->setActive(unlocked);
    if (panelLock) panelLock->setActive(!unlocked);
    showStars(dataModel->starsReach);
    if (songTitle) songTitle->text = dataModel->name;
    if (authorTitle) authorTitle->text = dataModel->author;
    if (!unlocked && coinUnlockTitle) coinUnlockTitle->text = std::to_string(dataModel->coinUnlock);
    // Both branches set the controls, because the cell still wears the look of its former row. The
    // spinner has to be put away here too: callbacks of a download begun under an earlier bind no
    // longer pass stillShows and would leave it turning.
    if (myIndex == levelSceneController->indexPLayingTrailer) {
        toggleOnOffPauseBtn(true);
        startDiscSpin();
    } else {
        toggleOnOffPauseBtn(false);
        stopDiscSpin();
        stopSpinner();
        if (circleLoading) circleLoading->setActive(false);
    }
    // An index outside the array matches no portrait, so the loop below hides them all.
    const auto left = static_cast<std::size_t>(dataModel->characterLeft);
    if (object().activeInHierarchy()) dressShownPortrait();
    for (std::size_t i = 0; i < characters.size(); ++i)
        if (characters[i]) characters[i]->setActive(i == left);
}

void ScrollIndexCallback33::start() { dressShownPortrait(); }

// Runs the hook at most once per cell and character. The mark is set even when dressPortrait is
// empty, so the hook must be assigned before the first bind on screen.
void ScrollIndexCallback33::dressShownPortrait() {
    if (!dataModel) return;
    const auto left = static_cast<std::size_t>(dataModel->characterLeft);
    if (left < characters.size() && characters[left] && !dressed_[left]) {
        dressed_[left] = true;
        if (dressPortrait) dressPortrait(*characters[left], static_cast<int>(left));
    }
}

// The argument is not used: the count is worked out again on the model and read from there. With
// starsReach at 2, positions 0 and 1 are light and position 2 is grey.
void ScrollIndexCallback33::showStars(int) {
    if (!dataModel) return;
    dataModel->computeStarReach();
    for (int pos = 0; pos < 3; ++pos)
        if (engine::UIImage* star = starSr[static_cast<std::size_t>(pos)])
            star->color = pos < dataModel->starsReach ? starLight : starGrey;
}

void ScrollIndexCallback33::toggleOnOffPauseBtn(bool isOn) {
    if (pause) pause->setActive(isOn);
    if (play) play->setActive(!isOn);
}

void ScrollIndexCallback33::OpenLevel() {
    if (levelSceneController && dataModel) levelSceneController->modeNormal(dataModel);
}

void ScrollIndexCallback33::OpenDifficulty() {
    if (levelSceneController && dataModel) levelSceneController->showDialogDifficulty(dataModel);
}

void ScrollIndexCallback33::checkCanUnlock() {
    if (!levelSceneController || !dataModel) return;
    // The callback holds its own reference to the row, so the comparison still works after the
    // cell has moved on.
    levelSceneController->doUnlockIfEnoughCoin(dataModel->coinUnlock, dataModel,
                                               [this, row = dataModel] { showUnlockedIfShowing(row); });
}

void ScrollIndexCallback33::watchVideoUnlockSongs() {
    if (!levelSceneController || !dataModel) return;
    levelSceneController->watchVideoToUnlockSongRowLayout(dataModel,
                                                          [this, row = dataModel] { showUnlockedIfShowing(row); });
}

void ScrollIndexCallback33::showUnlockedIfShowing(const std::shared_ptr<SongDataModel>& row) {
    // A cell that took another row meanwhile leaves the unlock to the list's next bind; one bound
    // again to the same row (while the video played) was bound while it was still locked.
    if (dataModel != row) return;
    if (panelUnlock) panelUnlock->setActive(true);
    if (panelLock) panelLock->setActive(false);
}

void ScrollIndexCallback33::downloadTrailer() {
    if (!levelSceneController || !dataModel) return;
    LevelSceneController& menu = *levelSceneController;
    // A press on the row already playing is a pause. The index changes only when playback starts,
    // so a row still downloading does not count as playing.
    if (myIndex == menu.indexPLayingTrailer) {
        pauseTrailer();
        return;
    }
    menu.pauseOldTrailer();
    if (!menu.downloadHelper) return;
    // Every callback checks that the cell still shows the row that asked: cells are reused.
    const std::uint64_t bind = binds_;
    const int row = myIndex;
    std::shared_ptr<SongDataModel> model = dataModel;
    menu.downloadHelper->doDownloadTrailer(
        *dataModel,
        [this, bind] {
            if (!stillShows(bind) || !circleLoading || circleLoading->activeSelf()) return;
            circleLoading->setActive(true);
            startSpinner();
        },
        nullptr,
        [this, bind](bool) {
            engine::Log::debug("on failed");
            if (!stillShows(bind)) return;
            stopSpinner();
            if (circleLoading) circleLoading->setActive(false);
        },
        [this, bind, row, &menu, model](SongDataModel& song) {
            menu.playLocalAudio(
                song.localTrailerPath,
                [this, bind, row, &menu] {
                    // Recorded before the stale check, since the sound is playing whatever this
                    // cell shows now. The rebind then gives the pause button and spinning disc to
                    // the cell that shows the row, if one does.
                    menu.indexPLayingTrailer = row;
                    if (!stillShows(bind)) {
                        menu.rebindVisibleCells();
                        return;
                    }
                    stopSpinner();
                    if (circleLoading) circleLoading->setActive(false);
                    startDiscSpin();
                    toggleOnOffPauseBtn(true);
                },
                [this, bind, &menu, model] {
                    // The file could not be played: fetched again once, else the play control
                    // comes back.
                    const bool refetch = menu.trailerCouldNotPlay(*model);
                    // The menu has heard of the failure by now, even for a cell that has moved on;
                    // only the retry and the widgets depend on the bind.
                    if (!stillShows(bind)) return;
                    if (refetch) {
                        downloadTrailer();
                        return;
                    }
                    stopSpinner();
                    if (circleLoading) circleLoading->setActive(false);
                    toggleOnOffPauseBtn(false);
                });
        });
}

void ScrollIndexCallback33::pauseTrailer() {
    stopDiscSpin();
    toggleOnOffPauseBtn(false);
    if (levelSceneController) levelSceneController->pauseTrailerMusic();
}

void ScrollIndexCallback33::startDiscSpin() {
    // A second start during a spin would save a half-turned angle as the rest angle and drop the
    // handle of the running tween.
    if (!discImg || (discSpin_ && discSpin_->isPlaying())) return;
    discRest_ = discImg->transform.localRotation;
    discSpin_ = engine::Tween::rotate(*discImg, -360.0f, DISC_TURN_SECONDS)
                    ->setRelative()
                    .setEase(engine::Ease::Linear)
                    .setLoops(-1)
                    .handle();
}

void ScrollIndexCallback33::stopDiscSpin() {
    // The rest angle is valid only while a spin is held, so a stop without one leaves the rotation
    // alone.
    if (discSpin_) {
        discSpin_->kill();
        discSpin_.reset();
        if (discImg) discImg->transform.localRotation = discRest_;
    }
}

void ScrollIndexCallback33::startSpinner() {
    if (!circleLoading || (spinnerSpin_ && spinnerSpin_->isPlaying())) return;
    spinnerRest_ = circleLoading->transform.localRotation;
    // Unlike the disc's steady turn, each 3 s turn starts slowly, is fastest at the middle and
    // slows again.
    spinnerSpin_ = engine::Tween::rotate(*circleLoading, -360.0f, SPINNER_TURN_SECONDS)
                       ->setRelative()
                       .setEase(engine::Ease::InOutQuart)
                       .setLoops(-1)
                       .handle();
}

void ScrollIndexCallback33::stopSpinner() {
    if (spinnerSpin_) {
        spinnerSpin_->kill();
        spinnerSpin_.reset();
        if (circleLoading) circleLoading->transform.localRotation = spinnerRest_;
    }
}
