// Whole sessions as scenario scripts (tests/scenarios), each played by the real binary headless
// through the real screens. A line of runs.txt may seed the player's store before the run
// (`tamberlit prefs set`), put trailers in place, go on with the data of the line before (a
// restart), and name values the store must hold after the run (read back with `prefs dump`).
#include <array>
#include <cctype>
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

// One step of a run, in the order the line gives them.
struct Step {
    enum class Kind { Pref, Trailer, Script, ExpectPref } kind;
    std::string what;        // KEY:TYPE:VALUE, the trailer's event id, or the script's file
    std::string environment; // scripts: VAR=value ... in force for it
    std::string arguments;   // scripts: its command-line arguments
    int exitCode = 0;        // scripts
};

struct ScenarioRun {
    std::string name;
    std::vector<Step> steps;
};

void PrintTo(const ScenarioRun& r, std::ostream* os) { *os << r.name; }

std::vector<std::string> splitColons(const std::string& s, std::size_t parts) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (out.size() + 1 < parts) {
        const std::size_t colon = s.find(':', at);
        if (colon == std::string::npos) break;
        out.push_back(s.substr(at, colon - at));
        at = colon + 1;
    }
    out.push_back(s.substr(at));
    return out;
}

// NAME=value with an upper-case name: never one of the game's own arguments.
bool isEnvironment(const std::string& w) {
    const std::size_t eq = w.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    for (std::size_t i = 0; i < eq; ++i)
        if (!(std::isupper(static_cast<unsigned char>(w[i])) || std::isdigit(static_cast<unsigned char>(w[i])) ||
              w[i] == '_'))
            return false;
    return true;
}

// A line: `<name> <token>...`, tokens in order: pref:KEY:TYPE:VALUE (store a value now),
// trailer:EVENTID (that row's trailer already fetched), VAR=value (environment of the scripts that
// follow), script:FILE (play it; the words after it up to the next token are its arguments),
// exit:N (the exit status the script before it must end with; 0 when not given), and
// expect-pref:KEY:TYPE:VALUE (the store holds it now). Scripts of one line share one data folder:
// each is a fresh start of the game, as a player's restart is.
std::vector<ScenarioRun> scenarioRuns() {
    std::vector<ScenarioRun> runs;
    std::ifstream in(fs::path(TAMBERLIT_TESTS_DIR) / "scenarios" / "runs.txt");
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        ScenarioRun r;
        if (!(words >> r.name) || r.name[0] == '#') continue;
        std::string environment;
        Step* script = nullptr;
        for (std::string w; words >> w;) {
            if (w.rfind("pref:", 0) == 0) {
                r.steps.push_back({Step::Kind::Pref, w.substr(5)});
            } else if (w.rfind("trailer:", 0) == 0) {
                r.steps.push_back({Step::Kind::Trailer, w.substr(8)});
            } else if (w.rfind("expect-pref:", 0) == 0) {
                r.steps.push_back({Step::Kind::ExpectPref, w.substr(12)});
            } else if (w.rfind("script:", 0) == 0) {
                r.steps.push_back({Step::Kind::Script, w.substr(7), environment});
                script = &r.steps.back();
                continue;
            } else if (w.rfind("exit:", 0) == 0 && script) {
                script->exitCode = std::stoi(w.substr(5));
            } else if (isEnvironment(w)) {
                environment += w + " ";
            } else if (script) {
                script->arguments += w + " ";
                continue;
            }
            script = nullptr;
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

std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

class ScenarioSession : public ::testing::TestWithParam<ScenarioRun> {
protected:
    void SetUp() override {
        if (!fs::exists(fs::path(TAMBERLIT_BINARY_DIR) / "resources" / "Music" / "WimbrelInst.chart.json"))
            GTEST_SKIP() << "build the tamberlit_resources target first";
        data_ = fs::temp_directory_path() / ("tamberlit-scenario-" + std::to_string(::getpid()));
        fs::remove_all(data_);
        fs::create_directories(data_);
    }
    void TearDown() override { fs::remove_all(data_); }
    fs::path data_;
};

TEST_P(ScenarioSession, PlaysThroughToItsEnd) {
    const std::string exe = TAMBERLIT_EXE;
    for (const Step& step : GetParam().steps) {
        SCOPED_TRACE(step.what);
        int status = -1;
        switch (step.kind) {
        case Step::Kind::Pref: {
            const auto f = splitColons(step.what, 3);
            ASSERT_EQ(f.size(), 3u);
            const std::string out = capture(exe + " prefs set --data-dir " + data_.string() + " " + f[0] + " " + f[1] +
                                                " " + quoted(f[2]) + " 2>&1",
                                            &status);
            ASSERT_EQ(status, 0) << out;
            break;
        }
        case Step::Kind::Trailer:
            fs::copy_file(fs::path(TAMBERLIT_BINARY_DIR) / "content" / "asset_bundle" / "korvane" / "trailer" /
                              "lumarine_trailer.mp3",
                          data_ / (step.what + "_trailer.mp3"), fs::copy_options::overwrite_existing);
            break;
        case Step::Kind::Script: {
            const fs::path script = fs::path(TAMBERLIT_TESTS_DIR) / "scenarios" / step.what;
            const std::string log =
                capture("env ALSOFT_DRIVERS=null " + step.environment + exe + " --headless --data-dir " +
                            data_.string() + " --resources " + TAMBERLIT_BINARY_DIR "/resources --script " +
                            script.string() + " " + step.arguments + " 2>&1",
                        &status);
            ASSERT_EQ(status, step.exitCode) << log;
            ASSERT_EQ(log.find("failed ("), std::string::npos) << log;
            break;
        }
        case Step::Kind::ExpectPref: {
            const auto f = splitColons(step.what, 3);
            ASSERT_EQ(f.size(), 3u);
            const std::string dump = capture(exe + " prefs dump --data-dir " + data_.string(), &status);
            ASSERT_EQ(status, 0) << dump;
            EXPECT_NE(dump.find(f[0] + " " + f[1] + " " + f[2] + "\n"), std::string::npos) << dump;
            break;
        }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, ScenarioSession, ::testing::ValuesIn(scenarioRuns()),
                         [](const ::testing::TestParamInfo<ScenarioRun>& info) {
                             std::string n = info.param.name;
                             for (char& c : n)
                                 if (c == '-') c = '_';
                             return n;
                         });

} // namespace
