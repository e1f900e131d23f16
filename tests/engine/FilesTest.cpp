// Appending to files: the analytics journal and other line logs of the game go through it.
#include "engine/Files.hpp"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/Log.hpp"

namespace {

namespace fs = std::filesystem;

class FilesAppend : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tamberlit-files-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(FilesAppend, CreatesTheFileThenAddsToItsEnd) {
    const std::string path = (dir / "journal.jsonl").string();
    ASSERT_TRUE(engine::Files::appendText(path, "{\"a\":1}\n"));
    ASSERT_TRUE(engine::Files::appendText(path, "{\"b\":2}\n"));
    ASSERT_TRUE(engine::Files::appendText(path, ""));
    EXPECT_EQ(engine::Files::readText(path), "{\"a\":1}\n{\"b\":2}\n");
}

TEST_F(FilesAppend, AFolderThatIsNotThereFailsAndSaysSo) {
    engine::LogCapture log;
    const std::string path = (dir / "missing" / "journal.jsonl").string();
    EXPECT_FALSE(engine::Files::appendText(path, "line\n"));
    EXPECT_TRUE(log.contains("cannot append to " + path));
    EXPECT_FALSE(engine::Files::exists(path));
}

} // namespace
