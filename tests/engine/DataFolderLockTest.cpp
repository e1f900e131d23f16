// The data folder's lock on a real file: held once at a time, and free again when its holder ends,
// however it ends.
#include "engine/DataFolderLock.hpp"

#include <csignal>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using engine::DataFolderLock;

class DataFolderLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side out of each other's folder.
        dir = fs::temp_directory_path() / ("tamberlit-folder-lock-" + std::to_string(::getpid()));
        // The folder is left missing, so a lock has to be obtainable before it exists.
        fs::remove_all(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(DataFolderLockTest, OneHolderAtATimeAndTheRefusalNamesIt) {
    // Optional, so that reset() can end the first holder halfway through the test.
    std::optional<DataFolderLock> first(std::in_place, dir.string());
    ASSERT_TRUE(first->held());
    {
        const DataFolderLock second(dir.string());
        EXPECT_FALSE(second.held());
        EXPECT_NE(second.refusal().find("another game (process " + std::to_string(::getpid()) + ")"), std::string::npos)
            << second.refusal();
        // A lock covers its own folder only, even when that lies inside a held one.
        const DataFolderLock elsewhere((dir / "other").string());
        EXPECT_TRUE(elsewhere.held());
    }
    first.reset();
    const DataFolderLock again(dir.string());
    EXPECT_TRUE(again.held());
}

TEST_F(DataFolderLockTest, AHolderKilledMidGameLeavesTheFolderFree) {
    // The child reports through this pipe once it has tried the lock, so the parent cannot test
    // the folder too early.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        // SIGKILL ends the child in pause(), so this lock's destructor never runs.
        const DataFolderLock lock(dir.string());
        const char held = lock.held() ? 'y' : 'n';
        if (::write(ready[1], &held, 1) != 1) ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    char held = 0;
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ASSERT_EQ(held, 'y');
    EXPECT_FALSE(DataFolderLock(dir.string()).held());
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    // kill() may return before the child has ended, so the folder is tried again only after
    // waitpid().
    EXPECT_TRUE(DataFolderLock(dir.string()).held());
}

} // namespace
