// Choosing a song's difficulty and paying for what is locked: the difficulty dialog with each
// mode's stars and its launch control or unlock button, mode unlocks with music notes, diamonds or
// a video, song unlocks with music notes (the song list's video unlock is in RewardedVideos.cpp),
// and the currency dialog when a price cannot be paid.
#include "catalogue/SongDataModel.hpp"
#include "engine/Log.hpp"
#include "engine/Object.hpp"
#include "engine/render/Text.hpp"
#include "engine/ui/UIImage.hpp"
#include "menu/CurrencySigns.hpp"
#include "menu/LevelSceneController.hpp"

namespace {

// Gives the song's own shared ModeInfo, so a flag changed through the result changes the song too.
// The result can be null, and callers check for that. NORMAL leaves the switch for the last
// return, which also catches a value outside the three modes.
std::shared_ptr<ModeInfo> modeOf(const SongDataModel& song, GameMode m) {
    switch (m) {
    case GameMode::HARD:
        return song.threeModeInfo.hard;
    case GameMode::EXPERT:
        return song.threeModeInfo.expert;
    case GameMode::NORMAL:
        break;
    }
    return song.threeModeInfo.normal;
}

} // namespace

// The song is stored before drawing because the drawing, and later the unlock and launch handlers,
// read it from selectedSong instead of taking it as an argument.
void LevelSceneController::showDialogDifficulty(std::shared_ptr<SongDataModel> dataModel) {
    playClickSound();
    if (dialogDifficulty) dialogDifficulty->setActive(true);
    selectedSong = std::move(dataModel);
    renderStarDialogDifficulty();
}

void LevelSceneController::renderStarDialogDifficulty() {
    if (!selectedSong) return;
    if (difficultyTitle) difficultyTitle->text = selectedSong->name;
    // The counter serves both as the GameMode value and as the row index, so the order of the enum
    // and the order of modeRows must stay in step.
    for (int m = 0; m < 3; ++m) {
        const std::shared_ptr<ModeInfo> info = modeOf(*selectedSong, static_cast<GameMode>(m));
        if (!info) continue;
        ModeRow& row = modeRows[static_cast<std::size_t>(m)];
        // With starGet at 2, positions 0 and 1 are lit and position 2 is grey; with 0 all three
        // are grey.
        for (int pos = 0; pos < 3; ++pos)
            if (engine::UIImage* star = row.stars[static_cast<std::size_t>(pos)])
                star->color = pos < info->starGet ? iconStarLight : iconStarGrey;
        renderButtonUnlock(*info, row);
    }
}

void LevelSceneController::renderButtonUnlock(const ModeInfo& modeInfo, ModeRow& row) {
    // A locked mode shows its unlock button in place of its launch control, so it cannot be
    // launched until it is paid for.
    const bool open = modeInfo.isUnlock || modeInfo.mode == LockMode::FREE;
    if (row.launch) row.launch->setActive(open);
    if (open) {
        if (row.btnUnlock) row.btnUnlock->setActive(false);
        return;
    }
    // Rows are reused from song to song, so the parts a video lock switches are first put back to
    // their priced state; otherwise a row that last showed the video icon would keep its price
    // hidden.
    if (row.btnUnlock) row.btnUnlock->setActive(true);
    if (row.rootBtnUnlock) row.rootBtnUnlock->setActive(true);
    if (row.icVideoAds) row.icVideoAds->setActive(false);
    if (modeInfo.mode == LockMode::WATCHVIDEO) {
        if (row.rootBtnUnlock) row.rootBtnUnlock->setActive(false);
        if (row.icVideoAds) row.icVideoAds->setActive(true);
        return;
    }
    // FREE and WATCHVIDEO have already returned, so what is not DIAMOND here is priced in notes.
    const bool diamonds = modeInfo.mode == LockMode::DIAMOND;
    if (row.iconUnlock) row.iconUnlock->color = diamonds ? iconDiamond : iconNote;
    if (row.glyphUnlock) row.glyphUnlock->text = diamonds ? currency::DIAMOND_SIGN : currency::NOTE_SIGN;
    if (row.tConditionUnlock) row.tConditionUnlock->text = std::to_string(modeInfo.conditionUnlock);
}

void LevelSceneController::doUnlockNormal(std::shared_ptr<SongDataModel> s) {
    selectedSong = std::move(s);
    doUnlockMode(GameMode::NORMAL);
}

void LevelSceneController::doUnlockHard() { doUnlockMode(GameMode::HARD); }

void LevelSceneController::doUnlockExpert() { doUnlockMode(GameMode::EXPERT); }

// The currency cases take the price and break to the shared tail, which unlocks, saves and
// redraws. The other exits return early and leave the mode locked as it was.
void LevelSceneController::doUnlockMode(GameMode m) {
    if (!selectedSong) return;
    mode = modeOf(*selectedSong, m);
    btnUnlock = modeRows[static_cast<std::size_t>(m)].btnUnlock;
    pendingMode = m;
    if (!mode) return;
    switch (mode->mode) {
    case LockMode::WATCHVIDEO:
        // Set before the call because song unlocks go through the same video function;
        // watchVideoToUnlockSongRowLayout clears this flag for them.
        pendingModeVideo_ = true;
        watchVideoToUnlockSong();
        playClickSound();
        return;
    case LockMode::DIAMOND:
        // A balance equal to the price is enough: 50 diamonds against a price of 50 leaves 0.
        if (totalDiamonds < mode->conditionUnlock) {
            openDialogCoin();
            return;
        }
        totalDiamonds -= mode->conditionUnlock;
        // The argument is the negated price, a change and not the new balance, so the total held
        // here is lowered separately on the line before.
        gameManagers.setTotalDiamond(-mode->conditionUnlock);
        break;
    case LockMode::NOTE:
        if (totalNotes < mode->conditionUnlock) {
            openDialogCoin();
            return;
        }
        totalNotes -= mode->conditionUnlock;
        gameManagers.setTotalMusicNote(-mode->conditionUnlock);
        break;
    case LockMode::FREE:
        return;
    }
    updateTextTotalDiamondAndNote();
    if (btnUnlock) btnUnlock->setActive(false);
    // Must come before the save and the redraw, since both work from the song that holds this
    // ModeInfo.
    mode->isUnlock = true;
    playCoinSound();
    gameManagers.saveModeInfos(selectedSong->eventID, *selectedSong);
    // The paid mode's launch control takes the button's place at once.
    renderStarDialogDifficulty();
}

// Pays for a whole song in notes: 300 notes at a price of 200 leave 100. The callback runs last,
// once the unlock is saved; when notes fall short, the currency dialog opens and the callback is
// dropped.
void LevelSceneController::doUnlockIfEnoughCoin(int numberCoinNeededToBeUnlock, std::shared_ptr<SongDataModel> si,
                                                Callback callback) {
    selectedSong = std::move(si);
    if (!selectedSong) return;
    if (totalNotes < numberCoinNeededToBeUnlock) {
        openDialogCoin();
        return;
    }
    totalNotes -= numberCoinNeededToBeUnlock;
    gameManagers.setTotalMusicNote(-numberCoinNeededToBeUnlock);
    updateTextTotalDiamondAndNote();
    // This flag belongs to the song; the modes keep their own isUnlock and stay locked or open as
    // before.
    selectedSong->threeModeInfo.isUnlock = true;
    playCoinSound();
    gameManagers.saveModeInfos(selectedSong->eventID, *selectedSong);
    if (callback) callback();
}

void LevelSceneController::watchVideoToUnlockSongRowLayout(std::shared_ptr<SongDataModel> data, Callback callback) {
    selectedSong = std::move(data);
    callbackUnlockSong = std::move(callback);
    pendingModeVideo_ = false; // a song of the list, not a mode of the dialog
    watchVideoToUnlockSong();
}

void LevelSceneController::closeDialogDifficulty() {
    if (dialogDifficulty) dialogDifficulty->setActive(false);
    playClickSound();
}

void LevelSceneController::openDialogCoin() {
    if (dialogCoin) dialogCoin->setActive(true);
    playClickSound();
}

void LevelSceneController::closeDialogCoin() {
    if (dialogCoin) dialogCoin->setActive(false);
    playClickSound();
}

void LevelSceneController::launchFromDialog(GameMode m) {
    if (!selectedSong) return;
    const std::shared_ptr<ModeInfo> info = modeOf(*selectedSong, m);
    if (!info || !info->isPlayable()) return; // its unlock button stands in its place
    // Hidden directly, because closeDialogDifficulty would also play the click sound.
    if (dialogDifficulty) dialogDifficulty->setActive(false);
    switch (m) {
    case GameMode::NORMAL:
        modeNormal(selectedSong);
        break;
    case GameMode::HARD:
        modeHard();
        break;
    case GameMode::EXPERT:
        modeExpert();
        break;
    }
}
