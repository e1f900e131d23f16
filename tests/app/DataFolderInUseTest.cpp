// One game per data folder: a second game started on a folder another game holds says so and
// exits before it reads or writes anything there.
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/CommandRun.hpp"
#include "engine/DataFolderLock.hpp"
#include "engine/PreferenceStore.hpp"

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    std::string log;
};

Outcome headlessGame(const fs::path& data) {
    Outcome r;
    const std::string cmd = "env ALSOFT_DRIVERS=null " + std::string(TAMBERLIT_EXE) +
                            " --headless --frames 3 --data-dir " + data.string() +
                            " --resources " TAMBERLIT_BINARY_DIR "/resources 2>&1";
    const apptest::CommandResult ran = apptest::runCommand(cmd);
    r.log = ran.out;
    const int st = ran.status;
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

TEST(DataFolderInUse, ASecondGameSaysWhoHoldsTheFolderAndLeavesItAlone) {
    const fs::path data = fs::temp_directory_path() / ("tamberlit-folder-in-use-" + std::to_string(::getpid()));
    fs::remove_all(data);
    {
        // This test's process holds the folder as a running game would.
        const engine::DataFolderLock running(data.string());
        ASSERT_TRUE(running.held());
        const Outcome second = headlessGame(data);
        EXPECT_EQ(second.status, 6) << second.log;
        EXPECT_NE(second.log.find("another game (process " + std::to_string(::getpid()) + ")"), std::string::npos)
            << second.log;
        EXPECT_FALSE(fs::exists(data / engine::PreferenceStore::FILE_NAME));
    }
    const Outcome alone = headlessGame(data);
    EXPECT_EQ(alone.status, 0) << alone.log;
    EXPECT_TRUE(fs::exists(data / engine::PreferenceStore::FILE_NAME));
    fs::remove_all(data);
}

} // namespace
