// Whole sessions as scenario scripts (tests/scenarios), each played by the real binary headless
// through the real screens; a session's saved progress is then read back with `prefs dump`.
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct ScenarioRun {
    std::string script;
    int exitCode = 0;
    std::string environment; // VAR=value ...
    std::string arguments;
};

void PrintTo(const ScenarioRun& r, std::ostream* os) { *os << r.script; }

std::vector<ScenarioRun> scenarioRuns() {
    std::vector<ScenarioRun> runs;
    std::ifstream in(fs::path(TAMBERLIT_TESTS_DIR) / "scenarios" / "runs.txt");
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        ScenarioRun r;
        if (!(words >> r.script) || r.script[0] == '#') continue;
        words >> r.exitCode;
        for (std::string w; words >> w;) {
            if (w.rfind("--", 0) != 0 && r.arguments.empty() && w.find('=') != std::string::npos)
                r.environment += w + " ";
            else
                r.arguments += w + " ";
        }
        runs.push_back(r);
    }
    return runs;
}

std::string capture(const std::string& cmd, int* status) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
    if (!pipe) return out;
    std::array<char, 4096> buf{};
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), pipe.get())) out.append(buf.data(), n);
    const int st = pclose(pipe.release());
    *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

class ScenarioSession : public ::testing::TestWithParam<ScenarioRun> {
protected:
    void SetUp() override {
        if (!fs::exists(fs::path(TAMBERLIT_BINARY_DIR) / "resources" / "Music" / "WimbrelInst.chart.json"))
            GTEST_SKIP() << "build the tamberlit_resources target first";
        data_ = fs::temp_directory_path() /
                ("tamberlit-scenario-" + std::to_string(::getpid()) + "-" + std::to_string(++serial_));
        fs::remove_all(data_);
    }
    void TearDown() override { fs::remove_all(data_); }
    fs::path data_;
    static inline int serial_ = 0;
};

TEST_P(ScenarioSession, PlaysThroughToItsEnd) {
    const ScenarioRun& r = GetParam();
    const fs::path script = fs::path(TAMBERLIT_TESTS_DIR) / "scenarios" / r.script;
    int status = -1;
    const std::string log =
        capture("env ALSOFT_DRIVERS=null " + r.environment + std::string(TAMBERLIT_EXE) + " --headless --data-dir " +
                    data_.string() + " --resources " + TAMBERLIT_BINARY_DIR "/resources --script " + script.string() +
                    " " + r.arguments + " 2>&1",
                &status);
    EXPECT_EQ(status, r.exitCode) << log;
    EXPECT_EQ(log.find("failed ("), std::string::npos) << log;
    if (r.script != "complete-retry-home.script") return;
    // Two completed runs of song 2: 2 x 500 notes, 20 + 2 x 10 diamonds, and the song's record
    // with three stars and the best score in NORMAL.
    const std::string dump = capture(std::string(TAMBERLIT_EXE) + " prefs dump --data-dir " + data_.string(), &status);
    ASSERT_EQ(status, 0) << dump;
    EXPECT_NE(dump.find("PREF_TOTAL_MUSIC_NOTE int 1000\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("PREF_TOTAL_MUSIC_DIAMOND int 40\n"), std::string::npos) << dump;
    const std::string normal = R"({"mode":0,"starGet":3,"conditionUnlock":0,"isUnlock":false,"bestScore":13300})";
    const std::string fresh = R"({"mode":0,"starGet":0,"conditionUnlock":0,"isUnlock":false,"bestScore":0})";
    EXPECT_NE(dump.find("PREF_MODE_INFOWimbrelInstTrack string {\"normal\":" + normal + ",\"hard\":" + fresh +
                        ",\"expert\":" + fresh + ",\"isUnlock\":false,\"playingMode\":" + normal +
                        ",\"currentMode\":0}\n"),
              std::string::npos)
        << dump;
}

INSTANTIATE_TEST_SUITE_P(Scenarios, ScenarioSession, ::testing::ValuesIn(scenarioRuns()),
                         [](const ::testing::TestParamInfo<ScenarioRun>& info) {
                             std::string n = info.param.script.substr(0, info.param.script.find('.'));
                             for (char& c : n)
                                 if (c == '-') c = '_';
                             return n;
                         });

} // namespace
