#pragma once
// One catalogue song: its texts, where its chart and audio come from, its characters, its price
// and its per-mode record. The catalogue owns one per song and everyone else shares that object.
#include <string>

#include "catalogue/CatalogueTypes.hpp"
#include "catalogue/ThreeModeInfo.hpp"

class GameManagers;

struct SongDataModel {
    int level = 0; // 1-based position in the catalogue
    std::string name;
    std::string author;
    std::string songUrl;          // full address of the enciphered bundle
    std::string songTrailerUrl;   // full address of the trailer clip
    std::string editorUrl;        // built-in resource path of the chart, used when isLocal
    std::string localPath;        // downloaded bundle; empty until downloaded
    std::string localTrailerPath; // downloaded trailer; empty until downloaded
    bool isLocal = false;
    float pitch = 1.0f;     // playback speed factor
    int starsReach = 0;     // stars taken over from the NORMAL slot
    float startTime = 0.0f; // seconds of audio; 0 = from the beginning
    float endTime = 0.0f;   // seconds of audio; 0 = to the end of the clip
    std::string eventID;    // chart track id; also the mode-record key suffix and file stem
    std::string songAssetName;
    int currentLevel = 0; // furthest level reached, stamped in by the catalogue
    bool unlock = true;   // open from the start
    Character_Type characterLeft = Character_Type::Garrow;
    Character_Type characterRight = Character_Type::Garrow;
    ThreeModeInfo threeModeInfo;
    int coinUnlock = 0; // unlock price in music notes

    static constexpr const char* MUSIC_PATH = "asset_bundle/korvane/music/";
    static constexpr const char* TRAILER_PATH = "asset_bundle/korvane/trailer/";

    // A song open from the start. `songUrl` and `songTrailerUrl` are file names; the content
    // server address (setting "contentBaseUrl") and the folder are put in front of them.
    SongDataModel(Character_Type characterLeft, Character_Type characterRight, int level, std::string name,
                  std::string author, bool isLocal, const std::string& songUrl, std::string editorUrl,
                  std::string songAssetName, std::string eventId, float pitch, float startAt, float endAt,
                  ThreeModeInfo threeModeInfo, const std::string& songTrailerUrl);
    SongDataModel(Character_Type characterLeft, Character_Type characterRight, bool unlock, int coinUnlock, int level,
                  std::string name, std::string author, bool isLocal, const std::string& songUrl, std::string editorUrl,
                  std::string songAssetName, std::string eventId, float pitch, float startAt, float endAt,
                  ThreeModeInfo threeModeInfo, const std::string& songTrailerUrl);

    // The tutorial song: danced by the host, with set note directions.
    bool isTutorial() const;
    // Raises starsReach to the NORMAL slot's stars; true when it changed.
    bool computeStarReach();
    bool isUnlock() const;
    // Puts the playing record back into its slot and saves the whole mode record.
    void updateInfoPreference(GameManagers& gameManager);
    void updateNumberStar(GameManagers& gameManager, int star);
    void updateBestScore(GameManagers& gameManager, int bestscore);
    int getOldBestScore() const;
};
