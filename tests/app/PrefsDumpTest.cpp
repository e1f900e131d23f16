// `tamberlit prefs dump` on a real store written by the engine.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "engine/PreferenceStore.hpp"

namespace fs = std::filesystem;

namespace {

std::string run(const std::string& command, int* status) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::array<char, 512> buf{};
    while (fgets(buf.data(), buf.size(), pipe.get())) out += buf.data();
    *status = pclose(pipe.release());
    return out;
}

} // namespace

TEST(PrefsDump, PrintsEveryKeyWithItsTypeSortedByKey) {
    fs::path dir = fs::temp_directory_path() / ("tamberlit-dump-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    {
        engine::PreferenceStore store;
        ASSERT_TRUE(store.open(dir.string()));
        store.setInt("PREF_TOTAL_MUSIC_NOTE", 250);
        store.setFloat("PREF_TOUCH_SENSITIVE", 1.2f);
        store.setString("PREF_MODE_INFOTutorialInstTrack", R"({"isUnlock":false})");
        store.setInt("PREF_CURRENT_LEVEL", 3);
    }
    int status = 0;
    std::string out = run(std::string(TAMBERLIT_EXE) + " prefs dump --data-dir " + dir.string(), &status);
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
