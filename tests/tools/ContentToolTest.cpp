// The content tool's bundle packing, ciphers, chart summary and loopback server, through the real
// executable where the command line is the interface.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <limits>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include "app/CommandRun.hpp"
#include "content/BundlePacker.hpp"
#include "content/Encryption.hpp"
#include "engine/timeline/Chart.hpp"
#include "lib/Mp3Encoder.hpp"
#include "timeline/NotePayload.hpp"
#include "tools/ToolTestSupport.hpp"

namespace {

namespace fs = std::filesystem;

using tooltest::runTool;

// Gives each test its own scratch folder and a way to fill it. The process id in the folder's name
// keeps test processes that run at the same time apart, and within one process TearDown empties
// the place before the next test starts.
class ContentTool : public ::testing::Test {
protected:
    void SetUp() override {
        // GoogleTest still calls TearDown after a skip here. dir_ is then an empty path, for which
        // remove_all finds nothing to delete.
        if (!fs::exists(tooltest::contentTool())) GTEST_SKIP() << "tamberlit-content not built";
        dir_ = fs::temp_directory_path() / ("tamberlit-content-test-" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // With an error code remove_all does not throw, so a failed clean-up does not hide the
        // result of the test.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    void write(const fs::path& p, const std::string& text) {
        fs::create_directories(p.parent_path());
        // Replaces whatever the file held. The temporary stream is flushed and closed at the end
        // of the statement, so a tool started next reads the complete file.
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
    // Asserted before the loop, which indexes both lists side by side. The entries must also come
    // back in the order they were packed.
    ASSERT_EQ(back->size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ((*back)[i].name, entries[i].name);
        EXPECT_EQ((*back)[i].bytes, entries[i].bytes);
    }
    std::string error;
    // A hundred bytes of 7 are no archive, so unpack must return nothing and say why.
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
    // Names are relative to the packed folder, without "in/", and use forward slashes. The fixed
    // indexes also pin the order of the entries.
    EXPECT_EQ((*entries)[0].name, "AInst.chart.json");
    EXPECT_EQ((*entries)[1].name, "sub/AInst.mp3");
    EXPECT_NE(runTool("pack " + (dir_ / "missing").string() + " " + (dir_ / "x.zip").string()).status, 0);
}

TEST_F(ContentTool, EncipherAndDecipherRoundTripWithoutShowingTheSecrets) {
    const std::string pass = "Zq4Tn8Wb";
    const std::string salt = "00112233445566778899aabbcc";
    std::string data(4096, '\0'); // a multiple of the block size: one whole padding block is added
    // The pattern repeats every 251 bytes, which shares no factor with 16, so no two 16-byte
    // blocks are alike within the first 4016 bytes. A swapped or repeated block would therefore
    // show.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = char(i * 31 % 251);
    write(dir_ / "plain.zip", data);

    auto r = runTool("encipher " + (dir_ / "plain.zip").string() + " " + (dir_ / "enc").string() + " --pass " + pass +
                     " --salt " + salt);
    ASSERT_EQ(r.status, 0) << r.output;
    // 4096 bytes become 4112. The output is the ciphertext with its padding and nothing else, with
    // no header in front.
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

    // A wrong password must show as a failed run with no output file, and the message must repeat
    // neither the password nor the salt. Data and secrets are fixed, so the outcome is the same on
    // each run.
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
    // At 44100 samples a second the events start at 1.0, 1.2, 1.5, 2.5 and 3.0 s, all inside the
    // four seconds of audio. The third lasts from 66150 to 110250, which is 44100 samples or 1.00
    // s.
    write(dir_ / "SongInst.chart.json", R"({"sampleRate": 44100, "audio": "SongInst.mp3", "tracks": [
        {"id": "SongInstTrack", "events": [[44100, 44100, 1], [52920, 52920, 0], [66150, 110250, 2],
                                           [110250, 110260, -1], [132300, 132300, 1]]}]})");
    const auto r = runTool("inspect " + (dir_ / "SongInst.chart.json").string());
    ASSERT_EQ(r.status, 0) << r.output;
    // Payloads 1, 2 and 1 count for the player, 0 and -1 for the opponent.
    EXPECT_NE(r.output.find("SongInstTrack: 5 events (player 3, opponent 2)"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("by payload -1:1 0:1 1:2 2:1"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("holds 1 (shortest 1.00 s)"), std::string::npos) << r.output; // 10 samples is no hold
    // Gaps run from start to start: 52920 - 44100 = 8820 samples, or 0.200 s. Measured from the
    // end of the hold, the fourth event would give a gap of 0.
    EXPECT_NE(r.output.find("min gap 0.200 s"), std::string::npos) << r.output;
    EXPECT_NE(runTool("inspect " + (dir_ / "none.chart.json").string()).status, 0);
}

// The inspector reads charts with the game's own reader, so the two agree on every file: what one
// refuses the other refuses for the same reason, and what both take the inspector counts as the
// game does. The files are the generated charts, each mutated as a broken or hostile one would be.
TEST_F(ContentTool, InspectAndTheGameAgreeOnRealChartsAndTheirMutations) {
    using nlohmann::json;
    // apply takes the chart by value, so each mutation starts from the untouched original. It
    // returns text rather than JSON so that a mutation can also edit the written form directly.
    struct Mutation {
        const char* what;
        std::function<std::string(json)> apply; // the chart's JSON -> the file's text
    };
    // The json& return type is needed: without it the lambda would return a copy, and the
    // mutations would change that instead of the chart.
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
             // Both values fit a 64-bit integer, but adding more than 7 to the start, or anything
             // to the end, overflows it.
             firstEvent(c)[0] = std::numeric_limits<std::int64_t>::max() - 7;
             firstEvent(c)[1] = std::numeric_limits<std::int64_t>::max();
             return c.dump();
         }},
        {"an event at 2^31",
         [&](json c) {
             // 2147483648 is one more than a signed 32-bit integer can hold.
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
             // A marker is put in first and then swapped for the brackets in the text, so the test
             // need not build a tree 80,000 levels deep itself. The 3 covers the marker with its
             // two quotes.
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
        // The chart is written to the scratch folder under its own name, so its audio has to be
        // found beside it there.
        fs::create_symlink(real.parent_path() / original["audio"].get<std::string>(),
                           dir_ / original["audio"].get<std::string>());
        for (const Mutation& m : mutations) {
            SCOPED_TRACE(std::string(stem) + ", " + m.what);
            const fs::path path = dir_ / (std::string(stem) + ".chart.json");
            write(path, m.apply(original));
            std::string error;
            const auto game = engine::Chart::loadFile(path.string(), path.string(), &error);
            const auto tool = runTool("inspect " + path.string());
            // The list does not say which mutations must be refused. It only requires that the
            // tool exits with 0 exactly when the game's reader returns a chart.
            EXPECT_EQ(tool.status == 0, game != nullptr) << tool.output << "\n" << error;
            if (!game) {
                // The tool must print the game's own error text. There is no chart to count after
                // a refusal, so the loop moves on.
                EXPECT_NE(tool.output.find(error), std::string::npos) << tool.output << "\nthe game: " << error;
                continue;
            }
            const engine::Track& track = game->tracks().front();
            // Counted with the game's own isPlayerNote, so the tool's split into player and
            // opponent is held to the same rule.
            const auto players = std::count_if(track.events().begin(), track.events().end(),
                                               [](const auto& e) { return isPlayerNote(e.intPayload()); });
            const std::string counts = track.id() + ": " + std::to_string(track.size()) + " events (player " +
                                       std::to_string(players) + ", opponent " +
                                       std::to_string(track.size() - static_cast<std::size_t>(players)) + ")";
            EXPECT_NE(tool.output.find(counts), std::string::npos) << tool.output;
            // Checked both ways: the warning must appear for events out of order and must be
            // absent otherwise.
            EXPECT_EQ(tool.output.find("NOT SORTED") != std::string::npos, !track.cameInOrder()) << tool.output;
        }
    }
}

// `serve` run as a child process: started on a free port, read the URL it prints, stopped with
// SIGTERM.
class ServeProcess {
public:
    // Returns once the child has printed its first line or closed its output, so a caller can
    // connect as soon as port() is above 0. If the pipe or the fork fails, or the tool cannot be
    // run, port() stays 0.
    explicit ServeProcess(const fs::path& root) {
        int out[2];
        if (pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            // The child's standard output becomes the pipe. Both original descriptors are then
            // closed, so the write end stays open only as its standard output.
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            const std::string tool = tooltest::contentTool().string();
            // Port 0 lets the system choose a free port, so parallel runs do not collide. The URL
            // on the first line tells which one it was.
            execl(tool.c_str(), tool.c_str(), "serve", root.c_str(), "--port", "0", static_cast<char*>(nullptr));
            // Reached only when execl fails. _exit skips the exit handlers and stream buffers
            // copied from the test process, which exit would run and flush a second time.
            _exit(127);
        }
        // The parent must drop its copy of the write end. Otherwise the read below would wait
        // forever on a child that ended without printing a line.
        close(out[1]);
        out_ = out[0];
        std::string line;
        char c = 0;
        while (read(out_, &c, 1) == 1 && c != '\n') line += c;
        firstLine_ = line;
        // The searched text is 17 characters long, so the number begins right after its last
        // colon, and stoi stops at the first character that is not a digit.
        if (const auto at = line.find("http://127.0.0.1:"); at != std::string::npos)
            port_ = std::stoi(line.substr(at + 17));
    }
    // Covers a test that leaves early through a failed ASSERT, or a child that ignored SIGTERM.
    // Waiting after SIGKILL keeps it from staying behind as a zombie.
    ~ServeProcess() {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) close(out_);
    }

    int port() const { return port_; } // 0 when it did not start
    const std::string& firstLine() const { return firstLine_; }

    // SIGTERM, then its exit status once it has stopped; -1 when it did not stop within 5 s.
    int stop() {
        // Call this once, and only after port() has been above 0. pid_ must be a live child, since
        // kill with -1 signals every process the caller may signal.
        kill(pid_, SIGTERM);
        int status = 0;
        for (int i = 0; i < 100 && !reaped_; ++i) {
            // WNOHANG returns 0 while the child still runs, so the loop polls every 50 ms instead
            // of blocking.
            reaped_ = waitpid(pid_, &status, WNOHANG) == pid_;
            if (!reaped_) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // A child that the signal itself killed also gives -1, so a 0 means that serve caught
        // SIGTERM and exited normally.
        return reaped_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    int port_ = 0;
    // Set once waitpid has collected the child. After that the system may give its pid to another
    // process, so the destructor must not signal it.
    bool reaped_ = false;
    std::string firstLine_;
};

TEST_F(ContentTool, ServeHandsOutFilesOnLoopbackAndStopsOnSigterm) {
    // 70000 bytes are more than 64 KiB, so a body cut at that size would fail the comparison.
    write(dir_ / "www" / "asset_bundle" / "korvane" / "trailer" / "t.mp3", std::string(70000, 'm'));
    ServeProcess serve(dir_ / "www");
    ASSERT_GT(serve.port(), 0) << serve.firstLine();

    httplib::Client client("127.0.0.1", serve.port());
    const auto hit = client.Get("/asset_bundle/korvane/trailer/t.mp3");
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->status, 200);
    EXPECT_EQ(hit->body, std::string(70000, 'm'));
    EXPECT_EQ(hit->get_header_value("Content-Type"), "audio/mpeg");
    const auto miss = client.Get("/asset_bundle/korvane/music/none");
    // The result is false only when no response came at all, so a 404 passes here and is checked
    // by its status.
    ASSERT_TRUE(miss);
    EXPECT_EQ(miss->status, 404);

    EXPECT_EQ(serve.stop(), 0) << "serve did not stop on SIGTERM";
}

// Links inside the served folder are followed as long as they stay in it; one that leads out to a
// file or a folder is refused, and one that leads to nothing finds nothing.
TEST_F(ContentTool, ServeNeverLeavesItsRootThroughALink) {
    const fs::path root = dir_ / "www";
    write(root / "asset_bundle" / "inside.json", "{\"in\": 1}");
    write(dir_ / "secret" / "key.txt", "outside the root");
    fs::create_symlink(root / "asset_bundle" / "inside.json", root / "alias.json");
    fs::create_symlink(root / "asset_bundle", root / "alias-folder");
    fs::create_symlink(dir_ / "secret" / "key.txt", root / "leak.txt");
    fs::create_symlink(dir_ / "secret", root / "leak-folder");
    // A relative link is resolved from its own folder, so two steps up from asset_bundle lead to
    // dir_, outside the root.
    fs::create_symlink("../../secret/key.txt", root / "asset_bundle" / "relative-leak.txt");
    fs::create_symlink(dir_ / "secret" / "none.txt", root / "dangling.txt");
    ServeProcess serve(root);
    ASSERT_GT(serve.port(), 0) << serve.firstLine();
    httplib::Client client("127.0.0.1", serve.port());

    struct Case {
        const char* path;
        int status;
    };
    for (const Case& c :
         {Case{"/asset_bundle/inside.json", 200}, Case{"/alias.json", 200}, Case{"/alias-folder/inside.json", 200},
          Case{"/leak.txt", 403}, Case{"/leak-folder/key.txt", 403}, Case{"/asset_bundle/relative-leak.txt", 403},
          Case{"/dangling.txt", 404}, Case{"/leak-folder/", 403}}) {
        const auto r = client.Get(c.path);
        ASSERT_TRUE(r) << c.path;
        EXPECT_EQ(r->status, c.status) << c.path;
        // Checked for every case, so a refusal may not carry the file's text in its body either.
        EXPECT_EQ(r->body.find("outside the root"), std::string::npos) << c.path;
    }
    EXPECT_EQ(serve.stop(), 0);
}

// The lines a run printed, less the log's information lines.
std::vector<std::string> messageLines(const std::string& output) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line.rfind("[info]", 0) != 0) lines.push_back(line);
    return lines;
}

const std::string PASS = "Hx5cR2mV";
const std::string SALT = "a1b2c3d4e5f60718293a4b5c6d";
// Must stay below PASS and SALT, because constants of one file are initialised in the order they
// are written. The leading space lets it be appended straight to a command.
const std::string SECRETS = " --pass " + PASS + " --salt " + SALT;

// Encipher, decipher and pack replace their output whole; something other than a regular file
// at the output path is refused with one line and left as it was.
TEST_F(ContentTool, OutputsAreRegularFilesOrStandardOutputOnly) {
    write(dir_ / "plain", std::string(1000, 'p'));
    // Makes a valid bundle, so that decipher below can fail only because of its output path.
    ASSERT_EQ(runTool("encipher " + (dir_ / "plain").string() + " " + (dir_ / "bundle").string() + SECRETS).status, 0);
    write(dir_ / "folder" / "a.json", "{}");

    struct Target {
        const char* name;
        std::function<bool(const fs::path&)> make; // false when this machine cannot make it
        // What fs::status must still report after the command. It follows links, so a link to
        // nothing reads as not_found and would read as regular if the tool had created the link's
        // target.
        fs::file_type type;
    };
    const std::vector<Target> targets = {
        {"folder", [](const fs::path& p) { return fs::create_directory(p); }, fs::file_type::directory},
        {"pipe", [](const fs::path& p) { return mkfifo(p.c_str(), 0600) == 0; }, fs::file_type::fifo},
        // A null device of our own: a fault here must not take the machine's /dev/null.
        {"device", [](const fs::path& p) { return mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0; },
         fs::file_type::character},
        {"link to nothing", [this](const fs::path& p) { return symlink((dir_ / "nothing").c_str(), p.c_str()) == 0; },
         fs::file_type::not_found},
    };
    // The % stands for the output path and is filled in for each run.
    const std::vector<std::string> commands = {"encipher " + (dir_ / "plain").string() + " %" + SECRETS,
                                               "decipher " + (dir_ / "bundle").string() + " %" + SECRETS,
                                               "pack " + (dir_ / "folder").string() + " %"};
    int made = 0;
    for (const Target& t : targets) {
        const fs::path out = dir_ / "out";
        std::error_code ec;
        // Removes a link itself, not what it points to. Each target is made once and then has to
        // survive all three commands.
        fs::remove_all(out, ec);
        // Making a device node usually needs privileges. Where that fails the target is skipped
        // and not counted in made.
        if (!t.make(out)) continue;
        ++made;
        for (std::string command : commands) {
            command.replace(command.find('%'), 1, out.string());
            // Opening a pipe for writing normally blocks until someone reads it. Nobody does here,
            // so the tool has to look at the path's type before it opens it.
            const auto r = runTool(command);
            EXPECT_NE(r.status, 0) << command;
            const auto lines = messageLines(r.output);
            ASSERT_EQ(lines.size(), 1u) << t.name << ": " << command << "\n" << r.output;
            EXPECT_NE(lines[0].find("cannot write " + out.string() + ": it is"), std::string::npos) << lines[0];
            EXPECT_EQ(fs::status(out).type(), t.type) << t.name << " was replaced by " << command;
            // An output is built under the .part name first, so a refusal must not leave that file
            // behind either.
            EXPECT_FALSE(fs::exists(out.string() + ".part")) << command;
        }
    }
    EXPECT_GE(made, 3) << "folder, pipe and link at least";
}

// A link to a regular file is followed: its target gets the output and the link stays a link.
TEST_F(ContentTool, OutputThroughALinkReplacesItsTarget) {
    write(dir_ / "plain", std::string(100, 'q'));
    write(dir_ / "real", "old");
    fs::create_symlink(dir_ / "real", dir_ / "link");
    const auto r = runTool("encipher " + (dir_ / "plain").string() + " " + (dir_ / "link").string() + SECRETS);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(fs::is_symlink(dir_ / "link"));
    // 100 bytes are padded to the next multiple of 16, which is 112, so the three old bytes are
    // gone.
    EXPECT_EQ(fs::file_size(dir_ / "real"), 112u);
}

// "-" is standard input or output; a pipe in the middle of a round trip gives the bytes back.
TEST_F(ContentTool, CiphersStreamThroughStandardInputAndOutput) {
    // 200003 is 3 more than a multiple of 16, so the last block is partly padding, and the data is
    // more than a 64 KiB pipe buffer holds at once.
    std::string data(200003, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = char(i * 7 % 253);
    write(dir_ / "plain", data);
    const std::string tool = tooltest::contentTool().string();
    // Standard output must carry ciphertext alone, since a log line mixed into it would spoil the
    // bytes for decipher. The shell reports the status of the last command, decipher, and the
    // comparison below covers the rest.
    const std::string command = "cat " + (dir_ / "plain").string() + " | " + tool + " encipher - -" + SECRETS +
                                " 2>/dev/null | " + tool + " decipher - " + (dir_ / "back").string() + SECRETS;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const auto back = tooltest::readBytes(dir_ / "back");
    ASSERT_TRUE(back);
    EXPECT_EQ(std::string(back->begin(), back->end()), data);

    const auto r = runTool("decipher " + (dir_ / "bundle-none").string() + " -" + SECRETS);
    EXPECT_NE(r.status, 0);
}

// Inputs that cannot be bundles fail with one line and leave no output behind.
TEST_F(ContentTool, DecipherRefusesWhatCannotBeABundle) {
    write(dir_ / "plain", std::string(4096, 'z'));
    ASSERT_EQ(runTool("encipher " + (dir_ / "plain").string() + " " + (dir_ / "bundle").string() + SECRETS).status, 0);
    const auto bundle = tooltest::readBytes(dir_ / "bundle");
    ASSERT_TRUE(bundle);
    struct Case {
        const char* name;
        std::string contents;
        const char* expected;
    };
    // Zero is itself a multiple of 16, so empty input needs its own message. The wrong text has a
    // whole number of blocks, passes the length check and fails only at the padding.
    const std::vector<Case> cases = {
        {"empty", "", "empty input"},
        {"short", "12345", "not a multiple of 16"},
        {"cut", std::string(bundle->begin(), bundle->end() - 1), "not a multiple of 16"},
        {"wrong text", std::string(4096, 'x'), "bad padding"},
    };
    for (const Case& c : cases) {
        write(dir_ / "in", c.contents);
        const auto r = runTool("decipher " + (dir_ / "in").string() + " " + (dir_ / "out").string() + SECRETS);
        EXPECT_NE(r.status, 0) << c.name;
        const auto lines = messageLines(r.output);
        ASSERT_EQ(lines.size(), 1u) << c.name << ": " << r.output;
        EXPECT_NE(lines[0].find(c.expected), std::string::npos) << c.name << ": " << lines[0];
        EXPECT_FALSE(fs::exists(dir_ / "out")) << c.name;
        EXPECT_FALSE(fs::exists(dir_ / "out.part")) << c.name;
    }
    fs::create_directory(dir_ / "folder");
    const auto r = runTool("decipher " + (dir_ / "folder").string() + " " + (dir_ / "out").string() + SECRETS);
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(messageLines(r.output).size(), 1u) << r.output;
}

// Every subcommand answers through the front, which hands it to the executable that runs it.
TEST_F(ContentTool, EverySubcommandAnswersThroughTheFront) {
    for (const std::string sub : {"compose", "sounds", "pack", "encipher", "decipher", "serve", "inspect"}) {
        // The help must show the name typed by the user, "tamberlit-content" and the subcommand,
        // and not that of the executable behind it.
        const auto r = runTool(sub + " --help");
        EXPECT_EQ(r.status, 0) << sub << ": " << r.output;
        EXPECT_NE(r.output.find("tamberlit-content " + sub), std::string::npos) << sub << ": " << r.output;
    }
    const auto r = runTool("--help");
    EXPECT_EQ(r.status, 0);
    for (const std::string sub : {"compose", "sounds", "pack", "encipher", "decipher", "serve", "inspect"})
        EXPECT_NE(r.output.find(sub), std::string::npos) << sub;
}

// The cipher starts as fast as a program that only has libcrypto (linked in): the front must not
// load the synthesizer, the encoder, the archive or network libraries, nor anything of the window.
TEST_F(ContentTool, TheCipherFrontLinksNoneOfTheOtherToolsLibraries) {
    // ldd also lists what the linked libraries need in turn, so a library that comes in indirectly
    // fails the test too.
    const apptest::CommandResult ldd = apptest::runCommand("ldd " + tooltest::contentTool().string());
    const std::string& linked = ldd.out;
    ASSERT_EQ(ldd.status, 0) << linked;
    EXPECT_NE(linked.find("libc.so"), std::string::npos) << linked; // the listing worked
    for (const char* lib : {"libfluidsynth", "libmp3lame", "libzip", "libminizip", "libcpp-httplib", "libsqlite3",
                            "libcrypto", "libSDL2", "libopenal", "libcurl"})
        EXPECT_EQ(linked.find(lib), std::string::npos) << lib << " in\n" << linked;
}

} // namespace
