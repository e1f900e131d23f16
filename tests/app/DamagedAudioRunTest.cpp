// End to end: the real binary plays a song whose MP3 is damaged, too short or too long for the
// settings, and either plays it or ends at once on the play screen's load failure; it never aborts.
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include "app/CommandRun.hpp"
#include "tools/lib/Mp3Encoder.hpp"

namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<std::uint8_t>;

const fs::path BUILT = fs::path(TAMBERLIT_BINARY_DIR) / "resources";
const fs::path SONG = fs::path("Music") / "WimbrelInst.mp3"; // song 2, about 72 s

// A resource root like the built one, but for song 2's MP3, which is `mp3`.
struct DamagedRoot {
    fs::path root = fs::temp_directory_path() / ("tamberlit-damaged-audio-" + std::to_string(::getpid()));
    explicit DamagedRoot(const Bytes& mp3) {
        fs::remove_all(root);
        fs::create_directories(root / "Music");
        for (const auto& entry : fs::directory_iterator(BUILT))
            if (entry.path().filename() != "Music") fs::create_symlink(entry.path(), root / entry.path().filename());
        for (const auto& entry : fs::directory_iterator(BUILT / "Music"))
            if (entry.path().filename() != SONG.filename())
                fs::create_symlink(entry.path(), root / "Music" / entry.path().filename());
        std::ofstream(root / SONG, std::ios::binary)
            .write(reinterpret_cast<const char*>(mp3.data()), static_cast<std::streamsize>(mp3.size()));
    }
    ~DamagedRoot() { fs::remove_all(root); }
};

struct RunResult {
    int exitCode = -1; // -1: it did not exit by itself (a signal, an abort)
    std::string out;   // standard output and error
};

RunResult runSong2(const fs::path& root, const std::string& environment) {
    const fs::path data = fs::temp_directory_path() / ("tamberlit-damaged-data-" + std::to_string(::getpid()));
    fs::remove_all(data);
    const std::string cmd = "env " + environment + " " + std::string(TAMBERLIT_EXE) + " --headless --data-dir " +
                            data.string() + " --resources " + root.string() + " --song 2 --autoplay --report json 2>&1";
    RunResult r;
    const apptest::CommandResult ran = apptest::runCommand(cmd);
    r.out = ran.out;
    const int status = ran.status;
    // The shell reports a child killed by a signal as 128 + the signal.
    if (WIFEXITED(status) && WEXITSTATUS(status) < 128) r.exitCode = WEXITSTATUS(status);
    fs::remove_all(data);
    return r;
}

nlohmann::json lastReport(const std::string& out) {
    const std::size_t at = out.rfind("\n{") + 1;
    return nlohmann::json::parse(out.substr(at, out.find('\n', at) - at), nullptr, false);
}

Bytes builtSong() {
    std::ifstream in(BUILT / SONG, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The song's MP3 with the top byte of its info frame's frame count set to 0xf2: it claims some
// four billion frames (this once made the game reserve terabytes and abort).
Bytes withHugeFrameCount() {
    Bytes mp3 = builtSong();
    for (std::size_t i = 0; i + 12 < mp3.size() && i < 200; ++i)
        if (std::memcmp(&mp3[i], "Info", 4) == 0 || std::memcmp(&mp3[i], "Xing", 4) == 0) {
            mp3[i + 8] = 0xf2;
            return mp3;
        }
    ADD_FAILURE() << "the built song has no info frame";
    return mp3;
}

Bytes tenMilliseconds() {
    std::vector<std::int16_t> pcm(441 * 2);
    for (std::size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<std::int16_t>(3000 * std::sin(0.06 * i));
    return tools::encodeMp3ToMemory(pcm, 44100, 2, 128);
}

} // namespace

TEST(DamagedAudioRun, TheGamePlaysOrRefusesTheSongButNeverAborts) {
    if (!fs::exists(BUILT / SONG)) GTEST_SKIP() << "build the tamberlit_resources target first";
    struct Case {
        const char* name;
        Bytes mp3;
        const char* environment;
        bool plays; // otherwise it ends at once on the load failure
        const char* logged;
    };
    const std::vector<Case> cases = {
        {"frame count far too high", withHugeFrameCount(), "", true, "the frames are trusted"},
        {"10 ms of audio", tenMilliseconds(), "", false, "after the end of its audio"},
        {"longer than the setting allows", builtSong(), "TAMBERLIT_AUDIOMAXCLIPSECONDS=30", false,
         "longer than the 30 s a clip may last"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DamagedRoot damaged(c.mp3);
        const RunResult r = runSong2(damaged.root, c.environment);
        if (r.exitCode == -1) {
            ADD_FAILURE() << "aborted:\n" << r.out;
            continue;
        }
        EXPECT_NE(r.out.find(c.logged), std::string::npos) << r.out;
        const auto report = lastReport(r.out);
        if (report.is_discarded()) {
            ADD_FAILURE() << "no report:\n" << r.out;
            continue;
        }
        if (c.plays) {
            EXPECT_EQ(r.exitCode, 0) << r.out;
            EXPECT_EQ(report["state"], "LEVELCOMPLETED");
            EXPECT_EQ(report["countNoteMissed"], 0);
        } else {
            EXPECT_EQ(r.exitCode, 5) << "a headless run ends with the load failure's code\n" << r.out;
            EXPECT_NE(r.out.find("The song Wimbrel could not be loaded."), std::string::npos) << r.out;
            EXPECT_LT(report["seconds"].get<double>(), 2.0) << "it stops at once";
        }
    }
}
