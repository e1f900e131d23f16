// `tamberlit prefs add` from many processes at once on one real store: each increment is one
// statement, so none is lost to another process's write between a read and a write.
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/CommandRun.hpp"
#include "engine/PreferenceStore.hpp"

namespace {

namespace fs = std::filesystem;

std::string run(const std::string& command, int* status) {
    const apptest::CommandResult ran = apptest::runCommand(command);
    *status = WIFEXITED(ran.status) ? WEXITSTATUS(ran.status) : -1;
    return ran.out;
}

class PrefsAdd : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tamberlit-prefs-add-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string add(const std::string& args) const {
        return std::string(TAMBERLIT_EXE) + " prefs add --data-dir " + dir.string() + " " + args;
    }
    fs::path dir;
};

TEST_F(PrefsAdd, TwentyProcessesAddingFiftyEachEndAtOneThousand) {
    constexpr int PROCESSES = 20;
    constexpr int EACH = 50;
    // Every process starts its loop at once: popen returns as soon as the shell is running.
    const std::string loop = "sh -c 'i=0; while [ $i -lt " + std::to_string(EACH) + " ]; do " +
                             add("PREF_TOTAL_MUSIC_NOTE 1") + " >/dev/null || exit 1; i=$((i+1)); done'";
    std::vector<FILE*> running;
    for (int p = 0; p < PROCESSES; ++p) running.push_back(popen(loop.c_str(), "r"));
    for (FILE* f : running) {
        ASSERT_NE(f, nullptr);
        const int st = pclose(f);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
    }
    int status = -1;
    const std::string dump = run(std::string(TAMBERLIT_EXE) + " prefs dump --data-dir " + dir.string(), &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(dump, "PREF_TOTAL_MUSIC_NOTE int " + std::to_string(PROCESSES * EACH) + "\n");
}

TEST_F(PrefsAdd, PrintsTheNewValueStartingAKeyWithoutAnIntWhereAsked) {
    struct Case {
        std::string args;
        std::string printed;
    };
    const Case steps[] = {
        {"PREF_TOTAL_MUSIC_DIAMOND 5 --start 20", "25\n"}, // absent: starts at the game's default
        {"PREF_TOTAL_MUSIC_DIAMOND -30 --start 20", "-5\n"},
        {"PREF_NUMBER_PLAYING 1", "1\n"},
    };
    for (const Case& s : steps) {
        SCOPED_TRACE(s.args);
        int status = -1;
        EXPECT_EQ(run(add(s.args), &status), s.printed);
        EXPECT_EQ(status, 0);
    }
    int status = -1;
    run(add("PREF_NUMBER_PLAYING lots 2>/dev/null"), &status);
    EXPECT_NE(status, 0) << "a delta that is no number";
}

} // namespace
