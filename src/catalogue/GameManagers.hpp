#pragma once
// Everything the game keeps between runs, over the engine's preference store: currencies, the
// per-song mode records, settings and the counters behind the rating prompt and version check.
// It holds no state of its own, so any number of instances see the same values.
#include <optional>
#include <string>

#include "catalogue/CatalogueTypes.hpp"
#include "catalogue/ThreeModeInfo.hpp"
#include "engine/PreferenceStore.hpp"

struct SongDataModel;

class GameManagers {
public:
    // Difficulty of the run being launched or played; never stored.
    static inline GameMode gameMode = GameMode::NORMAL;

    static constexpr const char* PREF_CURRENT_LEVEL = "PREF_CURRENT_LEVEL";
    static constexpr const char* PREF_VERSION_CODE = "PREF_VERSION_CODE";
    static constexpr const char* PREF_TOTAL_MUSIC_NOTE = "PREF_TOTAL_MUSIC_NOTE";
    static constexpr const char* PREF_TOTAL_MUSIC_DIAMOND = "PREF_TOTAL_MUSIC_DIAMOND";
    static constexpr const char* PREF_MODE_INFO = "PREF_MODE_INFO"; // + song event id
    static constexpr const char* PREF_TOUCH_SENSITIVE = "PREF_TOUCH_SENSITIVE";
    static constexpr const char* PREF_NUMBER_PLAYING = "PREF_NUMBER_PLAYING";
    static constexpr const char* PREF_SHOW_DIALOG_RATING = "PREF_SHOW_DIALOG_RATING";
    static constexpr const char* PREF_VIBRATE_ON = "PREF_VIBRATE_ON";
    static constexpr const char* PREF_STAR_GOT = "PREF_STAR_GOT";           // + song name
    static constexpr const char* PREF_BESTSCORE_GET = "PREF_BESTSCORE_GET"; // + song name

    static constexpr int DEFAULT_CURRENT_LEVEL = 1;
    static constexpr int DEFAULT_TOTAL_DIAMOND = 20;
    static constexpr float DEFAULT_TOUCH_SENSITIVE = 1.2f;

    int getCurrentLevel() const;
    void setCurrentLevel(int currLevel);

    int getVersionCode() const;
    void setVersionCode(int code);
    // Stores the running version code when it is newer than the stored one.
    void checkVersionCodeAndIncrease();
    void checkVersionCodeAndIncrease(int runningCode);

    // The currencies change by one atomic increment of the stored total, so a reward is never lost
    // to another writer, and stop at int's limits.
    int getTotalMusicNote() const;
    void setTotalMusicNote(int musicNote); // adds; a negative delta spends
    int getTotalDiamond() const;
    void setTotalDiamond(int diamond); // adds; a negative delta spends

    void saveModeInfos(const std::string& evenId, const SongDataModel& data);
    void saveModeInfos(const std::string& evenId, const ThreeModeInfo& tmi);
    // None when nothing was ever saved for the song (or the stored text is unreadable).
    [[nodiscard]] std::optional<ThreeModeInfo> receiveModeInfos(const std::string& evenId) const;
    // When the song's stored record is there but unreadable, copies it to the same key plus
    // DAMAGED_SUFFIX (the first copy is kept) and logs it once; true when it did.
    bool keepDamagedModeInfos(const std::string& evenId);
    static constexpr const char* DAMAGED_SUFFIX = ".damaged";

    float getTouchSensitiveValue() const;
    void setTouchSensitiveValue(float val);

    int getNumberPlaying() const;
    void increaseNumberOfPlaying();

    bool isShowDialogRating() const;
    void setDidShowDialogRating();

    bool isVibrateOn() const;
    void setVibrateOn(bool flag);

    // Kept for completeness; stars and best scores live in the mode records.
    void setStarGot(const SongDataModel& song, int star);
    int getStarGot(const SongDataModel& song) const;
    void setBestScoreGet(const SongDataModel& song, int score);
    int getBestScoreGet(const SongDataModel& song) const;

    // Deletes every stored key: progress, currencies and settings.
    void clearPref();

    // While the result lives, every value saved goes to the file in one transaction when it ends
    // (the first start's records: one wait and one disk flush instead of one per record).
    [[nodiscard]] static engine::PreferenceStore::Batch saveTogether();
};
