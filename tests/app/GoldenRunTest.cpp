// Golden runs: the real binary plays a few songs headless, and each report (counters, timing and
// a hash of every note placement) must match the committed one byte for byte. A rule change that
// moves a placement, a hit or a frame shows up here; scripts/update-goldens.sh rewrites them.
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "app/CommandRun.hpp"

namespace {

namespace fs = std::filesystem;

struct GoldenRun {
    std::string name;
    std::string args;
};

void PrintTo(const GoldenRun& r, std::ostream* os) { *os << r.name; }

std::vector<GoldenRun> goldenRuns() {
    std::vector<GoldenRun> runs;
    std::ifstream in(fs::path(TAMBERLIT_TESTS_DIR) / "golden" / "runs.txt");
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        GoldenRun r;
        if (!(words >> r.name) || r.name[0] == '#') continue;
        std::getline(words, r.args);
        runs.push_back(r);
    }
    return runs;
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string run(const std::string& args) {
    const fs::path data = fs::temp_directory_path() / ("tamberlit-golden-" + std::to_string(::getpid()));
    fs::remove_all(data);
    const std::string cmd = std::string(TAMBERLIT_EXE) + " --headless --data-dir " + data.string() + " --resources " +
                            TAMBERLIT_BINARY_DIR "/resources " + args + " --report json 2>/dev/null";
    std::string out = apptest::runCommand(cmd).out;
    fs::remove_all(data);
    return out;
}

class GoldenRunTest : public ::testing::TestWithParam<GoldenRun> {};

TEST_P(GoldenRunTest, ReportMatchesTheCommittedOne) {
    if (!fs::exists(fs::path(TAMBERLIT_BINARY_DIR) / "resources" / "Music" / "WimbrelInst.chart.json"))
        GTEST_SKIP() << "build the tamberlit_resources target first";
    const GoldenRun& g = GetParam();
    const std::string expected = readFile(fs::path(TAMBERLIT_TESTS_DIR) / "golden" / (g.name + ".json"));
    ASSERT_FALSE(expected.empty()) << "no golden report for " << g.name;
    const std::string actual = run(g.args);
    if (actual == expected) return;
    // Name the fields that moved, so the failure says what changed.
    const auto e = nlohmann::json::parse(expected, nullptr, false);
    const auto a = nlohmann::json::parse(actual, nullptr, false);
    ASSERT_FALSE(a.is_discarded()) << "not a report: " << actual;
    for (const auto& [key, value] : e.items())
        EXPECT_EQ(a.value(key, nlohmann::json()), value) << "field " << key << " of " << g.name;
    EXPECT_EQ(actual, expected) << "run: tamberlit" << g.args << " (scripts/update-goldens.sh rewrites them)";
}

INSTANTIATE_TEST_SUITE_P(Golden, GoldenRunTest, ::testing::ValuesIn(goldenRuns()),
                         [](const ::testing::TestParamInfo<GoldenRun>& info) {
                             std::string n = info.param.name;
                             for (char& c : n)
                                 if (c == '-') c = '_';
                             return n;
                         });

} // namespace
