#pragma once
// What the play screen needs from the menu that hosts it: sounds, ads, currencies, the rewarded
// videos it asks for and the ways out of a run. The menu controller implements it; the play
// screen holds only this view of it, found among its ancestors.
class MenuTarget {
public:
    virtual ~MenuTarget() = default;

    virtual void playClickSound() = 0;
    // Interstitials: show one now (the results screen), and load a new one if none is loaded.
    virtual void showAds() = 0;
    virtual void reloadAds() = 0;
    // A rewarded video is loaded and ready.
    virtual bool videoAdsLoaded() const = 0;
    // Adds to both currency totals, saves them and updates the header.
    virtual void updateDiamondAndNoteAndSave(int note, int diamond) = 0;
    virtual void watchVideoToDoubleReward(int scoreBeRewarded) = 0;
    virtual void watchVideoToResumeGame() = 0;
    // Leaving the run: on to the next catalogue song, or back to the song list.
    virtual void playNextSong() = 0;
    virtual void OpenLevelScreen() = 0;
    // The song handed to the play screen could not be loaded. True when the menu takes it over
    // (a downloaded bundle that turned out damaged is fetched again); false: the screen says so.
    virtual bool songCouldNotLoad() = 0;
};
