/*
 * Pins the exact JSON of a song's three-mode record and the sharing rules between its slots and
 * playingMode. Choosing a mode makes playingMode point at a slot, whereas reading a stored text
 * makes it a separate object that updateInfoCurrentMode must put back into the slot. The tests
 * therefore compare pointers to check identity and dereferenced values to check content.
 * Incomplete or damaged texts are covered too, since the record is read from storage.
 */
#include "catalogue/ThreeModeInfo.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Log.hpp"

namespace {

// The text of a default ModeInfo, which is also what toJson writes in place of a null playingMode.
const char* const ZEROS = R"({"mode":0,"starGet":0,"conditionUnlock":0,"isUnlock":false,"bestScore":0})";

// The comparison is on the whole string, so key order, spacing and the numbers behind LockMode
// (NOTE 1, DIAMOND 2, WATCHVIDEO 3) are part of the stored format. Changing one of them breaks
// this test.
TEST(ThreeModeInfoTest, NewCatalogueRecordIsStoredExactly) {
    const ThreeModeInfo t(LockMode::NOTE, 100, LockMode::DIAMOND, 5, LockMode::WATCHVIDEO, 0);
    EXPECT_EQ(t.toJson(),
              std::string(R"({"normal":{"mode":1,"starGet":0,"conditionUnlock":100,"isUnlock":false,"bestScore":0},)"
                          R"("hard":{"mode":2,"starGet":0,"conditionUnlock":5,"isUnlock":false,"bestScore":0},)"
                          R"("expert":{"mode":3,"starGet":0,"conditionUnlock":0,"isUnlock":false,"bestScore":0},)"
                          R"("isUnlock":false,"playingMode":)") +
                  ZEROS + R"(,"currentMode":0})");
}

TEST(ThreeModeInfoTest, DefaultRecordHasFreeSlotsAndNoPlayingMode) {
    const ThreeModeInfo t;
    for (const auto& slot : {t.normal, t.hard, t.expert}) {
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(*slot, ModeInfo());
    }
    // Compares pointers: equal default values are fine, but a shared object would make a result in
    // one mode appear in the other.
    EXPECT_NE(t.normal, t.hard);
    EXPECT_FALSE(t.isUnlock);
    EXPECT_EQ(t.playingMode, nullptr);
    EXPECT_EQ(t.currentMode, GameMode::NORMAL);
    // The null pointer is not visible in the text, because playingMode is written as a zero record
    // and currentMode as 0.
    EXPECT_EQ(t.toJson(), std::string(R"({"normal":)") + ZEROS + R"(,"hard":)" + ZEROS + R"(,"expert":)" + ZEROS +
                              R"(,"isUnlock":false,"playingMode":)" + ZEROS + R"(,"currentMode":0})");
}

TEST(ThreeModeInfoTest, ChoosingAModeMakesPlayingModeTheSlotItself) {
    // Pointers to members let one loop body check the three choosing methods against the slot each
    // should select.
    struct Case {
        void (ThreeModeInfo::*choose)();
        GameMode mode;
        std::shared_ptr<ModeInfo> ThreeModeInfo::*slot;
    };
    const Case cases[] = {
        {&ThreeModeInfo::playModeNormal, GameMode::NORMAL, &ThreeModeInfo::normal},
        {&ThreeModeInfo::playModeHard, GameMode::HARD, &ThreeModeInfo::hard},
        {&ThreeModeInfo::playModeExpert, GameMode::EXPERT, &ThreeModeInfo::expert},
    };
    for (const Case& c : cases) {
        ThreeModeInfo t(LockMode::FREE, 0, LockMode::NOTE, 10, LockMode::DIAMOND, 3);
        // Starts away from NORMAL, the default, so the first row fails if playModeNormal does not
        // set currentMode.
        t.currentMode = GameMode::EXPERT;
        (t.*c.choose)();
        EXPECT_EQ(t.currentMode, c.mode);
        ASSERT_EQ(t.playingMode, t.*c.slot);
        t.playingMode->starGet = 2; // a result written into the playing mode lands in the slot
        EXPECT_EQ((t.*c.slot)->starGet, 2);
    }
}

TEST(ThreeModeInfoTest, ReadBackRecordsAreSeparateObjectsUntilRepaired) {
    ThreeModeInfo t(LockMode::NOTE, 100, LockMode::DIAMOND, 5, LockMode::WATCHVIDEO, 0);
    t.isUnlock = true;
    t.playModeHard();
    // playingMode is the hard slot here, so the 3 stars and the score of 12250 appear twice in the
    // text, under hard and under playingMode.
    t.playingMode->starGet = 3;
    t.playingMode->bestScore = 12250;
    const std::string json = t.toJson();

    auto back = ThreeModeInfo::fromJson(json);
    ASSERT_TRUE(back.has_value());
    // Reading and writing again must give the same text, so loading and saving a record does not
    // alter it.
    EXPECT_EQ(back->toJson(), json);
    EXPECT_EQ(back->currentMode, GameMode::HARD);
    ASSERT_NE(back->playingMode, nullptr);
    EXPECT_NE(back->playingMode, back->hard); // equal values, distinct objects
    EXPECT_EQ(*back->playingMode, *back->hard);

    // Shows the cost of the separate objects: the new score stays in playingMode and hard keeps
    // 12250 until the repair below.
    back->playingMode->bestScore = 20000;
    EXPECT_EQ(back->hard->bestScore, 12250);
    // currentMode is HARD, so the hard slot now points at the playing mode and shows 20000, while
    // normal is left alone.
    back->updateInfoCurrentMode();
    EXPECT_EQ(back->hard, back->playingMode);
    EXPECT_EQ(back->hard->bestScore, 20000);
    EXPECT_EQ(back->normal->bestScore, 0);
}

TEST(ThreeModeInfoTest, UpdateInfoCurrentModeCopiesOnlyIntoANamedSlot) {
    ThreeModeInfo t;
    // Holding these pointers keeps the old slot objects alive, so a replacement cannot reuse an
    // address and pass for the original.
    const auto normal = t.normal, hard = t.hard, expert = t.expert;
    t.updateInfoCurrentMode(); // no mode chosen: no slot may become empty
    EXPECT_EQ(t.normal, normal);

    // With a playing mode present, only the out-of-range mode number can keep the slots from being
    // replaced.
    t.choosePlayingMode(std::make_shared<ModeInfo>(LockMode::NOTE, 1));
    t.currentMode = static_cast<GameMode>(7); // out of range, as a stored text may say
    t.updateInfoCurrentMode();
    EXPECT_EQ(t.normal, normal);
    EXPECT_EQ(t.hard, hard);
    EXPECT_EQ(t.expert, expert);

    // The same playing mode with a valid number now replaces expert and nothing else.
    t.currentMode = GameMode::EXPERT;
    t.updateInfoCurrentMode();
    EXPECT_EQ(t.expert, t.playingMode);
    EXPECT_EQ(t.normal, normal);
    EXPECT_EQ(t.hard, hard);
}

TEST(ThreeModeInfoTest, MissingKeysKeepDefaults) {
    struct Case {
        const char* json;
        int hardStars;
        LockMode hardMode;
        bool isUnlock;
        GameMode current;
        bool hasPlaying;
    };
    // The third row shows that currentMode is read even without a playingMode, and the fourth that
    // an empty object still gives a non-null one. In the last row isUnlock is the number 1, which
    // is not a boolean and so counts as missing.
    const Case cases[] = {
        {"{}", 0, LockMode::FREE, false, GameMode::NORMAL, false},
        {R"({"hard":{"starGet":2}})", 2, LockMode::FREE, false, GameMode::NORMAL, false},
        {R"({"hard":{"mode":2,"isUnlock":true},"currentMode":2})", 0, LockMode::DIAMOND, false, GameMode::EXPERT,
         false},
        {R"({"isUnlock":true,"playingMode":{}})", 0, LockMode::FREE, true, GameMode::NORMAL, true},
        // Values of the wrong kind are treated like missing ones.
        {R"({"hard":{"starGet":"two"},"isUnlock":1,"playingMode":null})", 0, LockMode::FREE, false, GameMode::NORMAL,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        auto t = ThreeModeInfo::fromJson(c.json);
        ASSERT_TRUE(t.has_value());
        ASSERT_NE(t->normal, nullptr);
        ASSERT_NE(t->hard, nullptr);
        ASSERT_NE(t->expert, nullptr);
        // No row has a "normal" key, so this slot must keep its defaults whatever else the text
        // holds.
        EXPECT_EQ(*t->normal, ModeInfo());
        EXPECT_EQ(t->hard->starGet, c.hardStars);
        EXPECT_EQ(t->hard->mode, c.hardMode);
        EXPECT_EQ(t->isUnlock, c.isUnlock);
        EXPECT_EQ(t->currentMode, c.current);
        EXPECT_EQ(t->playingMode != nullptr, c.hasPlaying);
    }
}

TEST(ThreeModeInfoTest, EmptyTextIsNoRecordAndUnreadableTextLogsOneLine) {
    {
        engine::LogCapture log;
        // An empty text means nothing was stored yet, so it gives no record and, unlike damaged
        // text, no log line.
        EXPECT_FALSE(ThreeModeInfo::fromJson("").has_value());
        EXPECT_TRUE(log.lines().empty());
    }
    // A damaged store may hold anything: also a record nested far too deep to walk safely.
    const std::string deep = R"({"normal":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
    // The list mixes broken JSON with valid JSON that is not an object, such as 42 and null; both
    // kinds are refused.
    for (const std::string& bad : {std::string("not json"), std::string(R"({"normal":)"), std::string("[1,2,3]"),
                                   std::string("42"), std::string("null"), deep}) {
        // Cut to 40 characters because the nested text is over 200,000 long and would flood a
        // failure message.
        SCOPED_TRACE(bad.substr(0, 40));
        // A new capture for each input, so the expected count of one line applies to that input
        // alone.
        engine::LogCapture log;
        EXPECT_FALSE(ThreeModeInfo::fromJson(bad).has_value());
        EXPECT_EQ(log.lines().size(), 1u);
    }
}

TEST(ThreeModeInfoTest, CopyKeepsAliasingWithinTheCopyOnly) {
    ThreeModeInfo original(LockMode::NOTE, 100, LockMode::DIAMOND, 5, LockMode::WATCHVIDEO, 0);
    original.playModeExpert();
    ThreeModeInfo copy = original;
    // The copy's playingMode must point at the copy's own expert slot. Pointing at the original's
    // would let results in one record change the other.
    EXPECT_EQ(copy.playingMode, copy.expert);
    EXPECT_NE(copy.expert, original.expert);
    copy.playingMode->starGet = 3;
    EXPECT_EQ(copy.expert->starGet, 3);
    EXPECT_EQ(original.expert->starGet, 0);

    ThreeModeInfo separate;
    // This playing mode matches no slot, the state a record has after being read back.
    separate.choosePlayingMode(std::make_shared<ModeInfo>(LockMode::DIAMOND, 9));
    ThreeModeInfo assigned;
    // Declared first and assigned afterwards, so this runs the assignment operator and not the
    // copy constructor used above. The playing mode must be duplicated, yet stay apart from the
    // slots.
    assigned = separate;
    ASSERT_NE(assigned.playingMode, nullptr);
    EXPECT_NE(assigned.playingMode, separate.playingMode);
    EXPECT_NE(assigned.playingMode, assigned.normal);
    EXPECT_EQ(*assigned.playingMode, ModeInfo(LockMode::DIAMOND, 9));
}

} // namespace
