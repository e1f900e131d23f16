#pragma once
// The controller of the game's one scene: the catalogue and every screen of the menu (the level
// screen with its song list and header, the settings screen, the loading screen, and the gameplay
// area that holds the play screen while a song is played), launching a song into a new play
// screen and tearing it down again, the menu's sounds, interstitials between songs, the rewarded
// videos and what they pay, and quitting on the back key. Definitions by duty: MenuScene.cpp
// (scene start, screens, header, sounds, back key), SongLaunching.cpp (modes, download, play
// screen, loading screen, next song), RewardedVideos.cpp (the video flows and payouts),
// Unlocking.cpp (the difficulty dialog, song and mode unlocks, the currency dialog) and
// Trailers.cpp (the song list's trailer previews).
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/GameManagers.hpp"
#include "catalogue/SongCatalogue.hpp"
#include "engine/Component.hpp"
#include "engine/Math.hpp"
#include "engine/Object.hpp"
#include "menu/RewardType.hpp"
#include "screens/MenuTarget.hpp"

namespace engine {
class ScrollList;
class AudioClip;
class AudioSource;
class Text;
class UIImage;
} // namespace engine

struct ModeInfo;

class AdsHelper;
class DownloadHelper;
class GameController;
struct SongDataModel;

class LevelSceneController : public engine::Component, public MenuTarget {
public:
    using Callback = std::function<void()>;

    static constexpr int MUSIC_NOTE_REWARD = 500; // a currency video's notes
    static constexpr int DIAMOND_REWARD = 15;     // a currency video's diamonds
    static constexpr const char* DOWNLOAD_FAILED_TEXT = "Download failed. Please check your internet connection.";
    // Seconds after the request at which the video flow looks for a loaded video, and gives up.
    static constexpr int VIDEO_LOOKS = 4; // at 0, 1, 3 and 6 s
    // Seconds a resume video's payout may come after its closing and still resume the run.
    static constexpr float LATE_REWARD_SECONDS = 1.0f;

    // --- screens and parts (scene references, wired by the scene's template) ---
    engine::Object* levelScreen = nullptr;
    engine::Object* gamePlayScreen = nullptr;
    engine::Object* loadingScreen = nullptr;
    engine::Object* settingScreen = nullptr;
    engine::Object* levelList = nullptr;
    engine::Object* iconSetting = nullptr;
    engine::Object* iconCloseSetting = nullptr;
    engine::Template gameplayPrefab;
    engine::Object* changelogDlg = nullptr;
    engine::ScrollList* loopScrollRect = nullptr; // the song list
    engine::Object* splashScreen = nullptr;       // the title card the game opens on
    engine::Object* bgLoading = nullptr;
    engine::Object* retryDownloadBtn = nullptr;
    engine::Text* levelText = nullptr;
    engine::Text* loadingStatusText = nullptr;
    engine::Text* progressText = nullptr;
    engine::Text* totalNoteText = nullptr;
    engine::Text* totalDiamondText = nullptr;
    engine::UIImage* progressbar = nullptr;
    // Sounds.
    engine::AudioSource* audioClick = nullptr;
    engine::AudioSource* audioBg = nullptr;
    engine::AudioSource* audioCoinDrop = nullptr;
    engine::AudioSource* audioSourceTrailer = nullptr;
    engine::AudioSource* asConfirmMenu = nullptr;

    // --- collaborators ---
    GameManagers gameManagers;
    DownloadHelper* downloadHelper = nullptr; // on this object
    std::unique_ptr<AdsHelper> adsHelper;     // made at scene start

    // --- state ---
    SongCatalogue catalogue; // the rows (levels), built at scene start
    int currentLevel = 1;
    int totalLevels = 0;
    engine::Object* gameplayObj = nullptr; // the live play screen
    std::shared_ptr<SongDataModel> selectedSong;
    int totalNotes = 0;
    int totalDiamonds = 0;
    int indexPLayingTrailer = -1;

    // --- rewarded videos ---
    bool isVideoAdsLoaded = false;
    int scoreReward = 0;
    engine::Object* circleError = nullptr;   // the video dialog's spinner
    engine::Object* dialogLoading = nullptr; // the video dialog
    engine::Object* msg = nullptr;           // its "no video" message
    Callback callbackUnlockSong;
    RewardType rewardType = RewardType::MUSIC_NOTE;
    bool isGetRewarded = false;

    // --- the difficulty dialog and unlocking ---
    static constexpr int NUMBER_COIN_UNLOCK = 1000; // the standard song price (rows carry their own)
    // One difficulty's row in the dialog: its stars, its launch control, and its unlock button with
    // the price row (currency icon and amount) or the video icon in it.
    struct ModeRow {
        std::array<engine::UIImage*, 3> stars{};
        engine::Object* launch = nullptr;
        engine::Object* btnUnlock = nullptr;
        engine::Object* rootBtnUnlock = nullptr;
        engine::Object* icVideoAds = nullptr;
        engine::Text* tConditionUnlock = nullptr;
        engine::UIImage* iconUnlock = nullptr;
        engine::Text* glyphUnlock = nullptr; // the currency's sign on its icon
    };
    engine::Object* dialogCoin = nullptr;
    engine::Object* dialogDifficulty = nullptr;
    engine::Text* difficultyTitle = nullptr;
    std::array<ModeRow, 3> modeRows{}; // normal, hard, expert (starNormal/btnUnlock1/... of each)
    engine::Color iconStarLight, iconStarGrey, iconDiamond, iconNote;
    engine::Object* btnUnlock = nullptr; // the pending mode-unlock button
    std::shared_ptr<ModeInfo> mode;      // the pending mode
    GameMode pendingMode = GameMode::NORMAL;

    // Rebinds every visible cell of the song list (the list's own operation, wired by the scene).
    std::function<void()> onRebindVisibleCells;

    // Told when a play screen is made (its root object), so a launcher can attach to it.
    std::function<void(engine::Object&)> onPlayScreenCreated;

    LevelSceneController();
    ~LevelSceneController() override;

    void start() override;
    void update() override;
    void onDestroy() override;

    // --- scene, header and sounds (MenuScene.cpp) ---
    const std::vector<std::shared_ptr<SongDataModel>>& levels() const { return catalogue.levels; }
    void updateTextTotalDiamondAndNote();
    void updateDiamondAndNoteAndSave(int note, int diamond) override;
    void openSettingScreen();
    void openLevelList();
    void setCloseButtonVisible(bool isCloseVisible);
    std::shared_ptr<SongDataModel> getLevelData(int idx);
    void setCurrentLevel(int level);
    void playClickSound() override;
    void playCoinSound();
    void cPlayCoinSound();
    void playSoundConfirm();
    void fadeOutBgMusic();
    void FadeOut(engine::AudioSource* source, float fadeTime, Callback callback);
    void showAds() override;
    void showAds(Callback callback);
    void reloadAds() override;
    void showChangelogDlg();
    void hideChangelogDlg();
    bool isLevelScreenShown() const;

    // --- launching a song (SongLaunching.cpp) ---
    void modeNormal(std::shared_ptr<SongDataModel> s);
    void modeHard();
    void modeExpert();
    void OpenGameplayScreen();
    void download(std::shared_ptr<SongDataModel> song);
    void initializedGameplayPrefab(std::shared_ptr<SongDataModel> songData);
    void redownloadData();
    void showLoadingScreen();
    void showLoadingScreen(Callback callback);
    void initStartScreen(int level);
    void resetLoadingText(bool shouldStartAnimation);
    void notifyProgress(float progress);
    void showRetryButton(bool failed);
    void hideRetryButton();
    void hideLoadingScreen();
    void backToPreviousScreen();
    void OpenLevelScreen() override;
    void setActiveLevelScreen();
    void removeGameObj();
    void playNextSong() override;
    bool songCouldNotLoad() override;
    // The live play screen's controller, or nullptr.
    GameController* playScreen() const;
    // The percentage shown for a download progress of 0..1: the nearest whole number, an exact
    // half to the even neighbour.
    static int percentOf(float progress);

    // --- settings, rating and analytics (SettingsAndRating.cpp) ---
    // The classes are declared here, by their first use, to keep these members in one block.
    class DialogRatingController* dialogRating = nullptr;  // the rating prompt, on its own canvas
    engine::UIImage* vibrateToggleOn = nullptr;            // the switch's picture while vibration is on
    engine::UIImage* vibrateToggleOff = nullptr;           // ... and while it is off
    class GoogleAnalyticsHelper* analyticHelper = nullptr; // on this object
    void initToggleVibrate();
    void toggleOnOffVibrate();
    void feedback();
    void rateUs();
    void showDialogRating();
    // On every return to the song list: counts returns, and from the fourth on offers the rating
    // prompt until the player has chosen a star.
    void checkAndShowDialogRating();
    // Returns to the song list counted before the prompt is first offered.
    static constexpr int RATING_PROMPT_AFTER_RETURNS = 3;
    // The back key closes what is over the list (the rating prompt, the change list, the currency
    // dialog, the difficulty dialog, the settings screen: the topmost one) before it would quit;
    // true when it closed one.
    bool closeOpenDialog();
    // --- end of settings, rating and analytics ---

    // --- rewarded videos (RewardedVideos.cpp) ---
    void requestMusicNoteByViewingVideoAds();
    void requestDiamondByViewingVideoAds();
    void watchVideoToUnlockSong();
    void watchVideoToDoubleReward(int scoreBeRewarded) override;
    void watchVideoToResumeGame() override;
    bool videoAdsLoaded() const override { return isVideoAdsLoaded; }
    void handleVideoAds();
    void hideLoadingAndDialogErrorContent();
    void onVideoAdsLoaded();
    void onVideoAdsClosed();
    void onVideoAdRewarded();
    void resumeGame();
    void showVideoAds();
    bool isRewardVideoLoaded() const;
    // The song-unlock payout (the difficulty dialog and the song list's unlocking build on it).
    void doUnlockSong();

    // --- trailers (Trailers.cpp) ---
    void pauseTrailerMusic();
    void pauseOldTrailer();
    void rebindVisibleCells();
    // Loads the downloaded trailer and plays it, then `onLoaded`; a file that cannot be played
    // calls `onFailed` instead, with one log line.
    void playLocalAudio(const std::string& pathTrailer, Callback onLoaded, Callback onFailed = nullptr);
    // A stored trailer that cannot be played (an older game kept whatever the server sent) would
    // otherwise count as downloaded for ever: it is deleted, and true says to fetch it again now;
    // once per song.
    bool trailerCouldNotPlay(SongDataModel& song);

    // --- the difficulty dialog and unlocking (Unlocking.cpp) ---
    void showDialogDifficulty(std::shared_ptr<SongDataModel> dataModel);
    void renderStarDialogDifficulty();
    void renderButtonUnlock(const ModeInfo& modeInfo, ModeRow& row);
    void doUnlockNormal(std::shared_ptr<SongDataModel> s);
    void doUnlockHard();
    void doUnlockExpert();
    void doUnlockIfEnoughCoin(int numberCoinNeededToBeUnlock, std::shared_ptr<SongDataModel> si, Callback callback);
    void watchVideoToUnlockSongRowLayout(std::shared_ptr<SongDataModel> data, Callback callback);
    void closeDialogDifficulty();
    void openDialogCoin();
    void closeDialogCoin();
    // The launch control of a mode in the dialog.
    void launchFromDialog(GameMode m);

private:
    void doUnlockMode(GameMode m);
    engine::Routine loadAndPlayTrailer(std::string pathTrailer, Callback onLoaded, Callback onFailed);
    engine::Routine showCircleErrorIfCannotShowAds();
    engine::Routine ieRewardResumeGame();
    engine::Routine iecloseCountdownWithoutResume();
    engine::Routine playCoinSoundNextFrame();
    engine::Routine fadeSequence(engine::AudioSource* source, float fadeTime, Callback callback);
    void launchSelected(GameMode mode);
    void playSound(engine::AudioSource* source);

    bool noVideoShown_ = false;                  // the video dialog shows its "no video" message
    bool pendingModeVideo_ = false;              // the song-unlock video was asked for the pending mode
    std::vector<std::string> refetched_;         // songs (event ids) whose damaged bundle was fetched again
    std::vector<std::string> refetchedTrailers_; // ... and whose damaged trailer was
};
