#include "catalogue/SongCatalogue.hpp"

#include "catalogue/GameManagers.hpp"

const std::vector<SongCatalogue::Row>& SongCatalogue::table() {
    using C = Character_Type;
    static const std::vector<Row> rows = {
        {1, "Tutorial", "Tutorial", "Music", C::Pellam, true, 0, false},
        {2, "Wimbrel", "Wimbrel", "Music", C::Garrow, true, 0, false},
        {3, "Grustova", "Grustova", "Music", C::Garrow, true, 0, false},
        {4, "Pellucy", "Pellucy", "Music", C::Garrow, true, 0, false},
        {5, "Mordana", "Mordana", "Music", C::Tolvar, true, 0, false},
        {6, "Fenwicket", "Fenwicket", "Music", C::Tolvar, true, 0, false},
        {7, "Corvinade", "Corvinade", "Test", C::Brannock, true, 1000, true},
        {8, "Tessaline", "Tessaline", "Test", C::Brannock, true, 1000, true},
        {9, "Brannock", "Brannock", "Test", C::Brannock, true, 1000, true},
        {10, "Lustrane", "Lustrane", "Test", C::Merrow, true, 1500, true},
        {11, "Quenby", "Quenby", "Test", C::Merrow, true, 0, false},
        {12, "Marbrel", "Marbrel", "Test", C::MerrowGarrow, false, 1000, true},
        {13, "Pindrake", "Pindrake", "Test", C::MerrowGarrow, false, 1000, true},
        {14, "Calvessa", "Calvessa", "Test", C::Kestrine, false, 1000, true},
        {15, "Drossel", "Drossel", "Test", C::Merrow, false, 1000, true},
        {16, "Kestrine", "Kestrine", "Test", C::Kestrine, false, 1000, true},
        {17, "Halvorin", "Halvorin", "Test", C::Quaddrel, false, 1000, true},
        {18, "Gallowyn", "Gallowyn", "Test", C::Tolvar, false, 1000, true},
    };
    return rows;
}

ThreeModeInfo SongCatalogue::getModeInfos(GameManagers& gameManagers, const std::string& eventId,
                                          LockMode normalMode, int cNormalModeUnlock, LockMode hardMode,
                                          int chardModeUnlock, LockMode expertMode, int cExpertModeUnlock) {
    if (auto stored = gameManagers.receiveModeInfos(eventId)) return *stored;
    ThreeModeInfo created(normalMode, cNormalModeUnlock, hardMode, chardModeUnlock, expertMode, cExpertModeUnlock);
    gameManagers.saveModeInfos(eventId, created);
    return created;
}

void SongCatalogue::build(GameManagers& gameManagers) {
    currentLevel = gameManagers.getCurrentLevel();
    levels.clear();
    for (const Row& r : table()) {
        const std::string asset = std::string(r.stem) + "Inst";
        const std::string eventId = asset + "Track";
        const std::string editorUrl = std::string(r.folder) + "/" + asset;
        ThreeModeInfo modes =
            getModeInfos(gameManagers, eventId, LockMode::FREE, 0, LockMode::FREE, 0, LockMode::FREE, 0);
        if (r.withPrice)
            levels.push_back(std::make_shared<SongDataModel>(
                r.characterLeft, Character_Type::Pellam, r.unlock, r.coinUnlock, r.level, r.name, AUTHOR, true,
                SONG_BUNDLE_FILE, editorUrl, asset, eventId, 1.0f, 0.0f, 0.0f, std::move(modes), TRAILER_FILE));
        else
            levels.push_back(std::make_shared<SongDataModel>(r.characterLeft, Character_Type::Pellam, r.level, r.name,
                                                             AUTHOR, true, SONG_BUNDLE_FILE, editorUrl, asset,
                                                             eventId, 1.0f, 0.0f, 0.0f, std::move(modes),
                                                             TRAILER_FILE));
    }
    totalLevels = static_cast<int>(levels.size());
    gameManagers.checkVersionCodeAndIncrease();
}

std::shared_ptr<SongDataModel> SongCatalogue::getLevelData(int idx) const {
    if (idx < 0 || idx >= static_cast<int>(levels.size())) return nullptr;
    return levels[static_cast<std::size_t>(idx)];
}
