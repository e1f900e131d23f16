// The real game started while another process holds its store's write lock: the first start's
// records are kept in memory and land once the file is free, or the game says which it lost.
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/PreferenceStore.hpp"
#include "engine/StoreFixtures.hpp"

namespace {

namespace fs = std::filesystem;

TEST(HeldStore, FirstStartRecordsLandWhenTheFileIsFreeOrTheLossIsNamed) {
    struct Case {
        const char* name;
        bool releaseWhileRunning; // else only after the game has ended
        bool saved;
    };
    const Case cases[] = {{"the file is freed while the game runs", true, true},
                          {"the file stays held past the game's end", false, false}};
    const fs::path data = fs::temp_directory_path() / ("tamberlit-held-store-" + std::to_string(::getpid()));
    const std::string file = (data / engine::PreferenceStore::FILE_NAME).string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(data);
        {
            engine::PreferenceStore store; // the file exists, as on a phone that played before
            ASSERT_TRUE(store.open(data.string()));
        }
        auto other = std::make_unique<storefixtures::WriteLockHolder>(file);
        ASSERT_TRUE(other->held());
        const std::string cmd = "env ALSOFT_DRIVERS=null " + std::string(TAMBERLIT_EXE) +
                                " --headless --frames 30 --data-dir " + data.string() +
                                " --resources " TAMBERLIT_BINARY_DIR "/resources 2>&1";
        std::string log;
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
        std::array<char, 512> buf{};
        // Freed once the game has said it keeps the records, not after a fixed time: a busy machine
        // may take longer than any such time to reach its first write.
        while (fgets(buf.data(), buf.size(), pipe.get())) {
            log += buf.data();
            if (c.releaseWhileRunning &&
                std::string(buf.data()).find("keeping 19 changes in memory") != std::string::npos)
                other->release();
        }
        const int st = pclose(pipe.release());
        other.reset();

        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << log;
        EXPECT_NE(log.find("keeping 19 changes in memory"), std::string::npos) << log;
        EXPECT_EQ(log.find("lost: PREF_MODE_INFO") != std::string::npos, !c.saved) << log;
        engine::PreferenceStore reader;
        ASSERT_EQ(reader.openReadOnly(data.string()), engine::PreferenceStore::OpenResult::OK);
        EXPECT_EQ(reader.entries().size(), c.saved ? 19u : 0u);
    }
    fs::remove_all(data);
}

} // namespace
