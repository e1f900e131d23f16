// The change list: shipped from the repository root into the resource root, and shown by the
// settings screen's "What's new" as plain wrapped text.
#include "app/Changelog.hpp"

#include <filesystem>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "app/SessionHarness.hpp"
#include "engine/Files.hpp"

namespace {

namespace fs = std::filesystem;
using sessiontest::Session;

// Follows the change list from the repository file to the player's eyes. The copy in the resource
// root must equal the source, and a session then opens the dialog through the settings screen and
// compares its text with the source line by line. The conversion to plain text is also tested by
// itself, without the fixture, so it runs even where the resources have not been built.
class Changelog : public ::testing::Test {
protected:
    void SetUp() override {
        if (!sessiontest::haveResources()) GTEST_SKIP() << "build the tamberlit_resources target first";
    }
};

TEST_F(Changelog, WhatsNewShowsTheShippedChangeList) {
    const fs::path shipped = fs::path(TAMBERLIT_BINARY_DIR) / "resources" / app::CHANGELOG_FILE;
    // The list lies in the repository root, one level above the tests folder.
    auto source = engine::Files::readText(fs::path(TAMBERLIT_TESTS_DIR).parent_path() / app::CHANGELOG_FILE);
    ASSERT_TRUE(source);
    EXPECT_EQ(engine::Files::readText(shipped), source) << "the build copies the list into the resource root";

    Session s;
    ASSERT_TRUE(s.tap("LevelScene/LevelScreen/Canvas/Header/SettingsIcon"));
    ASSERT_TRUE(s.tap("LevelScene/LevelScreen/Canvas/Settings/WhatsNew"));
    ASSERT_TRUE(s.find("LevelScene/Changelog")->activeInHierarchy());
    const std::string shown = s.textOf("LevelScene/Changelog/Panel/Text");
    // Every release and item of the file is on the dialog, in the file's order, without markup.
    std::istringstream lines(*source);
    std::string line;
    std::size_t from = 0;
    int items = 0;
    while (std::getline(lines, line)) {
        if (line.empty() || line.starts_with("# ")) continue;
        // Cuts the markup up to the first space: "- one" becomes "one". A line with no space is
        // kept whole, because npos + 1 wraps to 0.
        const std::string text = line.substr(line.find(' ') + 1);
        const std::size_t found = shown.find(text, from);
        EXPECT_NE(found, std::string::npos) << text;
        // The next search starts after this match, which enforces the file's order. A missing line
        // leaves the position alone, so it does not make later ones fail.
        if (found != std::string::npos) from = found + text.size();
        ++items;
    }
    // Without this, a list with no items would pass the loop unchecked.
    EXPECT_GE(items, 2);
    EXPECT_EQ(shown.find("##"), std::string::npos);
    EXPECT_EQ(shown.find("\n- "), std::string::npos);
    ASSERT_TRUE(s.tap("LevelScene/Changelog/Panel/Close"));
    EXPECT_FALSE(s.find("LevelScene/Changelog")->activeInHierarchy());
}

TEST(ChangelogText, DropsTheTitleAndMarkupAndKeepsTheLines) {
    // Also covers the carriage return, the blank line after the title and the final newline, which
    // go, and the blank line between items and text, which stays.
    EXPECT_EQ(app::changelogText("# Title\n\n## 1.0 \u2014 first\r\n- one\n- two\n\nplain text\n"),
              "1.0 \u2014 first\n\u2022 one\n\u2022 two\n\nplain text");
    EXPECT_EQ(app::changelogText(""), "");
}

} // namespace
