#pragma once
// The fixed, ordered list of the 18 catalogue songs, built from the song table (SongTable.hpp). Each row carries the
// player's stored mode record for its song (one is created and stored on first sight). Rows are shared: the song list,
// the play screen and the results screen all hold the catalogue's own objects.
#include <memory>
#include <string>
#include <vector>

#include "catalogue/CatalogueTypes.hpp"
#include "catalogue/SongDataModel.hpp"
#include "catalogue/ThreeModeInfo.hpp"

class GameManagers;

class SongCatalogue {
public:
    static constexpr const char* AUTHOR = "Ilvenmoor";
    static constexpr const char* SONG_BUNDLE_FILE = "asset_qx_lumarine_encrypted";
    static constexpr const char* TRAILER_FILE = "lumarine_trailer.mp3";
    // Setting (and --remote-songs): every row is fetched from the content server.
    static constexpr const char* REMOTE_SONGS_SETTING = "remoteSongs";

    std::vector<std::shared_ptr<SongDataModel>> levels;
    int currentLevel = 0;
    int totalLevels = 0;

    // Reads the current level, builds every row with its stored (or new) mode record, counts the
    // rows and runs the version check.
    void build(GameManagers& gameManagers);

    // The mode record of one song: the stored record wins whole; otherwise a new one is made from
    // the arguments, stored at once and returned.
    static ThreeModeInfo getModeInfos(GameManagers& gameManagers, const std::string& eventId, LockMode normalMode,
                                      int cNormalModeUnlock, LockMode hardMode, int chardModeUnlock,
                                      LockMode expertMode, int cExpertModeUnlock);

    // The row at list index `idx` (level - 1); nullptr outside the list.
    std::shared_ptr<SongDataModel> getLevelData(int idx) const;
};
