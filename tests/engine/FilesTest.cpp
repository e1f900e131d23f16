// Appending to files: the analytics journal and other line logs of the game go through it. Capped
// reads: what the game reads from files it did not write (charts, settings, input scripts).
#include "engine/Files.hpp"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>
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

class FilesReadAtMost : public FilesAppend {};

TEST_F(FilesReadAtMost, ReadsRegularFilesUpToTheCapAndRefusesEverythingElse) {
    const std::string text(1000, 'x');
    std::ofstream(dir / "small.txt", std::ios::binary) << text;
    std::ofstream(dir / "empty.txt", std::ios::binary);
    fs::create_directories(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0); // opening it would wait for a writer
    fs::create_symlink(dir / "small.txt", dir / "link.txt");
    struct Row {
        std::string path;
        std::size_t maxBytes;
        std::optional<std::string> read; // nullopt: refused
        const char* reason;              // in the error when refused
    };
    const Row rows[] = {
        {(dir / "small.txt").string(), 1000, text, ""},
        {(dir / "link.txt").string(), 1000, text, ""},
        {(dir / "empty.txt").string(), 0, std::string(), ""},
        {(dir / "small.txt").string(), 999, std::nullopt, "longer than the 999 bytes allowed"},
        {(dir / "missing.txt").string(), 1000, std::nullopt, "no such file"},
        {(dir / "folder").string(), 1000, std::nullopt, "a folder"},
        {(dir / "pipe").string(), 1000, std::nullopt, "not a regular file"},
        {"/dev/zero", 1 << 20, std::nullopt, "not a regular file"},
    };
    for (const Row& r : rows) {
        std::string error;
        EXPECT_EQ(engine::Files::readTextAtMost(r.path, r.maxBytes, &error), r.read) << r.path;
        EXPECT_NE(error.find(r.reason), std::string::npos) << r.path << " gave: " << error;
    }
}

TEST_F(FilesReadAtMost, AFileThatSaysItIsEmptyButIsNotStillMeetsTheCap) {
    // Files under /proc report size 0 and hold more: the cap holds on what is read, not the size.
    std::string error;
    const auto maps = engine::Files::readTextAtMost("/proc/self/maps", 1 << 20, &error);
    ASSERT_TRUE(maps) << error;
    EXPECT_FALSE(maps->empty());
    EXPECT_EQ(engine::Files::readTextAtMost("/proc/self/maps", 8, &error), std::nullopt);
    EXPECT_NE(error.find("longer than the 8 bytes allowed"), std::string::npos) << error;
}

} // namespace

// Sounds and songs are mapped for their length scan: every kind of path must give its bytes or
// nothing, and never wait (a pipe) or map what is not a file.
TEST_F(FilesReadAtMost, AMappedFileShowsItsBytesAndNothingElseMaps) {
    const std::string text = "ID3 and some frames";
    std::ofstream(dir / "song.mp3", std::ios::binary) << text;
    std::ofstream(dir / "empty.mp3", std::ios::binary);
    fs::create_directories(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    const std::pair<std::string, std::optional<std::string>> rows[] = {
        {(dir / "song.mp3").string(), text},
        {(dir / "empty.mp3").string(), std::string()},
        {(dir / "missing.mp3").string(), std::nullopt},
        {(dir / "folder").string(), std::nullopt},
        {(dir / "pipe").string(), std::nullopt},
        {"/dev/zero", std::nullopt},
    };
    for (const auto& [path, expected] : rows) {
        const std::optional<engine::MappedFile> mapped = engine::MappedFile::open(path);
        ASSERT_EQ(mapped.has_value(), expected.has_value()) << path;
        if (mapped) {
            EXPECT_EQ(std::string(mapped->bytes().begin(), mapped->bytes().end()), *expected) << path;
        }
    }
}
