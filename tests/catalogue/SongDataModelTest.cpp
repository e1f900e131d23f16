/*
 * Checks how a catalogue song takes its addresses, lock state and star count from constructor
 * arguments and its per-mode record, and how results reach the preference store. Results go into
 * the record's playing mode through updateNumberStar and updateBestScore, while computeStarReach
 * carries NORMAL stars up into the song as a separate step. The fixture gives each test a fixed
 * content address and an empty temporary store, so expected addresses and stored JSON can be
 * written out in full.
 */
#include "catalogue/SongDataModel.hpp"

#include <string>

#include <gtest/gtest.h>

#include "catalogue/GameManagers.hpp"
#include "catalogue/TempPrefs.hpp"
#include "engine/PreferenceStore.hpp"
#include "engine/Settings.hpp"

namespace {

class SongDataModelTest : public ::testing::Test {
protected:
    // Must be in place before a song is constructed, because the tests read songUrl and
    // songTrailerUrl from const songs straight after construction.
    void SetUp() override { engine::Settings::instance().set("contentBaseUrl", "http://127.0.0.1:8765/cdn/"); }
    // Settings is one process-wide object, so an override left here would still apply to the next
    // test.
    void TearDown() override { engine::Settings::instance().clearOverrides(); }

    // Starts from unlock false and a price of 600, so a test that sees the song open knows its own
    // changes opened it. The record is taken by value and moved on; a caller that wants to keep
    // its record passes a copy.
    static SongDataModel lockedSong(ThreeModeInfo tmi) {
        return SongDataModel(Character_Type::Garrow, Character_Type::Vessik, false, 600, 12, "Lumarine", "Ilvenmoor",
                             false, "asset_qx_lumarine_encrypted", "Music/Lumarine", "Lumarine", "LumarineTrack", 1.0f,
                             2.5f, 61.0f, std::move(tmi), "lumarine_trailer.mp3");
    }

    // Declared before gm, so the temporary store is open before GameManagers is built and is
    // closed only after gm is destroyed.
    TempPrefs prefs;
    GameManagers gm;
};

TEST_F(SongDataModelTest, ConstructorsBuildAddressesAndCopyFields) {
    ThreeModeInfo tmi;
    // Set before construction: the constructor itself must take starsReach from the NORMAL slot,
    // since no computeStarReach call follows.
    tmi.normal->starGet = 2;
    // This overload takes neither an unlock flag nor a price; the song comes out unlocked at a
    // cost of 0.
    const SongDataModel open(Character_Type::Pellam, Character_Type::Quaddrel, 1, "Tutorial", "Ilvenmoor", true,
                             "asset_qx_tutorial_encrypted", "Music/TutorialInst", "TutorialInst", "TutorialInstTrack",
                             1.0f, 0.0f, 30.5f, tmi, "tutorial_trailer.mp3");
    EXPECT_EQ(open.songUrl, "http://127.0.0.1:8765/cdn/asset_bundle/korvane/music/asset_qx_tutorial_encrypted");
    EXPECT_EQ(open.songTrailerUrl, "http://127.0.0.1:8765/cdn/asset_bundle/korvane/trailer/tutorial_trailer.mp3");
    EXPECT_TRUE(open.localPath.empty());
    EXPECT_TRUE(open.localTrailerPath.empty());
    EXPECT_TRUE(open.unlock);
    EXPECT_EQ(open.coinUnlock, 0);
    EXPECT_EQ(open.starsReach, 2);
    EXPECT_EQ(open.characterLeft, Character_Type::Pellam);
    EXPECT_EQ(open.characterRight, Character_Type::Quaddrel);
    EXPECT_EQ(open.level, 1);
    EXPECT_EQ(open.editorUrl, "Music/TutorialInst");
    EXPECT_EQ(open.songAssetName, "TutorialInst");
    EXPECT_EQ(open.eventID, "TutorialInstTrack");
    EXPECT_TRUE(open.isLocal);
    EXPECT_EQ(open.startTime, 0.0f);
    EXPECT_EQ(open.endTime, 30.5f);

    // The longer overload passes the flag and the price through, and a record without stars leaves
    // starsReach at 0.
    const SongDataModel locked = lockedSong(ThreeModeInfo());
    EXPECT_FALSE(locked.unlock);
    EXPECT_EQ(locked.coinUnlock, 600);
    EXPECT_EQ(locked.level, 12);
    EXPECT_EQ(locked.startTime, 2.5f);
    EXPECT_EQ(locked.endTime, 61.0f);
    EXPECT_EQ(locked.songUrl, "http://127.0.0.1:8765/cdn/asset_bundle/korvane/music/asset_qx_lumarine_encrypted");
    EXPECT_EQ(locked.songTrailerUrl, "http://127.0.0.1:8765/cdn/asset_bundle/korvane/trailer/lumarine_trailer.mp3");
    EXPECT_EQ(locked.starsReach, 0);
}

TEST_F(SongDataModelTest, StarsReachRisesOnlyFromTheNormalSlot) {
    struct Case {
        int starsReach, normalStars, hardStars;
        bool changed;
        int after;
    };
    const Case cases[] = {
        {0, 2, 0, true, 2},  // earned in NORMAL
        {2, 2, 0, false, 2}, // nothing new
        {3, 1, 0, false, 3}, // never lowered
        {0, 0, 3, false, 0}, // HARD stars do not count
    };
    for (const Case& c : cases) {
        SongDataModel song = lockedSong(ThreeModeInfo());
        song.starsReach = c.starsReach;
        song.threeModeInfo.normal->starGet = c.normalStars;
        song.threeModeInfo.hard->starGet = c.hardStars;
        // The return value tells whether starsReach changed. With 3 reached and 1 NORMAL star it
        // returns false and the 3 stays; with 0 reached and 2 stars it returns true and the count
        // becomes 2.
        EXPECT_EQ(song.computeStarReach(), c.changed) << c.starsReach << "/" << c.normalStars;
        EXPECT_EQ(song.starsReach, c.after);
    }
}

TEST_F(SongDataModelTest, SongIsUnlockedByItsFlagItsRecordOrANormalStar) {
    struct Case {
        bool unlock, recordUnlock;
        int normalStars;
        bool expected;
    };
    const Case cases[] = {
        {false, false, 0, false},
        {true, false, 0, true},
        {false, true, 0, true},
        {false, false, 1, true}, // one NORMAL star, once taken over, opens the song
    };
    for (const Case& c : cases) {
        SongDataModel song = lockedSong(ThreeModeInfo());
        song.unlock = c.unlock;
        song.threeModeInfo.isUnlock = c.recordUnlock;
        song.threeModeInfo.normal->starGet = c.normalStars;
        // Needed for the last row: the star sits only in the record until this call raises
        // starsReach from 0 to 1, and isUnlock is asked after that.
        song.computeStarReach();
        EXPECT_EQ(song.isUnlock(), c.expected) << c.unlock << c.recordUnlock << c.normalStars;
    }
}

TEST_F(SongDataModelTest, ResultsInHardReplaceTheHardSlotAndAreSaved) {
    // The record as it comes back from the store: playingMode is a copy, not the slot.
    ThreeModeInfo stored(LockMode::NOTE, 100, LockMode::DIAMOND, 5, LockMode::WATCHVIDEO, 0);
    // Choosing HARD before saving puts a playing mode and currentMode 1 into the text, which is
    // what later steers the results to the hard slot.
    stored.playModeHard();
    auto tmi = ThreeModeInfo::fromJson(stored.toJson());
    ASSERT_TRUE(tmi.has_value());
    SongDataModel song = lockedSong(std::move(*tmi));
    ASSERT_NE(song.threeModeInfo.playingMode, song.threeModeInfo.hard);

    // currentMode is HARD, so saving puts the playing mode object in place of the old hard slot.
    // The pointers then match, and the best score that follows lands in both.
    song.updateNumberStar(gm, 2);
    EXPECT_EQ(song.threeModeInfo.hard, song.threeModeInfo.playingMode);
    song.updateBestScore(gm, 7350);
    EXPECT_EQ(song.getOldBestScore(), 7350);

    // Expected twice in the stored text, once as the hard slot and once as playingMode, because
    // both are written out in full.
    const std::string hard = R"({"mode":2,"starGet":2,"conditionUnlock":5,"isUnlock":false,"bestScore":7350})";
    // The key is PREF_MODE_INFO followed directly by the song's eventID, so changing an eventID
    // would lose sight of progress stored under the old one.
    EXPECT_EQ(engine::PreferenceStore::instance().getString("PREF_MODE_INFOLumarineTrack"),
              R"({"normal":{"mode":1,"starGet":0,"conditionUnlock":100,"isUnlock":false,"bestScore":0},"hard":)" +
                  hard +
                  R"(,"expert":{"mode":3,"starGet":0,"conditionUnlock":0,"isUnlock":false,"bestScore":0},)"
                  R"("isUnlock":false,"playingMode":)" +
                  hard + R"(,"currentMode":1})");
    // HARD results never reach the song's star count.
    EXPECT_FALSE(song.computeStarReach());
    EXPECT_EQ(song.starsReach, 0);

    // The next run reads the same progress back.
    prefs.restart();
    // A new GameManagers on the reopened store, so the values must come from what was saved and
    // not from state held in gm.
    auto again = GameManagers().receiveModeInfos("LumarineTrack");
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->hard->starGet, 2);
    EXPECT_EQ(again->hard->bestScore, 7350);
}

TEST_F(SongDataModelTest, NormalStarsSavedThroughTheSlotRaiseStarsReach) {
    SongDataModel song = lockedSong(ThreeModeInfo(LockMode::FREE, 0, LockMode::NOTE, 50, LockMode::DIAMOND, 3));
    // Makes playingMode the normal slot itself, so the star saved below is visible to
    // computeStarReach without any repair of the record.
    song.threeModeInfo.playModeNormal();
    EXPECT_EQ(song.getOldBestScore(), 0);
    song.updateNumberStar(gm, 1);
    // Returning true shows that updateNumberStar left starsReach at 0; the caller has to run
    // computeStarReach to take the new star over.
    EXPECT_TRUE(song.computeStarReach());
    EXPECT_TRUE(song.isUnlock());
    auto back = gm.receiveModeInfos(song.eventID);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->normal->starGet, 1);
    EXPECT_EQ(back->playingMode->starGet, 1);
    EXPECT_EQ(back->hard->starGet, 0);
}

} // namespace
