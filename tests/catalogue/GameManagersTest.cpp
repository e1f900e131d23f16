/*
 * Checks how the player's progress, currency, settings and per-song records are written to the
 * preference store and read back. Values go in through GameManagers and are verified through its
 * getters or directly in the shared PreferenceStore, which pins down the keys and stored types as
 * well. Where a value has to outlast the session, the store is restarted between writing and
 * reading. The currency setters add to the stored total while the other setters replace a value,
 * so the expected totals depend on the calls made earlier in the same test.
 */
#include "catalogue/GameManagers.hpp"

#include <chrono>
#include <latch>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "catalogue/SongDataModel.hpp"
#include "catalogue/TempPrefs.hpp"
#include "engine/Log.hpp"
#include "engine/PreferenceStore.hpp"

namespace {

using engine::PreferenceStore;

// prefs is declared first, so the temporary store is there before gm is built and goes away after
// it.
class GameManagersTest : public ::testing::Test {
protected:
    TempPrefs prefs;
    GameManagers gm;
};

TEST_F(GameManagersTest, FirstInstallSeesEveryDefault) {
    EXPECT_EQ(gm.getCurrentLevel(), 1);
    EXPECT_EQ(gm.getVersionCode(), 0);
    EXPECT_EQ(gm.getTotalMusicNote(), 0);
    EXPECT_EQ(gm.getTotalDiamond(), 20);
    EXPECT_EQ(gm.getTouchSensitiveValue(), 1.2f);
    EXPECT_EQ(gm.getNumberPlaying(), 0);
    EXPECT_FALSE(gm.isShowDialogRating());
    EXPECT_FALSE(gm.isVibrateOn());
    EXPECT_FALSE(gm.receiveModeInfos("TutorialInstTrack").has_value());
    // Reading defaults writes nothing.
    EXPECT_TRUE(PreferenceStore::instance().entries().empty());
}

TEST_F(GameManagersTest, EveryValueIsStoredUnderItsKeyAndSurvivesARestart) {
    gm.setCurrentLevel(5);
    gm.setTotalMusicNote(120);
    // Adds 3 to the default of 20, so the stored total is 23 although nothing was stored before.
    gm.setTotalDiamond(3);
    gm.setTouchSensitiveValue(1.45f);
    gm.increaseNumberOfPlaying();
    gm.increaseNumberOfPlaying();
    gm.setDidShowDialogRating();
    gm.setVibrateOn(true);
    gm.saveModeInfos("TutorialInstTrack", ThreeModeInfo(LockMode::FREE, 0, LockMode::NOTE, 50, LockMode::DIAMOND, 3));

    prefs.restart();
    GameManagers next; // no state of its own: a new instance reads the same store
    EXPECT_EQ(next.getCurrentLevel(), 5);
    EXPECT_EQ(next.getTotalMusicNote(), 120);
    EXPECT_EQ(next.getTotalDiamond(), 23);
    EXPECT_EQ(next.getTouchSensitiveValue(), 1.45f);
    EXPECT_EQ(next.getNumberPlaying(), 2);
    EXPECT_TRUE(next.isShowDialogRating());
    EXPECT_TRUE(next.isVibrateOn());

    // The whole content of the store, in key order. The version code is missing because nothing in
    // this test sets it, so the list also shows that no setter writes more than its own key.
    const std::vector<PreferenceStore::Entry> expected = {
        {"PREF_CURRENT_LEVEL", "int", "5"},
        {"PREF_MODE_INFOTutorialInstTrack", "string",
         ThreeModeInfo(LockMode::FREE, 0, LockMode::NOTE, 50, LockMode::DIAMOND, 3).toJson()},
        {"PREF_NUMBER_PLAYING", "int", "2"},
        {"PREF_SHOW_DIALOG_RATING", "int", "1"},
        {"PREF_TOTAL_MUSIC_DIAMOND", "int", "23"},
        {"PREF_TOTAL_MUSIC_NOTE", "int", "120"},
        {"PREF_TOUCH_SENSITIVE", "float", "1.45"},
        {"PREF_VIBRATE_ON", "int", "1"},
    };
    EXPECT_EQ(PreferenceStore::instance().entries(), expected);
}

TEST_F(GameManagersTest, FlagsAreSetOnlyByAStoredOne) {
    // 0, 2 and -1 must read as false just like a missing value; only 1 means true.
    for (int stored : {0, 1, 2, -1}) {
        PreferenceStore::instance().setInt(GameManagers::PREF_VIBRATE_ON, stored);
        PreferenceStore::instance().setInt(GameManagers::PREF_SHOW_DIALOG_RATING, stored);
        EXPECT_EQ(gm.isVibrateOn(), stored == 1) << stored;
        EXPECT_EQ(gm.isShowDialogRating(), stored == 1) << stored;
    }
    gm.setVibrateOn(false);
    // The fallback of -1 tells a stored 0 from a key that was removed.
    EXPECT_EQ(PreferenceStore::instance().getInt(GameManagers::PREF_VIBRATE_ON, -1), 0);
}

TEST_F(GameManagersTest, CurrencyChangesAddTheDeltaToTheStoredTotal) {
    // The default counts as the starting total: 20 - 5 = 15.
    gm.setTotalDiamond(-5);
    EXPECT_EQ(gm.getTotalDiamond(), 15);
    gm.setTotalMusicNote(30);
    gm.setTotalMusicNote(45);
    EXPECT_EQ(gm.getTotalMusicNote(), 75);
    gm.setTotalMusicNote(-75);
    EXPECT_EQ(gm.getTotalMusicNote(), 0);
    // The store does not clamp; callers check affordability first.
    gm.setTotalDiamond(-20);
    // 15 - 20 = -5 is kept as it is.
    EXPECT_EQ(gm.getTotalDiamond(), -5);
}

// Rewards paid here while another writer adds to the same totals: every increment counts, since
// each is one statement and not a read followed by a write.
TEST_F(GameManagersTest, CurrencyChangesRacingAnotherWriterAllCount) {
    constexpr int EACH = 300;
    std::latch bothReady(2); // the loops start together, so they overlap
    std::thread other([&] {
        // A second store object on the same folder plays the other writer, competing with the
        // shared instance used by gm.
        PreferenceStore store;
        const bool opened = store.open(prefs.dir().string());
        // The thread reports to the latch even if opening failed; returning earlier would leave
        // the main thread waiting forever.
        bothReady.arrive_and_wait();
        if (!opened) return;
        for (int i = 0; i < EACH; ++i) {
            store.add(GameManagers::PREF_TOTAL_MUSIC_NOTE, 2);
            // The default is passed along because either writer may be the first to touch this
            // key, and the total has to start from it in both cases.
            store.add(GameManagers::PREF_TOTAL_MUSIC_DIAMOND, 1, GameManagers::DEFAULT_TOTAL_DIAMOND);
        }
        // What a busy moment kept back goes in once the other writer is done; close() alone waits
        // only a second, and under a sanitizer on a loaded machine the loop below can outlast it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!store.flush() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        store.close();
    });
    bothReady.arrive_and_wait();
    for (int i = 0; i < EACH; ++i) {
        gm.setTotalMusicNote(3);
        gm.setTotalDiamond(-1);
    }
    // The other writer has to be finished, and this side's own pending changes flushed, before the
    // totals are final.
    other.join();
    ASSERT_TRUE(PreferenceStore::instance().flush());
    // Notes gain 2 and 3 per round, 300 * 5 = 1500. Diamonds gain 1 and lose 1 per round, so the
    // total ends at the default, and one lost change on either side would show.
    EXPECT_EQ(gm.getTotalMusicNote(), EACH * (2 + 3));
    EXPECT_EQ(gm.getTotalDiamond(), GameManagers::DEFAULT_TOTAL_DIAMOND);
}

TEST_F(GameManagersTest, ModeRecordIsKeyedByEventIdAndSavingLogsTheJson) {
    EXPECT_FALSE(gm.receiveModeInfos("LumarineTrack").has_value());
    const ThreeModeInfo fresh(LockMode::NOTE, 100, LockMode::DIAMOND, 5, LockMode::WATCHVIDEO, 0);
    {
        // The capture lives only in this block, so the count covers the messages of this one save.
        engine::LogCapture log;
        gm.saveModeInfos("LumarineTrack", fresh);
        EXPECT_EQ(log.count(" saved json " + fresh.toJson()), 1);
    }
    EXPECT_EQ(PreferenceStore::instance().getString("PREF_MODE_INFOLumarineTrack"), fresh.toJson());
    auto back = gm.receiveModeInfos("LumarineTrack");
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->toJson(), fresh.toJson());
    // The start of a stored event id is not enough; the whole id has to match.
    EXPECT_FALSE(gm.receiveModeInfos("Lumarine").has_value());

    // An unreadable stored text counts as no record.
    PreferenceStore::instance().setString("PREF_MODE_INFOBroken", "{\"normal\":");
    EXPECT_FALSE(gm.receiveModeInfos("Broken").has_value());
}

TEST_F(GameManagersTest, VersionCheckOnlyEverRaisesTheStoredCode) {
    struct Step {
        int running;
        int storedAfter;
    };
    // First run of version 7, a second run of 7, then a downgrade to 6.
    for (const Step& s : {Step{7, 7}, Step{7, 7}, Step{6, 7}, Step{9, 9}}) {
        gm.checkVersionCodeAndIncrease(s.running);
        prefs.restart();
        EXPECT_EQ(gm.getVersionCode(), s.storedAfter) << "running " << s.running;
    }
}

TEST_F(GameManagersTest, VersionCheckUsesTheBuildsVersionCode) {
    gm.checkVersionCodeAndIncrease();
    EXPECT_EQ(gm.getVersionCode(), TAMBERLIT_VERSION_CODE);
    // Pretends that a newer build ran here before; the check must leave that higher code alone.
    gm.setVersionCode(TAMBERLIT_VERSION_CODE + 10);
    gm.checkVersionCodeAndIncrease();
    EXPECT_EQ(gm.getVersionCode(), TAMBERLIT_VERSION_CODE + 10);
}

TEST_F(GameManagersTest, ClearPrefReturnsToAFirstInstall) {
    gm.setTotalDiamond(100);
    gm.setVibrateOn(true);
    gm.setCurrentLevel(9);
    gm.saveModeInfos("TutorialInstTrack", ThreeModeInfo());
    gm.clearPref();
    // Reading again after a restart shows that the deletion itself was stored, not just applied in
    // memory.
    prefs.restart();
    EXPECT_EQ(gm.getTotalDiamond(), 20);
    EXPECT_FALSE(gm.isVibrateOn());
    EXPECT_EQ(gm.getCurrentLevel(), 1);
    EXPECT_FALSE(gm.receiveModeInfos("TutorialInstTrack").has_value());
    EXPECT_TRUE(PreferenceStore::instance().entries().empty());
}

TEST_F(GameManagersTest, PerSongStarAndScoreKeysUseTheSongName) {
    // The song's name and its event id differ, so the keys checked below show that stars and
    // scores do not use the event id, unlike the mode records.
    const SongDataModel song(Character_Type::Garrow, Character_Type::Pellam, 2, "Lumarine", "Ilvenmoor", false, "b",
                             "Music/Lumarine", "Lumarine", "LumarineTrack", 1.0f, 0.0f, 0.0f, ThreeModeInfo(), "t.mp3");
    EXPECT_EQ(gm.getStarGot(song), 0);
    EXPECT_EQ(gm.getBestScoreGet(song), 0);
    gm.setStarGot(song, 3);
    gm.setBestScoreGet(song, 9100);
    EXPECT_EQ(PreferenceStore::instance().getInt("PREF_STAR_GOTLumarine", 0), 3);
    EXPECT_EQ(PreferenceStore::instance().getInt("PREF_BESTSCORE_GETLumarine", 0), 9100);
    EXPECT_EQ(gm.getStarGot(song), 3);
    EXPECT_EQ(gm.getBestScoreGet(song), 9100);
}

} // namespace
