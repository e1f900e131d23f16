#pragma once
// What the gameplay controller needs from the play screen around it: the song it was handed,
// the heads-up counters and hearts, the vibration switch, where a run's end is shown, and the
// resume offer's video and countdown. The play screen implements it; the gameplay holds only
// this view of it.
#include <functional>
#include <memory>
#include <string>

struct SongDataModel;

class PlayScreenTarget {
public:
    virtual ~PlayScreenTarget() = default;

    // The song the screen was given to play (a catalogue row), or nullptr.
    virtual std::shared_ptr<SongDataModel> levelSong() const = 0;

    virtual void updateTextNotePressed() = 0;
    virtual void updateTextNoteMissed() = 0;
    // Hides the heart a life counted from the start takes (pos 0 hides the last heart).
    virtual void updateHeartLivesVisible(int pos) = 0;
    // Shows every heart again.
    virtual void resetStarLives() = 0;
    // The player's vibration switch.
    virtual bool isVibrate() const = 0;

    // The end of a run: lost (after any resume offer) or completed.
    virtual void showGameOverScreen() = 0;
    virtual bool isGameOverScreenShow() const = 0;
    virtual void animateOpenDecorsLevelComplete() = 0;

    // The resume offer: whether to offer the video at all, asking for it, and the start countdown
    // before a resumed run (calls back instead of starting play).
    virtual bool isVideoAdsLoaded() const = 0;
    virtual void watchVideoResumeGame() = 0;
    virtual void countDownStartGame(std::function<void()> onComplete) = 0;

    // The song's chart or audio could not be loaded: nothing will play.
    virtual void showLoadFailed(const std::string& message) = 0;
};
