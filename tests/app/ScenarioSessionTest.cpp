// Whole sessions as scenario scripts (tests/scenarios), each played by the real binary headless
// through the real screens. A line of runs.txt may seed the player's store before the run
// (`tamberlit prefs set`), put trailers in place, go on with the data of the line before (a
// restart), and name values the store must hold after the run (read back with `prefs dump`).
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "app/ScenarioRuns.hpp"

namespace {

namespace fs = std::filesystem;
using namespace scenarioruns;

// Runs one line of runs.txt per test. The folder is emptied before and after the test but not
// between steps, so what one script or pref step stores is there for the next.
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

// Steps run strictly in the line's order. A failed ASSERT leaves the test, so later steps never
// run on a store in the wrong state.
TEST_P(ScenarioSession, PlaysThroughToItsEnd) {
    const std::string exe = TAMBERLIT_EXE;
    for (const Step& step : GetParam().steps) {
        SCOPED_TRACE(step.what);
        int status = -1;
        switch (step.kind) {
        case Step::Kind::Pref: {
            // Splitting stops at three parts, so a value may hold colons itself: KEY:TYPE:a:b
            // gives KEY, TYPE and a:b.
            const auto f = splitColons(step.what, 3);
            ASSERT_EQ(f.size(), 3u);
            const std::string out = capture(exe + " prefs set --data-dir " + data_.string() + " " + f[0] + " " + f[1] +
                                                " " + quoted(f[2]) + " 2>&1",
                                            &status);
            ASSERT_EQ(status, 0) << out;
            break;
        }
        case Step::Kind::Trailer:
            // The file is named after the step's event id; overwriting lets a line place the same
            // trailer twice without an exception.
            fs::copy_file(fs::path(TAMBERLIT_BINARY_DIR) / "content" / "asset_bundle" / "korvane" / "trailer" /
                              "lumarine_trailer.mp3",
                          data_ / (step.what + "_trailer.mp3"), fs::copy_options::overwrite_existing);
            break;
        case Step::Kind::Script: {
            const fs::path script = fs::path(TAMBERLIT_TESTS_DIR) / "scenarios" / step.what;
            // Each word of `environment` ends with a space, so it joins straight onto the binary.
            // `env` reads from left to right, so a line may override ALSOFT_DRIVERS.
            const std::string log =
                capture("env ALSOFT_DRIVERS=null " + step.environment + exe + " --headless --data-dir " +
                            data_.string() + " --resources " + TAMBERLIT_BINARY_DIR "/resources --script " +
                            script.string() + " " + step.arguments + " 2>&1",
                        &status);
            ASSERT_EQ(status, step.exitCode) << log;
            // Checked apart from the status: a line that expects a non-zero exit must still not
            // get it from a failed script step.
            ASSERT_EQ(log.find("failed ("), std::string::npos) << log;
            break;
        }
        case Step::Kind::ExpectPref: {
            const auto f = splitColons(step.what, 3);
            ASSERT_EQ(f.size(), 3u);
            const std::string dump = capture(exe + " prefs dump --data-dir " + data_.string(), &status);
            ASSERT_EQ(status, 0) << dump;
            // The newline ties the match to the end of the value, so an expected 1 is not met by
            // 10.
            EXPECT_NE(dump.find(f[0] + " " + f[1] + " " + f[2] + "\n"), std::string::npos) << dump;
            break;
        }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, ScenarioSession, ::testing::ValuesIn(scenarioRuns()),
                         [](const ::testing::TestParamInfo<ScenarioRun>& info) {
                             // GoogleTest allows only letters, digits and underscores here, so
                             // my-run becomes my_run. Names must still differ after that, as
                             // duplicates are rejected.
                             std::string n = info.param.name;
                             for (char& c : n)
                                 if (c == '-') c = '_';
                             return n;
                         });

} // namespace
