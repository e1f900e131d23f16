// The content tool's bundle packing, ciphers, chart summary and loopback server, through the real
// executable where the command line is the interface.
#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <limits>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include "content/BundlePacker.hpp"
#include "content/Encryption.hpp"
#include "engine/timeline/Chart.hpp"
#include "lib/Mp3Encoder.hpp"
#include "timeline/NotePayload.hpp"
#include "tools/ToolTestSupport.hpp"

namespace {

namespace fs = std::filesystem;

using tooltest::runTool;

class ContentTool : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(tooltest::contentTool())) GTEST_SKIP() << "tamberlit-content not built";
        dir_ = fs::temp_directory_path() / ("tamberlit-content-test-" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    void write(const fs::path& p, const std::string& text) {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    fs::path dir_;
};

TEST(BundlePacker, PacksReproduciblyAndUnpacksToTheSameFiles) {
    std::vector<tools::BundleEntry> entries = {
        {"SongInst.chart.json", engine::Bytes(300, 'x')},
        {"SongInst.mp3", engine::Bytes{0xff, 0xfb, 0x90, 0x00, 1, 2, 3}},
        {"empty.txt", {}},
    };
    const auto zip = tools::BundlePacker::pack(entries);
    ASSERT_TRUE(zip);
    EXPECT_EQ(*zip, *tools::BundlePacker::pack(entries)); // fixed time stamps
    const auto back = tools::BundlePacker::unpack(*zip);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ((*back)[i].name, entries[i].name);
        EXPECT_EQ((*back)[i].bytes, entries[i].bytes);
    }
    std::string error;
    EXPECT_FALSE(tools::BundlePacker::unpack(engine::Bytes(100, 7), &error));
    EXPECT_FALSE(error.empty());
}

TEST_F(ContentTool, PackZipsAFolderWithRelativeNames) {
    write(dir_ / "in" / "AInst.chart.json", "{}");
    write(dir_ / "in" / "sub" / "AInst.mp3", "ID3-not-really");
    const auto r = runTool("pack " + (dir_ / "in").string() + " " + (dir_ / "out.zip").string());
    ASSERT_EQ(r.status, 0) << r.output;
    const auto entries = tools::BundlePacker::unpack(*tooltest::readBytes(dir_ / "out.zip"));
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 2u);
    EXPECT_EQ((*entries)[0].name, "AInst.chart.json");
    EXPECT_EQ((*entries)[1].name, "sub/AInst.mp3");
    EXPECT_NE(runTool("pack " + (dir_ / "missing").string() + " " + (dir_ / "x.zip").string()).status, 0);
}

TEST_F(ContentTool, EncipherAndDecipherRoundTripWithoutShowingTheSecrets) {
    const std::string pass = "Zq4Tn8Wb";
    const std::string salt = "00112233445566778899aabbcc";
    std::string data(4096, '\0'); // a multiple of the block size: one whole padding block is added
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = char(i * 31 % 251);
    write(dir_ / "plain.zip", data);

    auto r = runTool("encipher " + (dir_ / "plain.zip").string() + " " + (dir_ / "enc").string() + " --pass " + pass +
                     " --salt " + salt);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(fs::file_size(dir_ / "enc"), data.size() + 16);
    EXPECT_EQ(r.output.find(pass), std::string::npos);

    r = runTool("decipher " + (dir_ / "enc").string() + " " + (dir_ / "dec").string() + " --pass " + pass + " --salt " +
                salt);
    ASSERT_EQ(r.status, 0) << r.output;
    const auto back = tooltest::readBytes(dir_ / "dec");
    EXPECT_EQ(std::string(back->begin(), back->end()), data);

    // The game's own decipher reads it with the same secrets.
    const auto game = Encryption::Decrypt((dir_ / "enc").string(), pass, *Encryption::SaltFromHex(salt));
    ASSERT_TRUE(game) << game.error;
    EXPECT_EQ(std::string(game.bytes.begin(), game.bytes.end()), data);

    r = runTool("decipher " + (dir_ / "enc").string() + " " + (dir_ / "bad").string() + " --pass Wrong123 --salt " +
                salt);
    EXPECT_NE(r.status, 0);
    EXPECT_FALSE(fs::exists(dir_ / "bad"));
    EXPECT_EQ(r.output.find("Wrong123"), std::string::npos);
    EXPECT_EQ(r.output.find(salt), std::string::npos);
    EXPECT_NE(runTool("encipher " + (dir_ / "plain.zip").string() + " " + (dir_ / "x").string() + " --salt abc").status,
              0);
}

TEST_F(ContentTool, InspectSummarisesPayloadsHoldsAndGaps) {
    // The game plays no chart without its audio, so neither does the inspector: four seconds of quiet.
    ASSERT_TRUE(tools::encodeMp3(std::vector<std::int16_t>(4 * 44100), 44100, 1, 64, (dir_ / "SongInst.mp3").string()));
    write(dir_ / "SongInst.chart.json", R"({"sampleRate": 44100, "audio": "SongInst.mp3", "tracks": [
        {"id": "SongInstTrack", "events": [[44100, 44100, 1], [52920, 52920, 0], [66150, 110250, 2],
                                           [110250, 110260, -1], [132300, 132300, 1]]}]})");
    const auto r = runTool("inspect " + (dir_ / "SongInst.chart.json").string());
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("SongInstTrack: 5 events (player 3, opponent 2)"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("by payload -1:1 0:1 1:2 2:1"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("holds 1 (shortest 1.00 s)"), std::string::npos) << r.output; // 10 samples is no hold
    EXPECT_NE(r.output.find("min gap 0.200 s"), std::string::npos) << r.output;
    EXPECT_NE(runTool("inspect " + (dir_ / "none.chart.json").string()).status, 0);
}

// The inspector reads charts with the game's own reader, so the two agree on every file: what one
// refuses the other refuses for the same reason, and what both take the inspector counts as the
// game does. The files are the generated charts, each mutated as a broken or hostile one would be.
TEST_F(ContentTool, InspectAndTheGameAgreeOnRealChartsAndTheirMutations) {
    using nlohmann::json;
    struct Mutation {
        const char* what;
        std::function<std::string(json)> apply; // the chart's JSON -> the file's text
    };
    const auto firstEvent = [](json& c) -> json& { return c["tracks"][0]["events"][0]; };
    const std::vector<Mutation> mutations = {
        {"as generated", [](json c) { return c.dump(); }},
        {"a text sample rate",
         [](json c) {
             c["sampleRate"] = "44100";
             return c.dump();
         }},
        {"one sample a second",
         [](json c) {
             c["sampleRate"] = 1;
             return c.dump();
         }},
        {"an event near 2^63",
         [&](json c) {
             firstEvent(c)[0] = std::numeric_limits<std::int64_t>::max() - 7;
             firstEvent(c)[1] = std::numeric_limits<std::int64_t>::max();
             return c.dump();
         }},
        {"an event at 2^31",
         [&](json c) {
             firstEvent(c)[0] = std::int64_t{1} << 31;
             firstEvent(c)[1] = std::int64_t{1} << 31;
             return c.dump();
         }},
        {"an end before its start",
         [&](json c) {
             firstEvent(c)[1] = firstEvent(c)[0].get<std::int64_t>() - 1;
             return c.dump();
         }},
        {"a payload nested 80,000 deep",
         [&](json c) {
             firstEvent(c)[2] = "@";
             std::string text = c.dump();
             text.replace(text.find("\"@\""), 3, std::string(80000, '[') + std::string(80000, ']'));
             return text;
         }},
        {"a track without an id",
         [](json c) {
             c["tracks"][0].erase("id");
             return c.dump();
         }},
        {"audio that is not there",
         [](json c) {
             c["audio"] = "Gone.mp3";
             return c.dump();
         }},
        {"events in reverse",
         [](json c) {
             auto& ev = c["tracks"][0]["events"];
             std::reverse(ev.begin(), ev.end());
             return c.dump();
         }},
    };
    for (const char* stem : {"TutorialInst", "WimbrelInst"}) {
        const fs::path real = tooltest::resourcesDir() / "Music" / (std::string(stem) + ".chart.json");
        const auto original = json::parse(*tooltest::readBytes(real));
        fs::create_symlink(real.parent_path() / original["audio"].get<std::string>(),
                           dir_ / original["audio"].get<std::string>());
        for (const Mutation& m : mutations) {
            SCOPED_TRACE(std::string(stem) + ", " + m.what);
            const fs::path path = dir_ / (std::string(stem) + ".chart.json");
            write(path, m.apply(original));
            std::string error;
            const auto game = engine::Chart::loadFile(path.string(), path.string(), &error);
            const auto tool = runTool("inspect " + path.string());
            EXPECT_EQ(tool.status == 0, game != nullptr) << tool.output << "\n" << error;
            if (!game) {
                EXPECT_NE(tool.output.find(error), std::string::npos) << tool.output << "\nthe game: " << error;
                continue;
            }
            const engine::Track& track = game->tracks().front();
            const auto players = std::count_if(track.events().begin(), track.events().end(),
                                               [](const auto& e) { return isPlayerNote(e.intPayload()); });
            const std::string counts = track.id() + ": " + std::to_string(track.size()) + " events (player " +
                                       std::to_string(players) + ", opponent " +
                                       std::to_string(track.size() - static_cast<std::size_t>(players)) + ")";
            EXPECT_NE(tool.output.find(counts), std::string::npos) << tool.output;
            EXPECT_EQ(tool.output.find("NOT SORTED") != std::string::npos, !track.cameInOrder()) << tool.output;
        }
    }
}

// Starts `serve`, reads the URL it prints, and stops it with SIGTERM.
TEST_F(ContentTool, ServeHandsOutFilesOnLoopbackAndStopsOnSigterm) {
    write(dir_ / "www" / "asset_bundle" / "korvane" / "trailer" / "t.mp3", std::string(70000, 'm'));
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        const std::string tool = tooltest::contentTool().string();
        const std::string root = (dir_ / "www").string();
        execl(tool.c_str(), tool.c_str(), "serve", root.c_str(), "--port", "0", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string line;
    char c = 0;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    const auto at = line.find("http://127.0.0.1:");
    ASSERT_NE(at, std::string::npos) << line;
    const int port = std::stoi(line.substr(at + 17));

    httplib::Client client("127.0.0.1", port);
    const auto hit = client.Get("/asset_bundle/korvane/trailer/t.mp3");
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->status, 200);
    EXPECT_EQ(hit->body, std::string(70000, 'm'));
    EXPECT_EQ(hit->get_header_value("Content-Type"), "audio/mpeg");
    const auto miss = client.Get("/asset_bundle/korvane/music/none");
    ASSERT_TRUE(miss);
    EXPECT_EQ(miss->status, 404);

    kill(pid, SIGTERM);
    int status = 0;
    bool reaped = false;
    for (int i = 0; i < 100 && !reaped; ++i) {
        reaped = waitpid(pid, &status, WNOHANG) == pid;
        if (!reaped) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    close(out[0]);
    if (!reaped || !WIFEXITED(status)) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "serve did not stop on SIGTERM";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
