// `tamberlit prefs dump` on a real store written by the engine.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/CommandRun.hpp"
#include "engine/PreferenceStore.hpp"
#include "engine/StoreFixtures.hpp"

namespace fs = std::filesystem;

namespace {

// Runs a shell command and returns its captured output, leaving the raw wait status in *status.
// The raw value still tells a normal exit from a death by signal, so callers that need the exit
// code itself must go through WIFEXITED and WEXITSTATUS first.
std::string run(const std::string& command, int* status) {
    const apptest::CommandResult ran = apptest::runCommand(command);
    *status = ran.status;
    return ran.out;
}

} // namespace

TEST(PrefsDump, PrintsEveryKeyWithItsTypeSortedByKey) {
    // The process id in the name keeps test processes running at the same time out of each other's
    // folders.
    fs::path dir = fs::temp_directory_path() / ("tamberlit-dump-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    {
        // The inner block destroys the store before the command runs, so the other process reads a
        // store that no one here still holds.
        engine::PreferenceStore store;
        ASSERT_TRUE(store.open(dir.string()));
        // Written in an order that is not sorted, so the sorted listing below cannot come from
        // insertion order.
        store.setInt("PREF_TOTAL_MUSIC_NOTE", 250);
        // As a double, 1.2f is about 1.20000005; the listing must show the short form, 1.2.
        store.setFloat("PREF_TOUCH_SENSITIVE", 1.2f);
        store.setString("PREF_MODE_INFOTutorialInstTrack", R"({"isUnlock":false})");
        store.setInt("PREF_CURRENT_LEVEL", 3);
    }
    int status = 0;
    std::string out = run(std::string(TAMBERLIT_EXE) + " prefs dump --data-dir " + dir.string(), &status);
    // A raw status of 0 means a normal exit with code 0, so no decoding is needed here.
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "PREF_CURRENT_LEVEL int 3\n"
                   "PREF_MODE_INFOTutorialInstTrack string {\"isUnlock\":false}\n"
                   "PREF_TOTAL_MUSIC_NOTE int 250\n"
                   "PREF_TOUCH_SENSITIVE float 1.2\n");

    // A folder without a store is an error, not an empty listing.
    run(std::string(TAMBERLIT_EXE) + " prefs dump --data-dir " + (dir / "missing").string() + " 2>/dev/null", &status);
    EXPECT_NE(status, 0);
    fs::remove_all(dir);
}

// A damaged store is reported with a non-zero exit and left exactly as it was: what a player sends
// in for a look must not be repaired, moved or emptied by looking at it.
TEST(PrefsDump, DamagedStoreIsReportedAndLeftAsItWas) {
    struct Case {
        const char* name;
        void (*damage)(const std::string& file);
        int status; // the command's exit code
    };
    const Case cases[] = {
        {"a healthy store", [](const std::string&) {}, 0},
        {"not a database", [](const std::string& f) { std::ofstream(f, std::ios::binary) << "not a database"; }, 3},
        {"a page overwritten", [](const std::string& f) { storefixtures::overwritePage(f, 3); }, 3},
        {"a table of another shape",
         [](const std::string& f) {
             // The new file is a valid SQLite database, but its prefs table has a single column.
             // Only a check of the table's shape can tell it from a real store.
             fs::remove(f);
             sqlite3* db = nullptr;
             sqlite3_open(f.c_str(), &db);
             sqlite3_exec(db, "CREATE TABLE prefs(name TEXT)", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         },
         3},
    };
    const fs::path dir = fs::temp_directory_path() / ("tamberlit-dump-damaged-" + std::to_string(::getpid()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a new store, since the one before may have left a damaged file.
        fs::remove_all(dir);
        {
            engine::PreferenceStore store;
            ASSERT_TRUE(store.open(dir.string()));
            // 300 values of 80 characters are 24,000 bytes, which takes several pages at SQLite's
            // usual 4096 bytes, so the page-overwriting case has a page to hit.
            for (int i = 0; i < 300; ++i) store.setString("PREF_MODE_INFO" + std::to_string(i), std::string(80, 'r'));
        }
        c.damage((dir / engine::PreferenceStore::FILE_NAME).string());
        // Taken after the damage and before the command, so a difference later can only come from
        // the dump.
        const auto before = storefixtures::folderContents(dir);

        int status = 0;
        // The order of the redirections matters: stderr goes to the pipe first, then stdout is
        // dropped. The other way round both would be dropped and err would be empty.
        const std::string err =
            run(std::string(TAMBERLIT_EXE) + " prefs dump --data-dir " + dir.string() + " 2>&1 >/dev/null", &status);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.status) << err;
        // Holds in both directions: a damaged store must be called so, and the healthy one must
        // not be.
        EXPECT_EQ(err.find("damaged") != std::string::npos, c.status != 0) << err;
        EXPECT_EQ(storefixtures::folderContents(dir), before);
    }
    fs::remove_all(dir);
}
