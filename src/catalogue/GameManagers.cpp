/*
 * Reads and writes the player's saved values straight through the shared preference store, with no
 * copy cached here, so a getter sees the latest write. Settings and the level are overwritten,
 * while currencies and the play count change by increments. Song mode records travel as JSON text
 * under a key made from the event id. A record that no longer parses has to go through
 * keepDamagedModeInfos before a fresh one is saved, because saving replaces the text under the
 * same key.
 */
#include "catalogue/GameManagers.hpp"

#include "catalogue/SongDataModel.hpp"
#include "engine/Log.hpp"
#include "engine/PreferenceStore.hpp"
#include "services/AndroidUtils.hpp"

namespace {
engine::PreferenceStore& store() { return engine::PreferenceStore::instance(); }
// Flags are ints, and only an exact 1 counts as set.
bool flag(const char* key) { return store().getInt(key, 0) == 1; }
} // namespace

int GameManagers::getCurrentLevel() const { return store().getInt(PREF_CURRENT_LEVEL, DEFAULT_CURRENT_LEVEL); }
void GameManagers::setCurrentLevel(int currLevel) { store().setInt(PREF_CURRENT_LEVEL, currLevel); }

int GameManagers::getVersionCode() const { return store().getInt(PREF_VERSION_CODE, 0); }
void GameManagers::setVersionCode(int code) { store().setInt(PREF_VERSION_CODE, code); }

void GameManagers::checkVersionCodeAndIncrease() { checkVersionCodeAndIncrease(AndroidUtils::GetVersionCode()); }

void GameManagers::checkVersionCodeAndIncrease(int runningCode) {
    // A downgrade keeps the higher stored code; nothing migrates either way.
    if (runningCode > getVersionCode()) setVersionCode(runningCode);
}

int GameManagers::getTotalMusicNote() const { return store().getInt(PREF_TOTAL_MUSIC_NOTE, 0); }
void GameManagers::setTotalMusicNote(int musicNote) { store().add(PREF_TOTAL_MUSIC_NOTE, musicNote, 0); }

int GameManagers::getTotalDiamond() const { return store().getInt(PREF_TOTAL_MUSIC_DIAMOND, DEFAULT_TOTAL_DIAMOND); }
// The increment gets the same default as the getter, so a new player's first change starts from
// 20: spending 5 stores 15, not -5.
void GameManagers::setTotalDiamond(int diamond) {
    store().add(PREF_TOTAL_MUSIC_DIAMOND, diamond, DEFAULT_TOTAL_DIAMOND);
}

void GameManagers::saveModeInfos(const std::string& evenId, const SongDataModel& data) {
    store().setString(PREF_MODE_INFO + evenId, data.threeModeInfo.toJson());
}

void GameManagers::saveModeInfos(const std::string& evenId, const ThreeModeInfo& tmi) {
    const std::string json = tmi.toJson();
    engine::Log::debug(" saved json " + json);
    store().setString(PREF_MODE_INFO + evenId, json);
}

// A key that was never written reads as empty text, which fromJson rejects, so an absent record
// and a damaged one both come back as none; keepDamagedModeInfos tells them apart.
std::optional<ThreeModeInfo> GameManagers::receiveModeInfos(const std::string& evenId) const {
    return ThreeModeInfo::fromJson(store().getString(PREF_MODE_INFO + evenId, ""));
}

// Leaves the damaged text under its own key, so the caller can overwrite it afterwards. For the
// event id WimbrelInstTrack the copy goes to PREF_MODE_INFOWimbrelInstTrack.damaged.
bool GameManagers::keepDamagedModeInfos(const std::string& evenId) {
    const std::string key = PREF_MODE_INFO + evenId;
    const std::string text = store().getString(key, "");
    if (text.empty() || ThreeModeInfo::fromJson(text)) return false;
    const std::string aside = key + DAMAGED_SUFFIX;
    // A second damaged record must not replace the first copy, which may hold the older progress.
    if (!store().hasKey(aside)) store().setString(aside, text);
    engine::Log::warn("the stored record " + key + " is unreadable; kept as " + aside);
    return true;
}

float GameManagers::getTouchSensitiveValue() const {
    return store().getFloat(PREF_TOUCH_SENSITIVE, DEFAULT_TOUCH_SENSITIVE);
}
void GameManagers::setTouchSensitiveValue(float val) { store().setFloat(PREF_TOUCH_SENSITIVE, val); }

int GameManagers::getNumberPlaying() const { return store().getInt(PREF_NUMBER_PLAYING, 0); }
void GameManagers::increaseNumberOfPlaying() { store().add(PREF_NUMBER_PLAYING, 1, 0); }

bool GameManagers::isShowDialogRating() const { return flag(PREF_SHOW_DIALOG_RATING); }
void GameManagers::setDidShowDialogRating() { store().setInt(PREF_SHOW_DIALOG_RATING, 1); }

// An unset key reads as 0, so vibration is off until it is switched on.
bool GameManagers::isVibrateOn() const { return flag(PREF_VIBRATE_ON); }
void GameManagers::setVibrateOn(bool flagOn) { store().setInt(PREF_VIBRATE_ON, flagOn ? 1 : 0); }

// Keyed by the song's title, unlike the mode records, so renaming a song loses sight of the value.
void GameManagers::setStarGot(const SongDataModel& song, int star) { store().setInt(PREF_STAR_GOT + song.name, star); }
int GameManagers::getStarGot(const SongDataModel& song) const { return store().getInt(PREF_STAR_GOT + song.name, 0); }

void GameManagers::setBestScoreGet(const SongDataModel& song, int score) {
    store().setInt(PREF_BESTSCORE_GET + song.name, score);
}
int GameManagers::getBestScoreGet(const SongDataModel& song) const {
    return store().getInt(PREF_BESTSCORE_GET + song.name, 0);
}

// Getters fall back to their defaults afterwards, such as level 1 and 20 diamonds. Song objects
// already in memory keep their records, and saving one writes it back.
void GameManagers::clearPref() { store().deleteAll(); }

// The caller must keep the result in a named variable; an unnamed one would end at once, before
// the saves it should gather.
engine::PreferenceStore::Batch GameManagers::saveTogether() { return engine::PreferenceStore::Batch(store()); }
