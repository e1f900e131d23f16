// The settings screen's actions (the vibration switch, feedback, rating) and the rating prompt,
// offered by itself on returns to the song list until the player has answered it.
#include "engine/Object.hpp"
#include "engine/ui/UIImage.hpp"
#include "menu/DialogRatingController.hpp"
#include "menu/LevelSceneController.hpp"
#include "services/AndroidUtils.hpp"

namespace {
void show(engine::UIImage* image, bool shown) {
    if (image) image->object().setActive(shown);
}
} // namespace

void LevelSceneController::initToggleVibrate() {
    const bool on = gameManagers.isVibrateOn();
    show(vibrateToggleOn, on);
    show(vibrateToggleOff, !on);
}

void LevelSceneController::toggleOnOffVibrate() {
    const bool on = !gameManagers.isVibrateOn();
    gameManagers.setVibrateOn(on);
    show(vibrateToggleOn, on);
    show(vibrateToggleOff, !on);
}

void LevelSceneController::feedback() {
    playClickSound();
    AndroidUtils::sendFeedback();
}

void LevelSceneController::rateUs() {
    playClickSound();
    showDialogRating();
}

void LevelSceneController::showDialogRating() {
    if (!dialogRating) return;
    dialogRating->object().setActive(true);
    dialogRating->reset();
}

void LevelSceneController::checkAndShowDialogRating() {
    if (gameManagers.getNumberPlaying() < RATING_PROMPT_AFTER_RETURNS || gameManagers.isShowDialogRating()) {
        gameManagers.increaseNumberOfPlaying();
        return;
    }
    showDialogRating();
}

bool LevelSceneController::closeOpenDialog() {
    if (dialogRating && dialogRating->object().activeSelf()) {
        dialogRating->close();
        return true;
    }
    if (changelogDlg && changelogDlg->activeSelf()) {
        hideChangelogDlg();
        return true;
    }
    // Then the dialogs of the list, the one drawn on top first, and the settings screen.
    if (dialogCoin && dialogCoin->activeSelf()) {
        closeDialogCoin();
        return true;
    }
    if (dialogDifficulty && dialogDifficulty->activeSelf()) {
        closeDialogDifficulty();
        return true;
    }
    if (settingScreen && settingScreen->activeSelf()) {
        openLevelList();
        return true;
    }
    return false;
}
