// An installed game runs from anywhere: `cmake --install` into a fresh prefix, then the installed
// binary plays a song from an unrelated folder with its real dancers and its shipped settings, and
// opens its window.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "app/CommandRun.hpp"

namespace {

namespace fs = std::filesystem;

std::string capture(const std::string& cmd, int* status) {
    const apptest::CommandResult ran = apptest::runCommand(cmd);
    *status = ran.status;
    return ran.out;
}

TEST(Install, TheInstalledGameFindsItsResourcesAndSettingsFromAnyFolder) {
    if (!fs::exists(fs::path(TAMBERLIT_BINARY_DIR) / "resources" / "Music" / "GrustovaInst.chart.json"))
        GTEST_SKIP() << "build the tamberlit_resources target first";
    const fs::path base = fs::temp_directory_path() / ("tamberlit-install-" + std::to_string(::getpid()));
    const fs::path prefix = base / "prefix", elsewhere = base / "elsewhere", data = base / "data";
    fs::remove_all(base);
    fs::create_directories(elsewhere);
    int status = -1;
    const std::string installLog = capture(std::string(TAMBERLIT_CMAKE) + " --install " + TAMBERLIT_BINARY_DIR +
                                               " --prefix " + prefix.string() + " 2>&1",
                                           &status);
    ASSERT_EQ(status, 0) << installLog;
    const fs::path exe = prefix / "bin" / "tamberlit";
    const fs::path resources = prefix / "share" / "tamberlit" / "resources";
    ASSERT_TRUE(fs::exists(exe));
    EXPECT_TRUE(fs::exists(resources / "characters" / "Garrow.skeleton.json"));
    EXPECT_TRUE(fs::exists(resources / "settings.json"));
    EXPECT_TRUE(fs::exists(resources / "CHANGELOG.md"));

    // From another folder, with nothing pointing back at the build or the sources.
    const std::string out =
        capture("cd " + elsewhere.string() + " && env -u TAMBERLIT_SETTINGS_FILE " + exe.string() +
                    " --headless --data-dir " + data.string() + " --song 3 --autoplay --report json 2>&1",
                &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("resources from " + resources.string()), std::string::npos) << out;
    EXPECT_NE(out.find("settings read from " + (resources / "settings.json").string()), std::string::npos) << out;
    EXPECT_EQ(out.find("stand-in"), std::string::npos) << "every dancer is the real one:\n" << out;
    EXPECT_EQ(out.find("no CHANGELOG.md"), std::string::npos) << "the menu found its change list:\n" << out;
    const auto report = nlohmann::json::parse(out.substr(out.rfind("\n{") + 1), nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << out;
    EXPECT_EQ(report["state"], "LEVELCOMPLETED");

    // The window comes from the installed window module (SDL's offscreen driver needs no display).
    const std::string window = capture("cd " + elsewhere.string() + " && SDL_VIDEODRIVER=offscreen " + exe.string() +
                                           " --frames 2 --data-dir " + data.string() + " 2>&1",
                                       &status);
    EXPECT_EQ(status, 0) << window;
    EXPECT_NE(window.find("window back-end: video driver offscreen"), std::string::npos) << window;
    fs::remove_all(base);
}

} // namespace
