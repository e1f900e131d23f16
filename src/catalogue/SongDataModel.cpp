/*
 * Builds a song from its catalogue values and carries results from a run back into its stored mode
 * record. A mode has to be chosen on threeModeInfo first; the update methods then change the
 * playing record, put it into its slot and save the whole record at once. The stars in starsReach
 * are a separate copy of the NORMAL slot's, which follows only when computeStarReach is called.
 */
#include "catalogue/SongDataModel.hpp"

#include <utility>

#include "catalogue/GameManagers.hpp"
#include "catalogue/SongTable.hpp"
#include "engine/Log.hpp"
#include "engine/Settings.hpp"

namespace {
// Read while a song is being constructed, so a later change of the setting does not reach songs
// already built. The paths put after it have no leading slash, so the value has to bring its own
// separator.
std::string contentBaseUrl() { return engine::Settings::instance().getString("contentBaseUrl"); }
} // namespace

// Delegates with unlock set and a price of 0, so isUnlock() holds whatever the mode record says.
SongDataModel::SongDataModel(Character_Type characterLeft, Character_Type characterRight, int level, std::string name,
                             std::string author, bool isLocal, const std::string& songUrl, std::string editorUrl,
                             std::string songAssetName, std::string eventId, float pitch, float startAt, float endAt,
                             ThreeModeInfo threeModeInfo, const std::string& songTrailerUrl)
    : SongDataModel(characterLeft, characterRight, true, 0, level, std::move(name), std::move(author), isLocal, songUrl,
                    std::move(editorUrl), std::move(songAssetName), std::move(eventId), pitch, startAt, endAt,
                    std::move(threeModeInfo), songTrailerUrl) {}

SongDataModel::SongDataModel(Character_Type characterLeft, Character_Type characterRight, bool unlock, int coinUnlock,
                             int level, std::string name, std::string author, bool isLocal, const std::string& songUrl,
                             std::string editorUrl, std::string songAssetName, std::string eventId, float pitch,
                             float startAt, float endAt, ThreeModeInfo threeModeInfo, const std::string& songTrailerUrl)
    : level(level), name(std::move(name)), author(std::move(author)), songUrl(contentBaseUrl() + MUSIC_PATH + songUrl),
      songTrailerUrl(contentBaseUrl() + TRAILER_PATH + songTrailerUrl), editorUrl(std::move(editorUrl)),
      isLocal(isLocal), pitch(pitch), startTime(startAt), endTime(endAt), eventID(std::move(eventId)),
      songAssetName(std::move(songAssetName)), unlock(unlock), characterLeft(characterLeft),
      characterRight(characterRight), threeModeInfo(std::move(threeModeInfo)), coinUnlock(coinUnlock) {
    // A record handed over empty (moved from) still gets its three slots.
    for (auto* slot : {&this->threeModeInfo.normal, &this->threeModeInfo.hard, &this->threeModeInfo.expert})
        if (!*slot) *slot = std::make_shared<ModeInfo>();
    // The parameter of the same name was moved from in the initialiser list, so the member has to
    // be named through this.
    starsReach = this->threeModeInfo.normal->starGet;
}

// Only ever raises the value: with starsReach 1 and 3 NORMAL stars it becomes 3 and returns true,
// and a second call returns false.
bool SongDataModel::computeStarReach() {
    const int normalStars = threeModeInfo.normal->starGet;
    if (starsReach < normalStars) {
        starsReach = normalStars;
        return true;
    }
    return false;
}

// One condition is enough. Marbrel, whose table row is locked, opens with a first star in
// starsReach or with its record's own flag.
bool SongDataModel::isUnlock() const { return starsReach > 0 || unlock || threeModeInfo.isUnlock; }

// The slot must be filled before saving, since the JSON holds the slots and the playing record
// separately and would otherwise keep the old slot.
void SongDataModel::updateInfoPreference(GameManagers& gameManager) {
    threeModeInfo.updateInfoCurrentMode();
    gameManager.saveModeInfos(eventID, *this);
}

void SongDataModel::updateNumberStar(GameManagers& gameManager, int star) {
    if (!threeModeInfo.playingMode) {
        engine::Log::warn("no playing mode to take stars for " + eventID);
        return;
    }
    // Stored as given, even when lower than before, so comparing with the old stars is up to the
    // caller. starsReach does not change here.
    threeModeInfo.playingMode->starGet = star;
    updateInfoPreference(gameManager);
}

void SongDataModel::updateBestScore(GameManagers& gameManager, int bestscore) {
    if (!threeModeInfo.playingMode) {
        engine::Log::warn("no playing mode to take the best score for " + eventID);
        return;
    }
    threeModeInfo.playingMode->bestScore = bestscore;
    updateInfoPreference(gameManager);
}

// Must be read before updateBestScore, which overwrites the same field.
int SongDataModel::getOldBestScore() const {
    return threeModeInfo.playingMode ? threeModeInfo.playingMode->bestScore : 0;
}

// Compares the title, so the tutorial's row in the song table and TUTORIAL_NAME have to change
// together.
bool SongDataModel::isTutorial() const { return name == songtable::TUTORIAL_NAME; }
