// The real binary playing scenario scripts against the title card: headless runs checked on their
// exit code and log, and one window run under Xvfb that saves screenshots.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "app/CommandRun.hpp"

namespace {

namespace fs = std::filesystem;

// What one finished command left behind. The status starts at -1, which no test here expects, so a
// command that never exited normally cannot pass for a good run.
struct Outcome {
    int status = -1;
    std::string log; // stdout and stderr
    // Counts lines that hold the tag, not the tags themselves, so a line with two still adds one.
    // The tests use it to tell one reported error from a cascade of them.
    int errorLines() const {
        int n = 0;
        std::istringstream in(log);
        for (std::string line; std::getline(in, line);) n += line.find("[error]") != std::string::npos;
        return n;
    }
};

// Gives each test its own temporary folder and the means to run the binary in it: `headless`
// writes the script with `write` and hands its path to `tamberlit`, which runs the command through
// a shell and returns its Outcome.
class ScenarioRun : public ::testing::Test {
protected:
    void SetUp() override {
        // One built chart stands for the whole resources folder; without it the test is skipped
        // rather than failed.
        if (!fs::exists(fs::path(TAMBERLIT_BINARY_DIR) / "resources" / "Music" / "WimbrelInst.chart.json"))
            GTEST_SKIP() << "build the tamberlit_resources target first";
        // The process id and the test's name keep test processes running side by side out of each
        // other's folders.
        dir_ = fs::temp_directory_path() / ("tamberlit-scenario-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A process id can come round again, so a folder left by an earlier run that never reached
        // TearDown is cleared first.
        fs::remove_all(dir_);
        // `write` needs the folder to exist, since an ofstream creates a file but not its parents.
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // TearDown also runs after a skip in SetUp, when `dir_` was never set; an empty path means
        // there is nothing to remove.
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    // The stream is a temporary that closes at the end of its statement, so the text is on disk
    // before a command reads it. A second call with the same name replaces the file.
    fs::path write(const std::string& name, const std::string& text) {
        const fs::path p = dir_ / name;
        std::ofstream(p) << text;
        return p;
    }
    // `prefix` goes before the binary (environment, xvfb-run).
    Outcome tamberlit(const std::string& args, const std::string& prefix = "") {
        // `prefix` is joined on as it stands, so it must end with a space. Paths set here are in
        // single quotes against spaces; callers quote those they put in `args`. The closing
        // redirection lets one log hold both streams.
        const std::string cmd = prefix + "'" + std::string(TAMBERLIT_EXE) + "' --data-dir '" +
                                (dir_ / "data").string() + "' --resources '" TAMBERLIT_BINARY_DIR "/resources' " +
                                args + " 2>&1";
        Outcome r;
        const apptest::CommandResult ran = apptest::runCommand(cmd);
        r.log = ran.out;
        const int st = ran.status;
        // The raw wait status carries an exit code only after a normal exit; anything else becomes
        // -1.
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        return r;
    }
    // Each call rewrites the same script.txt, so a test may call it in a loop as long as the runs
    // follow one another. `more` lands after the script's path, as further options.
    Outcome headless(const std::string& script, const std::string& more = "") {
        return tamberlit("--headless --script '" + write("script.txt", script).string() + "' " + more);
    }

    fs::path dir_;
};

constexpr const char* SONGS = "LevelScene/LevelScreen/Canvas/Songs/Cells";

// A control in the song list's cell for catalogue row `level`.
std::string song(int level, const std::string& rest) {
    // For example, song(3, "Title") gives LevelScene/LevelScreen/Canvas/Songs/Cells/Song3/Title.
    return std::string(SONGS) + "/Song" + std::to_string(level) + "/" + rest;
}

// The opening waitfor holds the script back until the list is up, so the expects and the tap have
// cells to find. The song then has to be still active two seconds after its music object appeared,
// not just opened.
TEST_F(ScenarioRun, TapsOnTheListStartTheThirdSongsGameplay) {
    const fs::path shot = dir_ / "nothing-drawn.png";
    const Outcome r = headless("# the list shows after the title card; song 3's PLAY starts it\n"
                               "waitfor " +
                               song(3, "Unlocked/Play") +
                               "\n"
                               "expect " +
                               song(1, "Title") +
                               " Tutorial\n"
                               "expect " +
                               song(3, "Title") +
                               " Grustova\n"
                               "tap " +
                               song(3, "Unlocked/Play") +
                               "\n"
                               "waitfor LevelScene/GamePlayScreen/Gameplay/Music 2\n"
                               "expect-inactive LevelScene/LevelScreen\n"
                               "wait 2\n"
                               "expect-active LevelScene/GamePlayScreen/Gameplay\n"
                               "screenshot " +
                               shot.string() + "\n");
    EXPECT_EQ(r.status, 0) << r.log;
    EXPECT_EQ(r.errorLines(), 0) << r.log;
    EXPECT_NE(r.log.find("play song 3 Grustova (NORMAL)"), std::string::npos) << r.log;
    // A headless screenshot step is no failure: the script goes on to its end with status 0, the
    // log names the path, and no file appears.
    EXPECT_NE(r.log.find("headless, nothing is drawn; no screenshot " + shot.string()), std::string::npos);
    EXPECT_NE(r.log.find("script done"), std::string::npos);
    EXPECT_FALSE(fs::exists(shot));
}

TEST_F(ScenarioRun, AFailingExpectStopsTheScriptAndExitsWithCode4NamingItsLine) {
    const Outcome r = headless("waitfor " + song(2, "Title") +
                               "\n"
                               "expect " +
                               song(2, "Title") +
                               " Grustova\n"
                               "tap " +
                               song(2, "Unlocked/Play") + "\n");
    EXPECT_EQ(r.status, 4) << r.log;
    EXPECT_EQ(r.errorLines(), 1) << r.log;
    EXPECT_NE(r.log.find("script line 2 failed (expect " + song(2, "Title") +
                         " Grustova): it reads \"Wimbrel\", not \"Grustova\""),
              std::string::npos)
        << r.log;
    EXPECT_EQ(r.log.find("play song"), std::string::npos) << "the steps after it do not run";
}

TEST_F(ScenarioRun, ScriptsThatCannotRunOrFinishSayWhere) {
    const struct {
        const char* name;
        std::string script;
        std::string more;
        int status;
        std::string error;
    } cases[] = {
        {"unreadable line", "wait 1\ntap\n", "", 5, "line 2: expected \"tap PATH\""},
        {"cut short by --frames", "wait 0.5\nwait 10\n", "--frames 60", 4,
         "script: the run ended at line 2 (wait 10), before the script did"},
        {"waited for in vain", "waitfor GameplayScreen 0.5\n", "", 4,
         "script line 1 failed (waitfor GameplayScreen 0.5): after 0.5 s, no object \"GameplayScreen\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome r = headless(c.script, c.more);
        EXPECT_EQ(r.status, c.status) << r.log;
        EXPECT_EQ(r.errorLines(), 1) << r.log;
        EXPECT_NE(r.log.find(c.error), std::string::npos) << r.log;
    }
    // Missing, endless, and a folder: each refused at once with one line.
    for (const std::string& path : {(dir_ / "missing.txt").string(), std::string("/dev/zero"), dir_.string()}) {
        SCOPED_TRACE(path);
        // Calls `tamberlit` directly because `headless` would write a readable script first.
        // /dev/zero never ends, so a reader that waited for its end would hang here.
        const Outcome none = tamberlit("--headless --script '" + path + "'");
        EXPECT_EQ(none.status, 5) << none.log;
        EXPECT_NE(none.log.find("cannot read script"), std::string::npos) << none.log;
    }
}

// Three clicks on the header's settings icon replayed from an input script, each pressed and
// released at the same moment: all three are taken (open, close, open; the close icon takes the
// gear's place while the settings are open).
TEST_F(ScenarioRun, ClicksPressedAndReleasedWithinOneFrameAllCount) {
    // The headless screen is 1080 x 1920 and the canvas matches it unit for unit; the icon is 430
    // right of the centre and 90 below the top (src/app/MenuScene.cpp).
    const fs::path clicks = write("clicks.txt", "2.50 down 0 970 1830\n2.50 up 0 970 1830\n"
                                                "2.60 down 0 970 1830\n2.60 up 0 970 1830\n"
                                                "2.70 down 0 970 1830\n2.70 up 0 970 1830\n");
    // The clicks' position is 540 + 430 = 970 and 1920 - 90 = 1830, with y counted up from the
    // bottom. The first check comes at 2.4 s, before the click at 2.50; the second at about 3.0 s,
    // after the one at 2.70. Three toggles leave the settings open, two would leave them closed.
    const Outcome r = headless("wait 2.4\nexpect-inactive LevelScene/LevelScreen/Canvas/Settings\nwait 0.6\n"
                               "expect-active LevelScene/LevelScreen/Canvas/Settings\n",
                               "--input-script '" + clicks.string() + "'");
    EXPECT_EQ(r.status, 0) << r.log;
}

// A picture reduced to its size and its distinct colours; where a colour sits is not kept.
struct Shot {
    int width = 0, height = 0;
    std::set<Uint32> colours;
};

// A file that cannot be loaded gives a 0 x 0 Shot with no colours, which the size checks then
// report.
Shot load(const fs::path& png) {
    Shot shot;
    SDL_Surface* raw = IMG_Load(png.string().c_str());
    if (!raw) return shot;
    // One 32-bit format for every picture makes a pixel a single Uint32, whatever the PNG's own
    // layout, so colours from two files can be compared.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    shot.width = s->w;
    shot.height = s->h;
    // The pitch is a row's length in bytes and may include padding, so rows are stepped by pitch /
    // 4 pixels, not by the width.
    const auto* px = static_cast<const Uint32*>(s->pixels);
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) shot.colours.insert(px[y * (s->pitch / 4) + x]);
    SDL_FreeSurface(s);
    return shot;
}

// The list is saved before the tap and the song a second after its screen appears, so the two
// files show different screens.
TEST_F(ScenarioRun, InTheWindowUnderXvfbScreenshotsShowTheListAndThenTheSong) {
    if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
    const fs::path card = dir_ / "list.png", songShot = dir_ / "song.png";
    const fs::path script = write("window.txt", "waitfor " + song(3, "Unlocked/Play") +
                                                    "\n"
                                                    "expect " +
                                                    song(3, "Title") +
                                                    " Grustova\n"
                                                    "screenshot " +
                                                    card.string() +
                                                    "\n"
                                                    "tap " +
                                                    song(3, "Unlocked/Play") +
                                                    "\n"
                                                    "waitfor LevelScene/GamePlayScreen/Gameplay\n"
                                                    "wait 1\n"
                                                    "screenshot " +
                                                    songShot.string() +
                                                    "\n"
                                                    "quit\n");
    // `timeout` ends a hung window run after 120 seconds, `-a` lets xvfb-run pick a free display
    // number, and the null driver spares OpenAL Soft a sound device.
    const Outcome r = tamberlit("--script '" + script.string() + "'",
                                "SDL_VIDEODRIVER=x11 ALSOFT_DRIVERS=null timeout 120 xvfb-run -a ");
    // Fatal, since the pictures mean nothing if the script did not get through.
    ASSERT_EQ(r.status, 0) << r.log;
    EXPECT_NE(r.log.find("video driver x11"), std::string::npos) << r.log;
    for (const fs::path& png : {card, songShot}) {
        SCOPED_TRACE(png.filename().string());
        ASSERT_TRUE(fs::exists(png)) << r.log;
        const Shot shot = load(png);
        EXPECT_EQ(shot.width, 540);
        EXPECT_EQ(shot.height, 960);
        EXPECT_GT(shot.colours.size(), 200u) << "art and text, not a cleared screen";
    }
    // Compares the sets of colours, so the same colours in other places would count as equal.
    EXPECT_NE(load(card).colours, load(songShot).colours) << "the song's screen replaced the card";
}

} // namespace
