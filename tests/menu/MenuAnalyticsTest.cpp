// The menu's analytics through the real menu scene: the session and the screens the player sees,
// read back from the analytics file in the data folder.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/SessionHarness.hpp"
#include "engine/Files.hpp"
#include "engine/Log.hpp"
#include "services/FileAnalyticsProvider.hpp"

namespace {

using sessiontest::Session;

// Plays through the menu scene and reads back what the analytics file has gained after each step.
// Each session start appends a session line and a screen line, and launching a song or returning
// to the list appends one more screen line. Times are compared with the scene's unscaled clock, so
// a test reads that clock right after the tap that caused the line. A second test selects other
// providers and expects no file at all.
class MenuAnalytics : public ::testing::Test {
protected:
    void SetUp() override {
        if (!sessiontest::haveResources()) GTEST_SKIP() << "build the tamberlit_resources target first";
    }
};

// The analytics file's lines, parsed.
std::vector<nlohmann::json> analyticsLines() {
    std::vector<nlohmann::json> out;
    auto text = engine::Files::readText(engine::Files::persistentDataPath() + "/" + FileAnalyticsProvider::FILE_NAME);
    // A missing file counts as no lines, so the caller's size check reports it.
    if (!text) return out;
    std::istringstream in(*text);
    std::string line;
    while (std::getline(in, line)) out.push_back(nlohmann::json::parse(line));
    return out;
}

// The file holds times to the millisecond, so 1.23456 has to be compared as 1.235.
double rounded(double seconds) { return std::round(seconds * 1000.0) / 1000.0; }

TEST_F(MenuAnalytics, TheMenuLogsItsSessionAndScreensToTheAnalyticsFile) {
    Session s({{"adsProvider", "none"}});
    auto lines = analyticsLines();
    ASSERT_EQ(lines.size(), 2u);
    // Both opening lines carry the time of one frame step, not 0.
    EXPECT_EQ(lines[0], (nlohmann::json{{"time", rounded(Session::DT)}, {"session", "start"}}));
    EXPECT_EQ(lines[1], (nlohmann::json{{"time", rounded(Session::DT)}, {"screen", "LevelScene"}}));

    // Song 3 from the list's own controls.
    s.seconds(1.0f);
    ASSERT_TRUE(s.tapInCell(3, "Unlocked/Play"));
    // Taken before anything else advances the scene, as the logged time must match it.
    const double launchedAt = s.scene().time().unscaledTime;
    lines = analyticsLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], (nlohmann::json{{"time", rounded(launchedAt)}, {"screen", "GamePlay -- Level 3"}}));

    s.startRun();
    s.pressKey(engine::Key::Back);
    ASSERT_TRUE(s.tap("LevelScene/GamePlayScreen/Gameplay/Canvas/Pause/Panel/Home"));
    const double returnedAt = s.scene().time().unscaledTime;
    lines = analyticsLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3], (nlohmann::json{{"time", rounded(returnedAt)}, {"screen", "LevelScene"}}));

    // A restart is a new session in the same file, its clock from 0 again.
    s.start();
    lines = analyticsLines();
    // The four lines of the first session stay, and the restart adds its own two.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[4]["session"], "start");
    EXPECT_EQ(lines[4]["time"], rounded(Session::DT));
}

TEST_F(MenuAnalytics, AnalyticsProvidersOtherThanTheFileWriteNothing) {
    // "none" is a valid choice and stays silent; an unknown name is reported in the log, and
    // neither writes a file.
    const std::pair<const char*, bool> cases[] = {{"none", false}, {"nonesuch", true}};
    for (const auto& [name, complains] : cases) {
        SCOPED_TRACE(name);
        // Capturing starts before the session, because the provider is chosen while the session
        // starts.
        engine::LogCapture log;
        Session s({{"analyticsProvider", name}});
        ASSERT_TRUE(s.tapInCell(1, "Unlocked/Play"));
        EXPECT_FALSE(
            engine::Files::exists(engine::Files::persistentDataPath() + "/" + FileAnalyticsProvider::FILE_NAME));
        EXPECT_EQ(log.contains("unknown analytics provider \"nonesuch\""), complains);
    }
}

} // namespace
