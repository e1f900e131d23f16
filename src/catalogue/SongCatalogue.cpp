#include "catalogue/SongCatalogue.hpp"

#include "catalogue/GameManagers.hpp"
#include "catalogue/SongTable.hpp"
#include "engine/Settings.hpp"

ThreeModeInfo SongCatalogue::getModeInfos(GameManagers& gameManagers, const std::string& eventId, LockMode normalMode,
                                          int cNormalModeUnlock, LockMode hardMode, int chardModeUnlock,
                                          LockMode expertMode, int cExpertModeUnlock) {
    if (auto stored = gameManagers.receiveModeInfos(eventId)) return *stored;
    // An unreadable record is kept aside before a fresh one takes its key: its stars and best
    // scores may still be recovered from it.
    gameManagers.keepDamagedModeInfos(eventId);
    ThreeModeInfo created(normalMode, cNormalModeUnlock, hardMode, chardModeUnlock, expertMode, cExpertModeUnlock);
    gameManagers.saveModeInfos(eventId, created);
    return created;
}

void SongCatalogue::build(GameManagers& gameManagers) {
    const auto together = GameManagers::saveTogether(); // a first start writes every song's record
    currentLevel = gameManagers.getCurrentLevel();
    levels.clear();
    // With the setting on, no song counts as built in: each comes as a bundle from the content
    // server, down the whole download path (progress, decipher, bundle opened from memory).
    const bool remote = engine::Settings::instance().getInt(REMOTE_SONGS_SETTING, 0) != 0;
    for (const songtable::Row& r : songtable::ROWS) {
        const std::string asset = songtable::assetName(r.stem);
        const std::string eventId = songtable::eventId(r.stem);
        const std::string editorUrl = songtable::editorUrl(r.folder, r.stem);
        ThreeModeInfo modes =
            getModeInfos(gameManagers, eventId, LockMode::FREE, 0, LockMode::FREE, 0, LockMode::FREE, 0);
        if (r.withPrice)
            levels.push_back(std::make_shared<SongDataModel>(
                r.characterLeft, Character_Type::Pellam, r.unlock, r.coinUnlock, r.level, r.name, AUTHOR, !remote,
                SONG_BUNDLE_FILE, editorUrl, asset, eventId, 1.0f, 0.0f, 0.0f, std::move(modes), TRAILER_FILE));
        else
            levels.push_back(std::make_shared<SongDataModel>(
                r.characterLeft, Character_Type::Pellam, r.level, r.name, AUTHOR, !remote, SONG_BUNDLE_FILE, editorUrl,
                asset, eventId, 1.0f, 0.0f, 0.0f, std::move(modes), TRAILER_FILE));
    }
    totalLevels = static_cast<int>(levels.size());
    gameManagers.checkVersionCodeAndIncrease();
}

std::shared_ptr<SongDataModel> SongCatalogue::getLevelData(int idx) const {
    if (idx < 0 || idx >= static_cast<int>(levels.size())) return nullptr;
    return levels[static_cast<std::size_t>(idx)];
}
