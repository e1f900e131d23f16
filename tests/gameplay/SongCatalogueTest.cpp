// The catalogue rows and their stored mode records, on a real preference store in a temp folder.
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "catalogue/GameManagers.hpp"
#include "catalogue/SongCatalogue.hpp"
#include "engine/Log.hpp"
#include "engine/PreferenceStore.hpp"
#include "engine/StoreFixtures.hpp"

namespace {

namespace fs = std::filesystem;

// Builds the song catalogue against a real preference store and checks both the rows it yields and
// the records it writes back. A build reads each song's stored record through gm and saves a fresh
// one where none can be read, so whatever a test stores must be in place before it calls build.
// The tests and gm share the process-wide PreferenceStore instance, which the fixture points at an
// empty folder of its own for each test. Captured log lines show how many records were written and
// in how many commits.
class Catalogue : public ::testing::Test {
protected:
    fs::path dir = fs::temp_directory_path() / ("tamberlit-songcat-" + std::to_string(::getpid()));
    GameManagers gm;
    void SetUp() override {
        // Clears what an interrupted run with the same process id may have left; an old record
        // would spoil the first-install counts.
        fs::remove_all(dir);
        engine::PreferenceStore::reopen(dir.string());
    }
    void TearDown() override {
        // The store is closed before its folder goes, so that it does not hold a file that is
        // being deleted.
        engine::PreferenceStore::instance().close();
        fs::remove_all(dir);
    }
};

TEST_F(Catalogue, FirstInstallStoresEighteenFreeRecords) {
    engine::LogCapture log;
    SongCatalogue cat;
    cat.build(gm);
    // An assert, because the checks below index into levels and would read past the end of a
    // shorter list.
    ASSERT_EQ(cat.totalLevels, 18);
    EXPECT_EQ(cat.levels.back()->level, 18);
    EXPECT_EQ(cat.currentLevel, 1);
    EXPECT_EQ(log.count(" saved json "), 18);
    for (const auto& row : cat.levels) {
        SCOPED_TRACE(row->name);
        auto stored = gm.receiveModeInfos(row->eventID);
        ASSERT_TRUE(stored);
        for (auto* m : {stored->normal.get(), stored->hard.get(), stored->expert.get()}) {
            EXPECT_EQ(m->mode, LockMode::FREE);
            EXPECT_EQ(m->conditionUnlock, 0);
            EXPECT_EQ(m->starGet, 0);
            // No stored record is marked unlocked, although rows 1 to 11 are open: an open row
            // does not need its record for that.
            EXPECT_FALSE(m->isUnlock);
        }
        EXPECT_EQ(row->author, "Ilvenmoor");
        EXPECT_EQ(row->characterRight, Character_Type::Pellam);
        EXPECT_TRUE(row->isLocal);
        EXPECT_FLOAT_EQ(row->pitch, 1.0f);
        // Rows 7 to 10 carry a price but are open; 12 to 18 are locked.
        EXPECT_EQ(row->isUnlock(), row->level <= 11);
    }
    // The list counts from 0 and level from 1, so levels[4] is the row of level 5.
    const auto& r5 = *cat.levels[4];
    EXPECT_EQ(r5.songAssetName, "MordanaInst");
    EXPECT_EQ(r5.eventID, "MordanaInstTrack");
    EXPECT_EQ(r5.editorUrl, "Music/MordanaInst");
    EXPECT_EQ(r5.characterLeft, Character_Type::Tolvar);
    const auto& r17 = *cat.levels[16];
    EXPECT_EQ(r17.editorUrl, "Test/HalvorinInst");
    EXPECT_EQ(r17.coinUnlock, 1000);
    EXPECT_EQ(cat.levels[9]->coinUnlock, 1500);
    EXPECT_EQ(cat.levels[10]->coinUnlock, 0);
    // A row with level 18 exists, yet 18 yields null: the argument is not matched against level.
    // As an index, 17 would be the last of 18 rows.
    EXPECT_EQ(cat.getLevelData(18), nullptr);
}

TEST_F(Catalogue, StoredRecordWinsWhole) {
    ThreeModeInfo mine(LockMode::FREE, 0, LockMode::DIAMOND, 5, LockMode::FREE, 0);
    mine.isUnlock = true;
    mine.normal->starGet = 2;
    gm.saveModeInfos("MarbrelInstTrack", mine);
    engine::LogCapture log;
    SongCatalogue cat;
    cat.build(gm);
    // One song already has a record, so 18 - 1 = 17 are written and the stored one is not saved
    // again.
    EXPECT_EQ(log.count(" saved json "), 17);
    const auto& row = *cat.levels[11];
    EXPECT_EQ(row.threeModeInfo.hard->mode, LockMode::DIAMOND);
    EXPECT_EQ(row.threeModeInfo.hard->conditionUnlock, 5);
    // The record's only stars are the 2 set on its normal mode.
    EXPECT_EQ(row.starsReach, 2);
    EXPECT_TRUE(row.isUnlock()); // unlocked by its record, though the row starts locked
    EXPECT_FALSE(row.unlock);
}

TEST_F(Catalogue, AnUnreadableRecordIsKeptAsideBeforeAFreshOneReplacesIt) {
    const std::string key = std::string(GameManagers::PREF_MODE_INFO) + "WimbrelInstTrack";
    // The text breaks off inside a key, so it cannot be parsed as JSON.
    const std::string damaged = "{\"normal\":{\"starGet\":3,\"bestSc";
    engine::PreferenceStore::instance().setString(key, damaged);
    {
        engine::LogCapture log;
        SongCatalogue cat;
        cat.build(gm);
        EXPECT_EQ(log.count("is unreadable; kept as " + key + GameManagers::DAMAGED_SUFFIX), 1);
        EXPECT_TRUE(gm.receiveModeInfos("WimbrelInstTrack")) << "a fresh record takes the key";
    }
    EXPECT_EQ(engine::PreferenceStore::instance().getString(key + GameManagers::DAMAGED_SUFFIX), damaged);
    // A second start finds a readable record and leaves the copy as it is.
    engine::LogCapture log;
    SongCatalogue again;
    again.build(gm);
    EXPECT_EQ(log.count("is unreadable"), 0);
    // Still the damaged text: the second build must not overwrite the copy with the good record
    // now under the key.
    EXPECT_EQ(engine::PreferenceStore::instance().getString(key + GameManagers::DAMAGED_SUFFIX), damaged);
}

} // namespace

namespace {

// The first start writes every song's record and the version code: one transaction, so one wait
// when another process holds the file, and none of it lost when that wait runs out.
TEST_F(Catalogue, FirstStartSavesItsRecordsInOneCommitEvenPastALockedFile) {
    for (bool locked : {false, true}) {
        SCOPED_TRACE(locked ? "file locked" : "file free");
        // Empties the store so that the second pass is a first start too and writes all its values
        // again.
        engine::PreferenceStore::instance().deleteAll();
        engine::LogCapture log;
        {
            // Lives until the end of this block, so the lock is gone before the flush below has to
            // succeed.
            std::optional<storefixtures::WriteLockHolder> other;
            if (locked) other.emplace(engine::PreferenceStore::instance().path());
            SongCatalogue cat;
            cat.build(gm);
            ASSERT_EQ(cat.totalLevels, 18);
            // 18 song records and the version code make 19 values, which wait in memory while the
            // file is locked.
            EXPECT_EQ(engine::PreferenceStore::instance().pendingCount(), locked ? 19u : 0u);
            EXPECT_EQ(gm.getVersionCode(), TAMBERLIT_VERSION_CODE); // kept changes are read back
        }
        ASSERT_TRUE(engine::PreferenceStore::instance().flush());
        std::map<std::string, int> savedPerCommit; // "(commit N" -> values it saved
        for (const std::string& line : log.lines()) {
            const auto at = line.find("saved (commit ");
            // The key runs up to the closing bracket, so "saved (commit 7)" counts under "saved
            // (commit 7". One key in the map therefore means one commit.
            if (at != std::string::npos) ++savedPerCommit[line.substr(at, line.find(')', at) - at)];
        }
        ASSERT_EQ(savedPerCommit.size(), 1u);
        EXPECT_EQ(savedPerCommit.begin()->second, 19);

        // A second store opened on the same folder sees just what reached the disk, not the first
        // one's pending changes.
        engine::PreferenceStore reader;
        ASSERT_TRUE(reader.open(dir.string()));
        EXPECT_EQ(reader.entries().size(), 19u);
    }
}

} // namespace
