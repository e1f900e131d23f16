#pragma once
// The play screen's controller: the song's detail panel until the player taps it, the three-step
// start countdown, the heads-up display (notes hit out of total, lives, hearts, progress bar), a
// meteor now and then, the touch-sensitivity panel (also the pause panel), and at the end of
// every run one results screen with stars, the reward paid and the best score saved; then retry,
// the next song or home. It talks to the gameplay through InGameController and to the menu that
// hosts it through MenuTarget. Definitions by duty: GameController.cpp (start, frame, heads-up
// display), PlayScreenFlow.cpp (detail panel, countdowns, sensitivity panel, navigation) and
// LevelComplete.cpp (results screen, resume bridge).
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "catalogue/GameManagers.hpp"
#include "engine/Component.hpp"
#include "engine/Math.hpp"
#include "gameplay/PlayScreenTarget.hpp"

namespace engine {
class AudioClip;
class AudioSource;
class Object;
class Sequence;
class Slider;
class Text;
class UIImage;
} // namespace engine

class InGameController;
class MenuTarget;
class MusicGameController;
struct SongDataModel;

class GameController : public engine::Component, public PlayScreenTarget {
public:
    using Callback = std::function<void()>;
    // How a run ended, for whoever launched it.
    enum class RunEnd { Lost, Completed };

    static constexpr float BLACK_SCREEN_ALPHA = 0.84705883f; // 216 of 255
    static constexpr float COUNTDOWN_STEP_SECONDS = 0.7f;
    static constexpr int REWARD_DIAMONDS = 10;                             // paid with three stars
    static constexpr std::array<int, 4> REWARD_NOTES = {0, 100, 200, 500}; // by stars
    static constexpr float STAR_FILL_STEP = 0.33f;

    // --- the play screen (scene references, wired by the screen's template) ---
    InGameController* inGameController = nullptr;
    engine::UIImage* blackScreen = nullptr;     // overlay before play
    std::array<engine::Text*, 3> texts{};       // countdown numerals, shown 0, 1, 2
    engine::Text* statNotePressed = nullptr;    // "57/312"
    engine::Text* statNoteMissed = nullptr;     // lives left out of the maximum, "2/3"
    std::array<engine::Object*, 3> starLives{}; // the hearts; they go from index 2 downwards
    engine::Object* decorMeteor = nullptr;
    std::shared_ptr<engine::Sequence> meteorFlight; // the meteor's authored path, kept and replayed
    engine::UIImage* progressBar = nullptr;         // song progress as a fill, 0..1; also the stars
    engine::Text* songTitleText = nullptr;
    engine::Text* songSpeedText = nullptr; // "DIFFICULTY: HARD" or "BEST SCORE: 1520"
    engine::Text* songTitleGO = nullptr;
    engine::Object* decorWaitScreen = nullptr; // the song detail panel
    float intervalUpdatePb = 0.5f;             // seconds
    float lastTimeUpdatePb = 0.0f;             // engine clock, seconds
    float lastTimeUpdateMeteor = 0.0f;         // engine clock, seconds
    float intervalPlayMeteor = 20.0f;          // seconds
    std::shared_ptr<SongDataModel> levelData;  // the song being played (a catalogue row)
    MenuTarget* levelManagers = nullptr;       // the menu, found among the ancestors at start
    GameManagers gameManagers;
    MusicGameController* musicGameController = nullptr;
    engine::Object* rootTouchSensitive = nullptr; // the sensitivity (pause) panel
    engine::Slider* sensitiveSlider = nullptr;
    std::array<engine::AudioSource*, 4> intros{}; // countdown steps 0..2, then the start
    engine::Vec3 oldPosBestScoreGO;

    // --- the results screen ---
    engine::Object* doubleRewardedBtn = nullptr;
    engine::Object* levelCompletedScreen = nullptr; // active: the results are shown
    engine::Text* scoreText = nullptr;
    engine::Text* bestScoreText = nullptr;
    std::array<engine::Object*, 3> stars{};
    engine::Text* textReward = nullptr;
    engine::Object* decorGameOver1 = nullptr;
    engine::Object* decorGameOver2 = nullptr;
    engine::Text* levelCompleteTitle = nullptr;
    engine::Object* gameOverTitle = nullptr;
    engine::AudioSource* audioSource = nullptr; // plays the star clips
    engine::AudioSource* asSucccess = nullptr;
    std::array<std::shared_ptr<engine::AudioClip>, 3> clipAnimateStar{};
    engine::Object* rewardUI = nullptr;
    int myReward = 0; // music notes paid for this run

    // --- beyond the results: shown while the first note is far off in the tutorial, the text
    // of a load that failed, and how a run's end reaches whoever launched it ---
    engine::Object* tutorialHint = nullptr;
    engine::Object* loadFailedPanel = nullptr;
    engine::Text* loadFailedText = nullptr;
    bool startAtOnce = false;                             // skip the detail panel (tests)
    std::function<void(RunEnd)> onRunEnded;               // once per opening of the results screen
    std::function<void(const std::string&)> onLoadFailed; // the song could not be loaded
    int resultsOpened = 0;                                // openings of the results screen this screen
    int lastStars = 0;                                    // stars of the last results
    int bestBefore = 0, bestAfter = 0;                    // best score of the mode around the last results
    int diamondsPaid = 0;                                 // by the last results (the three-star bonus)

    void start() override;
    void update() override;

    // --- the song and the heads-up display (GameController.cpp) ---
    void setLevelData(std::shared_ptr<SongDataModel> data);
    void reinitGameComponent(std::shared_ptr<SongDataModel> data, Callback callback);
    std::shared_ptr<SongDataModel> levelSong() const override { return levelData; }
    void updateTextNotePressed() override;
    void updateTextNoteMissed() override;
    void updateHeartLivesVisible(int pos) override;
    void resetStarLives() override;
    void resetProgressBar();
    void maximizeProgressBar();
    bool isVibrate() const override;
    // The player notes of the song (what the hit counter counts): the opponent's notes are
    // taken by themselves, never shown, and would make the counter read 2/32 with a score of 0.
    int playerNoteTotal() const;

    // --- the flow around a run (PlayScreenFlow.cpp) ---
    void showLevelDetail();
    void hideLevelDetail();
    void countDownStartGame();
    void countDownStartGame(std::function<void()> onComplete) override;
    // Opens the pause panel while the run plays, or over the song's detail panel (its way back to
    // the list); not during a countdown, which would start the run under a panel saying "PAUSED".
    void openTouchSensitive();
    void closeTouchSensitive();
    // Stores the panel slider's sensitivity and gives it to the run: every way out of the panel
    // (resume, retry, back to the songs) keeps what the player set.
    void keepTouchSensitive();
    void resetDefaultTouchSensitive();
    void findAndPlayNextSong();
    void BackToHome();
    void tryAgain();
    // A chart or song that cannot be loaded: a clear message and a way back to the list.
    void showLoadFailed(const std::string& message) override;
    // The video asked for to resume could not be shown: the offer's count goes on where it froze.
    void resumeCountdownOffer();
    bool isTouchSensitiveShown() const;

    // --- the results screen and the resume bridge (LevelComplete.cpp) ---
    void animateOpenDecorsLevelComplete() override;
    void showGameOverScreen() override;
    bool isGameOverScreenShow() const override;
    int computeStarGot() const;
    static int starsForFill(float fill);
    void calculateAndDisplayReward(int stars);
    void setBestScore(int score);
    void doubleYourReward();
    void animateCloseDecorsLevelComplete();
    void animateGOElement();
    void restoreToOldPosition();
    void animateOpenDecorsGameOver();
    void animateCloseDecorsGameOver();
    bool isVideoAdsLoaded() const override { return true; }
    void watchVideoResumeGame() override;
    void resumeGame();
    void closeCountDownWithoutResume();
    bool isLevelCompleteShown() const { return isGameOverScreenShow(); }

private:
    engine::Routine startWhenReady();
    engine::Routine animateStars(int starsNeeded);
    engine::Routine animateStars(int starPos, int totalStarAnimate);
    std::shared_ptr<engine::Sequence> buildCountdown(std::function<void()> atEnd);
    void fadeOutBlackScreen(std::function<void()> then);
    void updateProgressAndMeteor();
    void playSound(engine::AudioSource* source);
    void openResults(RunEnd end);

    int shownPressed_ = -1;
    std::uint64_t meteorRng_ = 0x6d65746f72ull; // the meteor's own random source (LCG state)
    bool resultsPaid_ = false;                  // this run's results were paid (reset by a new run)
    bool pausedByPanel_ = false;                // the panel paused a run that was playing
    bool pauseAtStart_ = false;                 // the window lost focus during the start countdown: pause once playing
    std::shared_ptr<engine::Sequence> countdown_;
    std::shared_ptr<engine::Sequence> gameOverDecor_;
};
