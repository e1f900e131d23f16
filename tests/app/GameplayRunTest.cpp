// End to end: the real binary plays a generated song headless, and its JSON report says how.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include "app/CommandRun.hpp"

namespace {

namespace fs = std::filesystem;

using RunResult = apptest::CommandResult;

// Each call gets a data directory of its own, emptied before and removed after, so no saved state
// passes from run to run. The error stream is dropped, which leaves `out` with standard output
// alone, ready to be parsed as JSON.
RunResult runTamberlit(const std::string& args, const std::string& environment = "") {
    // Tells apart the calls within one process, as the process id does between processes: process
    // 4321 uses tamberlit-run-4321-1, then tamberlit-run-4321-2.
    static int serial = 0;
    const fs::path data =
        fs::temp_directory_path() / ("tamberlit-run-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
    fs::remove_all(data);
    // `environment` holds NAME=value words that `env` sets for this one command; left empty, `env`
    // just runs the program.
    const std::string cmd = "env " + environment + " " + std::string(TAMBERLIT_EXE) + " --headless --data-dir " +
                            data.string() + " --resources " + TAMBERLIT_BINARY_DIR "/resources " + args +
                            " 2>/dev/null";
    const RunResult r = apptest::runCommand(cmd);
    fs::remove_all(data);
    return r;
}

class GameplayRun : public ::testing::Test {
protected:
    // A skip raised in SetUp also keeps the test's body from running, so the tests below can take
    // the built songs for granted.
    void SetUp() override {
        if (!fs::exists(fs::path(TAMBERLIT_BINARY_DIR) / "resources" / "Music" / "WimbrelInst.chart.json"))
            GTEST_SKIP() << "build the tamberlit_resources target first";
    }
};

TEST_F(GameplayRun, AutoplayCompletesTheSongHittingEveryPlayerNoteTheSameWayTwice) {
    const std::string args = "--autoplay --song 2 --mode normal --report json --seed 7";
    const RunResult a = runTamberlit(args);
    // Has to stop the test here, because parsing the output of a failed run would throw and hide
    // the real cause.
    ASSERT_EQ(a.status, 0) << a.out;
    const auto j = nlohmann::json::parse(a.out);
    EXPECT_EQ(j["song"], 2);
    EXPECT_EQ(j["mode"], "normal");
    EXPECT_EQ(j["state"], "LEVELCOMPLETED");
    const int players = j["playerNotes"];
    ASSERT_GT(players, 0);
    // The remaining notes are not the player's, so a count equal to the total would mean the two
    // kinds were mixed up.
    EXPECT_LT(players, j["totalNoteCount"].get<int>());
    EXPECT_EQ(j["perfect"].get<int>() + j["bad"].get<int>(), players);
    // The score must be 350 per player note however the hits split into perfect and bad: 100 notes
    // give 35,000.
    EXPECT_EQ(j["score"], 350 * players);
    EXPECT_EQ(j["countNoteMissed"], 0);
    // Leaves room for up to three notes that were not counted as pressed: of 200, at least 197
    // must be.
    EXPECT_GE(j["countNotePressed"].get<int>() + 3, j["totalNoteCount"].get<int>());
    EXPECT_EQ(j["sync"]["notes"], players);
    // 1000 / 60 is about 16.7 ms, the length of one frame at 60 Hz: a hit may be off by at most
    // that.
    EXPECT_LE(std::abs(j["sync"]["maxAbsMs"].get<double>()), 1000.0 / 60.0);
    // The run ends by itself one second after the level is declared complete.
    EXPECT_GT(j["seconds"].get<double>(), 60.0);

    // The reports are compared as text, so any value that changes between runs, such as a clock
    // time or the data directory's name, would break this.
    const RunResult b = runTamberlit(args);
    EXPECT_EQ(a.out, b.out);
}

TEST_F(GameplayRun, WithoutTheBotTheRunIsLostAtTheModesMiss) {
    for (const char* mode : {"normal", "hard", "expert"}) {
        SCOPED_TRACE(mode);
        const RunResult r = runTamberlit(std::string("--song 2 --report json --mode ") + mode);
        ASSERT_EQ(r.status, 0);
        const auto j = nlohmann::json::parse(r.out);
        EXPECT_EQ(j["state"], "GAMEOVER");
        // Exactly three in all three modes: the run ends with the third miss, and none is counted
        // after it.
        EXPECT_EQ(j["countNoteMissed"], 3);
    }
}

// The vibration setting is read as a run starts: a stored "on" buzzes on the bot's hits, "off" never.
TEST_F(GameplayRun, HitsVibrateOnlyWhenTheStoredSettingSaysSo) {
    for (const int on : {1, 0}) {
        SCOPED_TRACE(on);
        const fs::path data = fs::temp_directory_path() / ("tamberlit-vibrate-" + std::to_string(::getpid()));
        fs::remove_all(data);
        const std::string exe = TAMBERLIT_EXE;
        // This command stores the setting in the directory the game then reads, so the directory
        // must survive between the two. That is why runTamberlit(), which starts with an empty
        // one, isn't used here.
        ASSERT_EQ(apptest::runCommand(exe + " prefs set --data-dir " + data.string() + " PREF_VIBRATE_ON int " +
                                      std::to_string(on))
                      .status,
                  0);
        const RunResult r =
            apptest::runCommand("env TAMBERLIT_LOG_LEVEL=debug " + exe + " --headless --data-dir " + data.string() +
                                " --resources " TAMBERLIT_BINARY_DIR "/resources --song 2 --autoplay 2>&1");
        fs::remove_all(data);
        ASSERT_EQ(r.status, 0) << r.out;
        // Shows that the whole song was played; otherwise a run that ended early would also have
        // no buzzes and pass the "off" case.
        ASSERT_NE(r.out.find("level completed"), std::string::npos);
        std::size_t buzzes = 0;
        // Each search starts one character past the last match, since starting at the match itself
        // would find it for ever.
        for (std::size_t at = r.out.find("] vibrate "); at != std::string::npos; at = r.out.find("] vibrate ", at + 1))
            ++buzzes;
        if (on)
            EXPECT_GT(buzzes, 10u);
        else
            EXPECT_EQ(buzzes, 0u);
    }
}

// Without a song there is no run to report; the command line says so instead of printing nothing.
TEST_F(GameplayRun, AReportWithoutASongIsRefused) {
    const RunResult r = runTamberlit("--report json --frames 5");
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.out, "");
}

// A headless song run that nobody can steer back to the song list fetches no trailers for it (the
// web library loading beside the song slowed the run by a tenth); a run that shows the list does.
TEST_F(GameplayRun, OnlyARunThatShowsTheSongListFetchesTrailers) {
    httplib::Server server;
    // Atomic because the server's threads count while the test's thread resets and reads.
    std::atomic<int> asked{0};
    server.Get(R"(/asset_bundle/.*/trailer/.*)", [&](const httplib::Request&, httplib::Response& res) {
        ++asked;
        // Only the request matters, so no trailer is ever delivered.
        res.status = 404;
    });
    // Each connection closes after one request, so no idle one is left to hold up the stop at the
    // end.
    server.set_keep_alive_max_count(1);
    // Binding before the thread starts makes the port known here; the system picks a free one.
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread serving([&] { server.listen_after_bind(); });
    // Waits at most 500 x 2 ms, one second, for the server to come up.
    for (int i = 0; i < 500 && !server.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const std::string env = "TAMBERLIT_CONTENTBASEURL=http://127.0.0.1:" + std::to_string(port) + "/";
    struct Case {
        const char* what;
        std::string args;
        bool fetches;
    };
    const Case cases[] = {
        {"a song the bot plays", "--song 2 --autoplay", false},
        {"a song nobody plays", "--song 2", false},
        // Headless menu frames take a microsecond: enough of them for the web library to load.
        {"the menu", "--frames 500000", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        asked = 0;
        const RunResult r = runTamberlit(c.args, env);
        // Not an ASSERT: returning early from here would skip the stop and the join, and
        // destroying a thread that is still joinable ends the whole test program.
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(asked > 0, c.fetches) << asked << " trailer requests";
    }
    // The stop has to come first, as the thread returns only when listening ends and join() would
    // otherwise wait for ever.
    server.stop();
    serving.join();
}

TEST_F(GameplayRun, FrameLimitStopsARunInProgress) {
    const RunResult r = runTamberlit("--autoplay --song 3 --mode hard --report json --frames 600");
    ASSERT_EQ(r.status, 0);
    const auto j = nlohmann::json::parse(r.out);
    // A run cut off by the limit still counts as a success and still reports, with the state the
    // game was in at that frame.
    EXPECT_EQ(j["state"], "ISPLAYING");
    EXPECT_EQ(j["frames"], 600);
    EXPECT_EQ(j["mode"], "hard");
}

// A song whose chart cannot be read says so on the play screen, and a headless run stops at once
// with a non-zero status instead of waiting on a silent screen, or crashing, or playing for ever.
TEST_F(GameplayRun, ASongThatCannotBeLoadedEndsTheRunAtOnceSayingSo) {
    const fs::path built = fs::path(TAMBERLIT_BINARY_DIR) / "resources";
    const auto real = nlohmann::json::parse(std::ifstream(built / "Music" / "WimbrelInst.chart.json"));
    // Works on a copy of the real chart and replaces only the first event of the first track, so
    // the rest stays valid and the damage is the one thing to complain about.
    auto withFirstEvent = [&real](std::int64_t start, std::int64_t end) {
        nlohmann::json c = real;
        c["tracks"][0]["events"][0] = {start, end, 1};
        return c.dump();
    };
    struct Row {
        const char* what;
        std::string chart; // the text of song 2's chart
        const char* reason;
    };
    const Row rows[] = {
        {"cut short", "{\"sampleRate\": 44100, \"audio\": ", "not a JSON object"},
        {"a payload nested 80,000 deep",
         [&] {
             // The start and end are chosen so that the event can be found in the text: dump()
             // writes no spaces, giving "[88200,88200,1]". The brackets are then spliced in as
             // text, without building a value that deep.
             std::string text = withFirstEvent(88200, 88200);
             const std::string event = "[88200,88200,1]";
             text.replace(text.find(event), event.size(),
                          "[88200,88200," + std::string(80000, '[') + std::string(80000, ']') + "]");
             return text;
         }(),
         "nested deeper than"},
        {"an event at 2^31", withFirstEvent(std::int64_t{1} << 31, std::int64_t{1} << 31),
         "after the end of its audio"},
        {"an event an hour in, at one sample a second",
         [&] {
             // At one sample a second, sample 3600 is also second 3600, which gives both numbers
             // in the expected message.
             nlohmann::json c = real;
             c["sampleRate"] = 1;
             c["tracks"][0]["events"] = {{3600, 3600, 1}};
             return c.dump();
         }(),
         "ends at sample 3600 (3600.00 s), after the end of its audio"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // A resource root like the built one, but for song 2's chart, which is damaged.
        const fs::path root = fs::temp_directory_path() / ("tamberlit-broken-" + std::to_string(::getpid()));
        fs::remove_all(root);
        // Music has to be a real directory with links inside it. Were it a link itself, the
        // damaged chart would be written into the built resources.
        fs::create_directories(root / "Music");
        for (const auto& entry : fs::directory_iterator(built))
            if (entry.path().filename() != "Music") fs::create_symlink(entry.path(), root / entry.path().filename());
        for (const auto& entry : fs::directory_iterator(built / "Music"))
            if (entry.path().filename() != "WimbrelInst.chart.json")
                fs::create_symlink(entry.path(), root / "Music" / entry.path().filename());
        // The stream is a temporary, so the file is written out and closed at the end of this
        // statement, before the game opens it.
        std::ofstream(root / "Music" / "WimbrelInst.chart.json") << r.chart;
        const fs::path data = fs::temp_directory_path() / ("tamberlit-broken-data-" + std::to_string(::getpid()));
        // The error stream is kept this time, because the reasons are looked for in the log as
        // well as on the screen's text.
        const std::string cmd = std::string(TAMBERLIT_EXE) + " --headless --data-dir " + data.string() +
                                " --resources " + root.string() + " --song 2 --report json 2>&1";
        const auto [status, out] = apptest::runCommand(cmd);
        fs::remove_all(root);
        fs::remove_all(data);
        EXPECT_NE(status, 0) << out;
        EXPECT_TRUE(WIFEXITED(status)) << "no crash: " << out.substr(0, 2000);
        EXPECT_NE(out.find("The song Wimbrel could not be loaded."), std::string::npos) << out;
        EXPECT_NE(out.find("cannot load built-in chart: Music/WimbrelInst"), std::string::npos) << out;
        EXPECT_NE(out.find(r.reason), std::string::npos) << out;
        // The report shares the output with the log, so it is taken as the last line that starts
        // with a brace, up to its line break. Parsing without exceptions turns a missing report
        // into a failed check instead of a throw.
        const std::size_t at = out.rfind("\n{") + 1;
        const auto report = nlohmann::json::parse(out.substr(at, out.find('\n', at) - at), nullptr, false);
        ASSERT_FALSE(report.is_discarded()) << out;
        EXPECT_LT(report["seconds"].get<double>(), 2.0) << "it stops at once, not after 600 s";
    }
}

} // namespace

namespace {

// The real binary with --remote-songs against the content tree the build makes, served by our own
// content tool and by a plain static file server: the song comes down, is deciphered and played.
TEST_F(GameplayRun, RemoteSongsPlayFromOurServerAndFromAPlainStaticOne) {
    const fs::path content = fs::path(TAMBERLIT_BINARY_DIR) / "content";
    if (!fs::exists(content / "asset_bundle")) GTEST_SKIP() << "build the tamberlit_resources target first";
    struct Server {
        const char* name;
        std::string command; // {port} is replaced
    };
    const std::vector<Server> servers = {
        {"tamberlit-content serve",
         std::string(TAMBERLIT_BINARY_DIR) + "/tools/tamberlit-content serve " + content.string() + " --port {port}"},
        {"python3 -m http.server", "python3 -m http.server {port} --bind 127.0.0.1 --directory " + content.string()},
    };
    for (std::size_t i = 0; i < servers.size(); ++i) {
        const Server& server = servers[i];
        SCOPED_TRACE(server.name);
        // Gives a port from 20000 to 39999. Doubling the process id leaves room for both servers:
        // process 12345 uses 24690 and 24691.
        const int port = 20000 + static_cast<int>((::getpid() * 2 + i) % 20000);
        std::string cmd = server.command;
        cmd.replace(cmd.find("{port}"), 6, std::to_string(port));
        const std::string pidFile = (fs::temp_directory_path() / ("tamberlit-srv-" + std::to_string(port))).string();
        // The server runs in the background, and its process id goes through a file because
        // std::system() returns only a status.
        ASSERT_EQ(std::system(("(" + cmd + " >/dev/null 2>&1 & echo $! > " + pidFile + ")").c_str()), 0);
        // Until it answers.
        const std::string wait = "bash -c 'for i in $(seq 50); do (exec 3<>/dev/tcp/127.0.0.1/" + std::to_string(port) +
                                 ") 2>/dev/null && break; sleep 0.1; done'";
        // Up to 50 attempts, 0.1 s apart, so about five seconds. It needs bash, whose /dev/tcp
        // redirection opens the connection.
        EXPECT_EQ(std::system(wait.c_str()), 0);
        const RunResult r = runTamberlit("--remote-songs --song 5 --autoplay --report json",
                                         "TAMBERLIT_CONTENTBASEURL=http://127.0.0.1:" + std::to_string(port) + "/");
        // Comes before the ASSERT below, which would otherwise leave the test with the server
        // still running.
        EXPECT_EQ(std::system(("kill $(cat " + pidFile + ") 2>/dev/null; rm -f " + pidFile).c_str()), 0);
        ASSERT_EQ(r.status, 0) << r.out;
        const auto j = nlohmann::json::parse(r.out);
        EXPECT_EQ(j["state"], "LEVELCOMPLETED");
        EXPECT_EQ(j["score"].get<int>(), 350 * j["playerNotes"].get<int>());
    }
}

} // namespace
