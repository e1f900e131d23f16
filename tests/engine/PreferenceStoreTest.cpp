/*
 * Exercises a key-value store kept in an SQLite file, and checks the results from outside as well:
 * through a second store, the raw SQLite API, the captured log or the files in the folder. A
 * typical test opens a store in the fixture's folder, writes typed values, closes or reopens it
 * and compares what comes back. Other tests add a forked child or a lock holder, to see what
 * survives a kill, a refused write or a read-only open. Tests that loop over cases in one folder
 * either clear what the last case left or use keys of their own, so the order of cases does not
 * matter.
 */
#include "engine/PreferenceStore.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/Log.hpp"
#include "engine/StoreFixtures.hpp"
#include "engine/StoreFolderTest.hpp"

namespace fs = std::filesystem;
using engine::PreferenceStore;

namespace {

class PreferenceStoreTest : public storefixtures::StoreFolderTest {
protected:
    // Binary mode keeps the bytes exactly as given and trunc drops any older content. The stream
    // closes on return, so a store opened next sees the whole file.
    void writeFile(const fs::path& path, const std::string& bytes) const {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    // The order of the result matters: the damage test takes the database from index 0 and its
    // "-wal" from index 1.
    std::vector<fs::path> damagedFiles() const { return storefixtures::damagedCopies(dir); }
};

TEST_F(PreferenceStoreTest, AbsentKeysGiveTheCallersDefault) {
    PreferenceStore store;
    ASSERT_TRUE(store.open(dir.string()));
    EXPECT_EQ(store.getInt("PREF_TOTAL_MUSIC_DIAMOND", 20), 20);
    EXPECT_EQ(store.getFloat("PREF_TOUCH_SENSITIVE", 1.2f), 1.2f);
    EXPECT_EQ(store.getString("PREF_MODE_INFOx", "none"), "none");
    // The reads above must not have stored their defaults: the key is still absent and the list of
    // entries still empty.
    EXPECT_FALSE(store.hasKey("PREF_TOTAL_MUSIC_DIAMOND"));
    EXPECT_TRUE(store.entries().empty());
    EXPECT_EQ(store.path(), dbFile());
}

TEST_F(PreferenceStoreTest, EverySetterIsVisibleToAnotherConnectionAndSurvivesReopen) {
    PreferenceStore writer;
    ASSERT_TRUE(writer.open(dir.string()));
    writer.setInt("level", 4);
    // 1.75 is 1 + 1/2 + 1/4, exact in binary, so the comparisons below need no tolerance.
    writer.setFloat("sensitivity", 1.75f);
    writer.setString("record", R"({"normal":{"mode":1}})");

    // No flush or close: a second connection must already see committed values.
    {
        PreferenceStore reader;
        ASSERT_TRUE(reader.open(dir.string()));
        EXPECT_EQ(reader.getInt("level", 1), 4);
        EXPECT_EQ(reader.getFloat("sensitivity", 0.0f), 1.75f);
        EXPECT_EQ(reader.getString("record"), R"({"normal":{"mode":1}})");
    }

    writer.close();
    PreferenceStore again;
    ASSERT_TRUE(again.open(dir.string()));
    EXPECT_EQ(again.getInt("level", 1), 4);
    EXPECT_EQ(again.getFloat("sensitivity", 0.0f), 1.75f);
    EXPECT_EQ(again.getString("record"), R"({"normal":{"mode":1}})");
}

// The getters share one prepared statement per connection: each read must still see the file as
// it is now, follow the store to another folder, and leave no read open that would keep another
// connection from emptying the write-ahead log.
TEST_F(PreferenceStoreTest, RepeatedReadsSeeOtherWritersFollowReopenAndHoldNoReadOpen) {
    // The reader connects before anything is written, so the values it returns below cannot come
    // from its own opening of the file.
    PreferenceStore reader;
    ASSERT_TRUE(reader.open(dir.string()));
    PreferenceStore writer;
    ASSERT_TRUE(writer.open(dir.string()));
    for (int value : {1, 2, 3}) {
        writer.setInt("level", value);
        EXPECT_EQ(reader.getInt("level", 0), value);
        // Asking for an absent key between two reads of "level" shows that no key or row of the
        // earlier read lingers in the shared statement; a leftover would come back here instead of
        // "none".
        EXPECT_EQ(reader.getString("missing", "none"), "none");
    }

    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(dbFile().c_str(), &raw), SQLITE_OK);
    // A TRUNCATE checkpoint has to reset the log, which it cannot do while another connection
    // still reads from it. A getter that left its statement unreset would turn this result into
    // SQLITE_BUSY.
    EXPECT_EQ(sqlite3_wal_checkpoint_v2(raw, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(raw);
    sqlite3_close(raw);

    // Nothing in the test creates this folder, so open() has to.
    const fs::path other = dir / "other";
    {
        PreferenceStore elsewhere;
        ASSERT_TRUE(elsewhere.open(other.string()));
        elsewhere.setInt("level", 9);
    }
    // Opened again without a close() in between. The statement prepared for the first file must go
    // with it: a stale one would still answer 3, the last value written there, and not 9.
    ASSERT_TRUE(reader.open(other.string()));
    EXPECT_EQ(reader.getInt("level", 0), 9);
    EXPECT_EQ(reader.path(), (other / PreferenceStore::FILE_NAME).string());
}

TEST_F(PreferenceStoreTest, ValuesRoundTripExactlyWhateverTheirContent) {
    PreferenceStore store;
    ASSERT_TRUE(store.open(dir.string()));
    // Values that a careless conversion to text or back would change: the sign of zero, both ends
    // of the float range and fractions with no exact binary form.
    const std::vector<float> floats = {1.2f, -0.0f, std::numeric_limits<float>::max(),
                                       std::numeric_limits<float>::denorm_min(), 0.1f};
    for (std::size_t i = 0; i < floats.size(); ++i) store.setFloat("f" + std::to_string(i), floats[i]);
    const std::vector<int> ints = {0, -5, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()};
    for (std::size_t i = 0; i < ints.size(); ++i) store.setInt("i" + std::to_string(i), ints[i]);
    // Quotes and SQL in keys and values: bound, never pasted into the statement.
    const std::string evilKey = "x'); DROP TABLE prefs; --";
    // The NUL is appended as a char, so it counts towards the string's length. Code that measured
    // the value as a C string would lose " after nul".
    const std::string evilValue = std::string("it's \"quoted\"\n\xc3\xa9t\xc3\xa9 ") + '\0' + " after nul";
    store.setString(evilKey, evilValue);
    store.setString("", "empty key");

    store.close();
    ASSERT_TRUE(store.open(dir.string()));
    for (std::size_t i = 0; i < floats.size(); ++i) {
        // 99 is not among the stored numbers, so a key that went missing cannot pass for a correct
        // read.
        const float got = store.getFloat("f" + std::to_string(i), 99.0f);
        EXPECT_EQ(got, floats[i]) << i;
        // -0.0f == 0.0f is true, so the comparison above would miss a lost minus sign.
        EXPECT_EQ(std::signbit(got), std::signbit(floats[i])) << i;
    }
    for (std::size_t i = 0; i < ints.size(); ++i) EXPECT_EQ(store.getInt("i" + std::to_string(i), 99), ints[i]);
    EXPECT_EQ(store.getString(evilKey), evilValue);
    EXPECT_EQ(store.getString(""), "empty key");
}

TEST_F(PreferenceStoreTest, SettingAnotherTypeReplacesValueAndType) {
    struct Case {
        const char* name;
        // Plain function pointers are enough because the lambdas below capture nothing and work on
        // the store they are given.
        void (*first)(PreferenceStore&);
        void (*second)(PreferenceStore&);
        PreferenceStore::Entry expected;
    };
    const Case cases[] = {
        {"int then string",
         [](PreferenceStore& s) { s.setInt("k", 3); },
         [](PreferenceStore& s) { s.setString("k", "three"); },
         {"k", "string", "three"}},
        {"string then float",
         [](PreferenceStore& s) { s.setString("k", "x"); },
         [](PreferenceStore& s) { s.setFloat("k", 2.5f); },
         {"k", "float", "2.5"}},
        {"float then int",
         [](PreferenceStore& s) { s.setFloat("k", 2.5f); },
         [](PreferenceStore& s) { s.setInt("k", 7); },
         {"k", "int", "7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PreferenceStore store;
        ASSERT_TRUE(store.open(dir.string()));
        // The cases share one folder and the key "k", so the value left by the case before has to
        // go first.
        store.deleteAll();
        c.first(store);
        c.second(store);
        // Comparing the whole list also shows that the second set replaced the row: a row kept per
        // type would give two entries for "k".
        ASSERT_EQ(store.entries(), std::vector<PreferenceStore::Entry>{c.expected});
        // Reading with the old type now finds nothing of that type.
        if (c.expected.type != "int") {
            EXPECT_EQ(store.getInt("k", -1), -1);
        }
        if (c.expected.type != "float") {
            EXPECT_EQ(store.getFloat("k", -1.0f), -1.0f);
        }
        if (c.expected.type != "string") {
            EXPECT_EQ(store.getString("k", "def"), "def");
        }
    }
}

TEST_F(PreferenceStoreTest, EntriesAreSortedByKeyWithTypeAndText) {
    PreferenceStore store;
    ASSERT_TRUE(store.open(dir.string()));
    store.setString("b", "two words");
    store.setFloat("PREF_TOUCH_SENSITIVE", 1.2f);
    store.setInt("a", -5);
    store.setInt("PREF_CURRENT_LEVEL", 3);
    // The order is by byte value, not alphabetical regardless of case: 'P' (0x50) comes before 'a'
    // (0x61), although "b" was set first. The float must read "1.2", not the longer digits its
    // value has once widened to double.
    const std::vector<PreferenceStore::Entry> expected = {
        {"PREF_CURRENT_LEVEL", "int", "3"},
        {"PREF_TOUCH_SENSITIVE", "float", "1.2"},
        {"a", "int", "-5"},
        {"b", "string", "two words"},
    };
    EXPECT_EQ(store.entries(), expected);
}

TEST_F(PreferenceStoreTest, DeleteKeyAndDeleteAllPersist) {
    PreferenceStore store;
    ASSERT_TRUE(store.open(dir.string()));
    store.setInt("keep", 1);
    store.setInt("drop", 2);
    store.deleteKey("drop");
    // Deleting an absent key must do nothing and leave the other keys alone.
    store.deleteKey("never-there");
    EXPECT_TRUE(store.hasKey("keep"));
    EXPECT_FALSE(store.hasKey("drop"));
    store.close();

    ASSERT_TRUE(store.open(dir.string()));
    EXPECT_EQ(store.getInt("drop", 0), 0);
    EXPECT_EQ(store.getInt("keep", 0), 1);
    store.deleteAll();
    store.close();

    ASSERT_TRUE(store.open(dir.string()));
    EXPECT_TRUE(store.entries().empty());
    store.setInt("after", 5); // the table is still there after deleting everything
    EXPECT_EQ(store.getInt("after", 0), 5);
}

TEST_F(PreferenceStoreTest, DamagedFileIsMovedAsideWithOneErrorAndStoreStartsEmpty) {
    std::string randomBytes(8192, '\0');
    // A fixed formula gives the same bytes on each run, so a failure can be repeated. Byte 0 is 0;
    // byte 1 is 2654435761 >> 13 = 324027, cut to its low eight bits, 187.
    for (std::size_t i = 0; i < randomBytes.size(); ++i) randomBytes[i] = static_cast<char>((i * 2654435761u) >> 13);
    const std::vector<std::pair<const char*, std::string>> garbage = {
        {"short text", "this is not a database"},
        {"random pages", randomBytes},
    };
    for (const auto& [name, bytes] : garbage) {
        SCOPED_TRACE(name);
        // The round before left its moved-aside copies here, and they would be counted again
        // below.
        for (const auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
        writeFile(dbFile(), bytes);
        // A log that belongs to the damaged file must not stay beside the new one, where SQLite
        // would look for the log of the fresh database.
        writeFile(dbFile() + "-wal", "stale wal");

        engine::LogCapture log;
        PreferenceStore store;
        // Success is reported even though the old data is gone, because the store is on disk
        // again. The memory fallback tested further down returns false.
        EXPECT_TRUE(store.open(dir.string()));
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_TRUE(log.contains("damaged"));
        EXPECT_EQ(store.getInt("PREF_TOTAL_MUSIC_DIAMOND", 20), 20);
        EXPECT_TRUE(store.entries().empty());

        // The damaged file is kept beside the new one, unchanged, with its WAL.
        const auto moved = damagedFiles();
        ASSERT_EQ(moved.size(), 2u);
        EXPECT_EQ(storefixtures::readFile(moved[0]), bytes);
        EXPECT_EQ(moved[1].string(), moved[0].string() + "-wal");
        EXPECT_EQ(storefixtures::readFile(moved[1]), "stale wal");

        // The fresh store works and a later open is quiet.
        store.setInt("PREF_TOTAL_MUSIC_DIAMOND", 25);
        store.close();
        // Drops the line about the damage, so that the check below counts just what the second
        // open logs.
        log.clear();
        ASSERT_TRUE(store.open(dir.string()));
        EXPECT_EQ(store.getInt("PREF_TOTAL_MUSIC_DIAMOND", 20), 25);
        EXPECT_TRUE(log.lines().empty());
    }
}

TEST_F(PreferenceStoreTest, CorruptedPagesBehindAValidHeaderAreDetected) {
    {
        PreferenceStore store;
        ASSERT_TRUE(store.open(dir.string()));
        // 400 values of 64 bytes are 25600 bytes, which takes the file well past the 16384 bytes
        // that the damage below reaches.
        for (int i = 0; i < 400; ++i) store.setString("key" + std::to_string(i), std::string(64, 'v'));
    } // closing the last connection folds the WAL into the main file
    // With a log still there, SQLite could read good copies of the pages from it and never meet
    // the junk in the main file.
    ASSERT_FALSE(fs::exists(dbFile() + "-wal"));
    {
        // Opening with in as well as out keeps the existing content; out alone would empty the
        // file.
        std::fstream f(dbFile(), std::ios::in | std::ios::out | std::ios::binary);
        // Skips the first 4096 bytes, so the database header stays valid. The junk covers offsets
        // 4096 to 16383, and the damage can be found only by looking past the header.
        f.seekp(4096);
        const std::string junk(3 * 4096, '\xa5');
        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }

    engine::LogCapture log;
    PreferenceStore store;
    EXPECT_TRUE(store.open(dir.string()));
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(store.entries().empty());
    // One file this time, since there was no log to move with it.
    EXPECT_EQ(damagedFiles().size(), 1u);
}

TEST_F(PreferenceStoreTest, UnusableFolderFallsBackToMemoryForTheRun) {
    // A plain file where a folder is expected fails for any user, while a folder made read-only
    // would not stop root.
    const fs::path notADir = dir / "plain-file";
    writeFile(notADir, "x");
    engine::LogCapture log;
    PreferenceStore store;
    // False means "not on disk", not "unusable": the store is open all the same and keeps values
    // in memory, so callers can go on without a special case.
    EXPECT_FALSE(store.open(notADir.string()));
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(store.isOpen());
    store.setInt("k", 9);
    EXPECT_EQ(store.getInt("k", 0), 9);
}

TEST_F(PreferenceStoreTest, ProcessWideInstanceFollowsReopen) {
    PreferenceStore::reopen(dir.string());
    EXPECT_EQ(PreferenceStore::instance().path(), dbFile());
    PreferenceStore::instance().setInt("shared", 11);

    PreferenceStore other;
    ASSERT_TRUE(other.open(dir.string()));
    EXPECT_EQ(other.getInt("shared", 0), 11);
    // The shared instance outlives this test, so its connection to this test's folder is closed by
    // hand.
    PreferenceStore::instance().close();
}

// A writer killed with SIGKILL in the middle of a burst: every write that returned before the kill
// must be in the store afterwards, and the store must open cleanly.
TEST_F(PreferenceStoreTest, KilledWriterLosesNoWriteThatReturned) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        // The rounds write to the same store, so each has its own key prefix and cannot mistake an
        // earlier round's values for its own.
        const std::string prefix = "r" + std::to_string(round) + "-";
        // No store is open in the parent at this point, as each round closes its own at the end.
        // An SQLite connection must not be carried across a fork.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            PreferenceStore store;
            // _exit ends the child at once, without running destructors or going on with the
            // parent's tests.
            if (!store.open(dir.string())) ::_exit(2);
            for (std::int32_t i = 0; i < 1000000; ++i) {
                store.setString(prefix + std::to_string(i), "value " + std::to_string(i));
                store.setInt(prefix + "counter", i);
                // The number is sent only after both writes have returned, so a reported i vouches
                // for its string and for the counter. Four bytes go through a pipe in one piece,
                // so the parent never reads half a number.
                if (::write(fds[1], &i, sizeof i) != sizeof i) ::_exit(0);
            }
            ::_exit(0);
        }
        ::close(fds[1]);

        // Let the child get well into the burst, then kill it wherever it is.
        const std::int32_t killAfter = 40 + round * 37;
        std::int32_t last = -1;
        std::int32_t report = 0;
        while (last < killAfter && ::read(fds[0], &report, sizeof report) == sizeof report) last = report;
        ::kill(pid, SIGKILL);
        // Reports sent before the kill may still be in the pipe and are read after the wait;
        // without them "last" would be too low for the checks below. That loop ends because the
        // parent closed its own write end, so a dead child means end of file.
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        while (::read(fds[0], &report, sizeof report) == sizeof report) last = report;
        ::close(fds[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer finished before it was killed";
        ASSERT_GE(last, killAfter);

        engine::LogCapture log;
        PreferenceStore store;
        ASSERT_TRUE(store.open(dir.string()));
        // The message after << is evaluated only if the check fails, so front() is not called on
        // an empty list.
        EXPECT_TRUE(log.lines().empty()) << log.lines().front();
        for (std::int32_t i = 0; i <= last; ++i)
            ASSERT_EQ(store.getString(prefix + std::to_string(i)), "value " + std::to_string(i)) << i;
        // The write in flight at the kill is either wholly there or not at all.
        const int counter = store.getInt(prefix + "counter", -1);
        // If the last report was 50, the child may have died before or after setting the counter
        // to 51, but not later: 52 is not begun until 51 has been reported.
        EXPECT_TRUE(counter == last || counter == last + 1) << counter << " vs " << last;
        const std::string inFlight = store.getString(prefix + std::to_string(last + 1), "absent");
        EXPECT_TRUE(inFlight == "absent" || inFlight == "value " + std::to_string(last + 1)) << inFlight;
        store.close();

        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(dbFile().c_str(), &db), SQLITE_OK);
        char** rows = nullptr;
        int nrow = 0, ncol = 0;
        // The table comes back as one flat array with the column name in rows[0], so the single
        // result row is rows[1].
        ASSERT_EQ(sqlite3_get_table(db, "PRAGMA integrity_check", &rows, &nrow, &ncol, nullptr), SQLITE_OK);
        ASSERT_EQ(nrow, 1);
        EXPECT_STREQ(rows[1], "ok");
        sqlite3_free_table(rows);
        sqlite3_close(db);
    }
}

} // namespace

namespace {

using storefixtures::WriteLockHolder;

// Another process holding the write lock: every write is kept in memory, every read sees it, the
// other processes see none of it, and all of it lands once the file is free.
TEST_F(PreferenceStoreTest, WritesALockedFileRefusesAreKeptReadAndWrittenLater) {
    PreferenceStore store;
    ASSERT_TRUE(store.open(dir.string()));
    store.setInt("before", 1);
    store.setInt("notes", 100);
    {
        WriteLockHolder other(dbFile());
        ASSERT_TRUE(other.held());
        engine::LogCapture log;
        store.setInt("level", 9);
        store.add("notes", 500);
        store.add("notes", 25);
        store.setString("record", "{}");
        store.deleteKey("before");
        for (int level = 1; level <= 4; ++level) store.setInt("level", level); // one kept change per key set
        // Sets of one key collapse, increments do not: one for "level" after five sets, two for
        // "notes", one for "record" and one for the deletion make 5.
        EXPECT_EQ(store.pendingCount(), 5u);
        EXPECT_EQ(log.count("keeping"), 1) << "one warning for the whole wait";

        // What the store itself must see: the file's rows with the kept changes laid over them.
        // "notes" is 100 + 500 + 25 = 625, and "before" is hidden though still in the file.
        const std::vector<PreferenceStore::Entry> seen = {
            {"level", "int", "4"}, {"notes", "int", "625"}, {"record", "string", "{}"}};
        EXPECT_EQ(store.entries(), seen);
        EXPECT_FALSE(store.hasKey("before"));
        PreferenceStore reader;
        // In WAL mode a reader is not held up by the writer's lock, so this store opens and sees
        // the last committed state, with none of the kept changes.
        ASSERT_EQ(reader.openReadOnly(dir.string()), PreferenceStore::OpenResult::OK);
        EXPECT_EQ(reader.getInt("level", -1), -1);
        EXPECT_EQ(reader.getInt("before", -1), 1);

        // Kept increments stay increments: one another process makes meanwhile is added to, not lost.
        other.release("UPDATE prefs SET value = value + 1000 WHERE key = 'notes'");
    }
    EXPECT_TRUE(store.flush());
    EXPECT_EQ(store.pendingCount(), 0u);
    PreferenceStore reader;
    ASSERT_TRUE(reader.open(dir.string()));
    // The other process made "notes" 1100, and the kept 500 and 25 are added to that, giving 1625.
    // Writing the 625 seen in memory would have wiped out the other's 1000.
    const std::vector<PreferenceStore::Entry> landed = {
        {"level", "int", "4"}, {"notes", "int", "1625"}, {"record", "string", "{}"}};
    EXPECT_EQ(reader.entries(), landed);
}

TEST_F(PreferenceStoreTest, CloseWaitsForALockThatEndsSoonAndNamesWhatItCouldNotSave) {
    struct Case {
        const char* name;
        int releaseAfterMs; // -1: the lock outlasts the close
        bool saved;
    };
    const Case cases[] = {{"the lock ends during the close", 200, true}, {"the lock outlasts it", -1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the 700 saved by the first case, which would otherwise be read back in the
        // second, where nothing may be saved. open() makes the folder again.
        fs::remove_all(dir);
        PreferenceStore store;
        ASSERT_TRUE(store.open(dir.string()));
        auto other = std::make_unique<WriteLockHolder>(dbFile());
        ASSERT_TRUE(other->held());
        store.setInt("PREF_TOTAL_MUSIC_NOTE", 700);
        ASSERT_EQ(store.pendingCount(), 1u);

        engine::LogCapture log;
        std::thread releaser;
        // The thread uses "other" and "c" by reference, so it is joined below before the lock
        // holder is destroyed.
        if (c.releaseAfterMs >= 0)
            releaser = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(c.releaseAfterMs));
                other->release();
            });
        // close() is the last chance to write the kept change. It has to wait out a lock that ends
        // after 200 ms, yet give up on one that stays and log the key it loses.
        store.close();
        if (releaser.joinable()) releaser.join();
        other.reset();
        EXPECT_EQ(log.count("lost: PREF_TOTAL_MUSIC_NOTE"), c.saved ? 0 : 1);

        ASSERT_TRUE(store.open(dir.string()));
        EXPECT_EQ(store.getInt("PREF_TOTAL_MUSIC_NOTE", -1), c.saved ? 700 : -1);
    }
}

// The file's increment and the one kept in memory while the file is locked must agree.
TEST_F(PreferenceStoreTest, AddStartsAKeyWithoutAnIntFreshAndStopsAtIntsLimits) {
    // Being constexpr, the limits can be used in the lambdas below without a capture, which would
    // stop those converting to function pointers.
    constexpr int MAX = std::numeric_limits<int>::max();
    constexpr int MIN = std::numeric_limits<int>::min();
    struct Case {
        const char* name;
        void (*before)(PreferenceStore&);
        int delta;
        // Counts only when the key holds no int: the absent key gives 20 + 5 = 25, while the key
        // holding 7 ignores the 20 and gives 7 - 3 = 4. The string "7" is not parsed, so that case
        // gives 20 + 2 = 22.
        int start;
        int expected;
    };
    const Case cases[] = {
        {"absent key", [](PreferenceStore&) {}, 5, 20, 25},
        {"int key", [](PreferenceStore& s) { s.setInt("k", 7); }, -3, 20, 4},
        {"string key", [](PreferenceStore& s) { s.setString("k", "7"); }, 2, 20, 22},
        {"float key", [](PreferenceStore& s) { s.setFloat("k", 7.5f); }, 1, 0, 1},
        {"up to the largest int", [](PreferenceStore& s) { s.setInt("k", MAX - 1); }, 5, 0, MAX},
        {"down to the smallest int", [](PreferenceStore& s) { s.setInt("k", MIN + 1); }, -5, 0, MIN},
        {"start beyond reach", [](PreferenceStore&) {}, MAX, MAX, MAX},
    };
    for (bool locked : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (locked ? ", file locked" : ""));
            PreferenceStore store;
            ASSERT_TRUE(store.open(dir.string()));
            store.deleteAll();
            // Runs before the lock is taken, so the starting value is in the file and the pending
            // count below covers the add alone.
            c.before(store);
            {
                // Optional, so that one block serves both runs. The holder ends with the block,
                // before the flush that must succeed.
                std::optional<WriteLockHolder> other;
                if (locked) other.emplace(dbFile());
                EXPECT_EQ(store.add("k", c.delta, c.start), c.expected);
                EXPECT_EQ(store.pendingCount(), locked ? 1u : 0u);
            }
            ASSERT_TRUE(store.flush());
            store.close();
            ASSERT_TRUE(store.open(dir.string()));
            EXPECT_EQ(store.entries(), (std::vector<PreferenceStore::Entry>{{"k", "int", std::to_string(c.expected)}}));
        }
    }
}

TEST_F(PreferenceStoreTest, ABatchReachesTheFileInOneCommit) {
    PreferenceStore store;
    ASSERT_TRUE(store.open(dir.string()));
    PreferenceStore reader;
    ASSERT_TRUE(reader.open(dir.string()));
    engine::LogCapture log;
    {
        const PreferenceStore::Batch together(store);
        store.setInt("a", 1);
        store.setString("b", "two");
        {
            // If the end of this inner batch committed, the reader below would already find "a"
            // and the pending count would no longer be 3.
            const PreferenceStore::Batch inner(store); // nested: the outer one still decides
            store.add("c", 3);
        }
        EXPECT_EQ(store.getInt("c", 0), 3);
        EXPECT_FALSE(reader.hasKey("a"));
        EXPECT_EQ(store.pendingCount(), 3u);
    }
    EXPECT_EQ(store.pendingCount(), 0u);
    EXPECT_EQ(reader.getString("b"), "two");
    // Each change logs the number of the commit that carried it: three lines with commit 1 and
    // none with commit 2 mean that all went in together.
    EXPECT_EQ(log.count("(commit 1)"), 3);
    EXPECT_EQ(log.count("(commit 2)"), 0);
}

// Reading a store read-only leaves every file of its folder as it was, damaged or not.
TEST_F(PreferenceStoreTest, ReadOnlyOpenChangesNoFile) {
    struct Case {
        const char* name;
        void (*make)(const std::string& dir, const std::string& file);
        PreferenceStore::OpenResult expected;
        std::vector<PreferenceStore::Entry> entries; // when it opens
    };
    const std::vector<PreferenceStore::Entry> level3 = {{"level", "int", "3"}};
    auto healthy = [](const std::string& d, const std::string&) {
        PreferenceStore s;
        // ASSERT needs a function returning void, and on failure it leaves this lambda only; the
        // loop that called it goes on.
        ASSERT_TRUE(s.open(d));
        s.setInt("level", 3);
    };
    const Case cases[] = {
        {"a closed store", healthy, PreferenceStore::OpenResult::OK, level3},
        {"a file made before its first write",
         [](const std::string&, const std::string& f) { std::ofstream(f, std::ios::binary).flush(); },
         PreferenceStore::OpenResult::OK,
         {}},
        {"a store a killed game left with its journal",
         [](const std::string& d, const std::string&) {
             // A child is killed here because a normal exit from the block would close the store
             // and fold its log into the main file. The value was committed, so a reader must
             // still find it.
             const pid_t pid = ::fork();
             if (pid == 0) {
                 PreferenceStore s;
                 if (s.open(d)) s.setInt("level", 3);
                 ::kill(::getpid(), SIGKILL);
             }
             ::waitpid(pid, nullptr, 0);
         },
         PreferenceStore::OpenResult::OK, level3},
        {"a write cut short before the file went to WAL",
         [](const std::string&, const std::string& f) {
             // A killed writer's rollback journal is hot: only a writer may roll it back.
             int spilled[2];
             // The pipe tells the parent when the child's insert is done, so the kill cannot come
             // before there is a journal to leave behind.
             ASSERT_EQ(::pipe(spilled), 0);
             const pid_t pid = ::fork();
             if (pid == 0) {
                 sqlite3* db = nullptr;
                 sqlite3_open(f.c_str(), &db);
                 // Raw SQLite keeps the file in its default rollback-journal mode. 2000 values of
                 // 200 characters are 400000 bytes, far more than a two-page cache holds, so
                 // changed pages reach the file before any commit while the journal keeps the old
                 // ones.
                 sqlite3_exec(db,
                              "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value);"
                              "INSERT INTO prefs VALUES('level', 'int', 3);"
                              "PRAGMA cache_size=2; BEGIN;"
                              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                              "INSERT INTO prefs SELECT 'k' || i, 'string', printf('%0200d', i) FROM n;",
                              nullptr, nullptr, nullptr);
                 const char done = 'y';
                 // Waits with the transaction open; ending it would remove the journal this case
                 // needs.
                 if (::write(spilled[1], &done, 1) == 1) ::pause();
                 ::_exit(1);
             }
             char done = 0;
             ASSERT_EQ(::read(spilled[0], &done, 1), 1);
             ::kill(pid, SIGKILL);
             ::waitpid(pid, nullptr, 0);
             ::close(spilled[0]);
             ::close(spilled[1]);
             ASSERT_TRUE(fs::exists(f + "-journal"));
         },
         PreferenceStore::OpenResult::FAILED},
        {"no store", [](const std::string&, const std::string&) {}, PreferenceStore::OpenResult::FAILED},
        {"not a database",
         [](const std::string&, const std::string& f) { std::ofstream(f, std::ios::binary) << "not a database"; },
         PreferenceStore::OpenResult::DAMAGED},
        {"a page overwritten",
         [](const std::string& d, const std::string& f) {
             {
                 PreferenceStore s;
                 ASSERT_TRUE(s.open(d));
                 // 300 values of 64 bytes are 19200 bytes, more than four 4096-byte pages. The
                 // block closes the store first, so the pages are in the main file when one is
                 // overwritten.
                 for (int i = 0; i < 300; ++i) s.setString("key" + std::to_string(i), std::string(64, 'v'));
             }
             storefixtures::overwritePage(f, 4);
         },
         PreferenceStore::OpenResult::DAMAGED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        // Some cases write their file directly, and an ofstream does not create a missing folder.
        fs::create_directories(dir);
        c.make(dir.string(), dbFile());
        // Taken after the case has built its files and before the open, so any difference later
        // comes from the read-only store.
        const auto before = storefixtures::folderContents(dir);

        PreferenceStore store;
        ASSERT_EQ(store.openReadOnly(dir.string()), c.expected);
        if (c.expected == PreferenceStore::OpenResult::OK) {
            // An optional result keeps a failed read apart from a store that is merely empty.
            const auto entries = store.readEntries();
            ASSERT_TRUE(entries.has_value());
            EXPECT_EQ(*entries, c.entries);
            store.setInt("level", 4); // refused: logged, and the file stays as it was
            // The refused 4 is not kept in memory either, unlike a write that meets a locked file:
            // the read gives the file's 3, or the default 0 where the store is empty.
            EXPECT_EQ(store.getInt("level", 0), c.entries.empty() ? 0 : 3);
        }
        store.close();
        auto after = storefixtures::folderContents(dir);
        // A -shm is the WAL's index in shared memory, where every reader marks what it reads; the
        // database and its WAL stay as they were, and no file comes or goes.
        const std::string shm = std::string(PreferenceStore::FILE_NAME) + "-shm";
        // Evened out only when the file is there both before and after, so a -shm that appears or
        // vanishes still fails the comparison.
        if (before.count(shm) && after.count(shm)) after[shm] = before.at(shm);
        EXPECT_EQ(after, before);
    }
}

} // namespace
