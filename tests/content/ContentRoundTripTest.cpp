// The content path end to end, with nothing stood in: the real content tool serves the generated
// content tree on loopback, the downloader fetches the enciphered bundle and a trailer into a
// temporary data folder on a headless engine, and the music clock deciphers the bundle and installs
// the chart and audio straight from memory. What comes out is compared with the plain chart and
// MP3 the same build wrote into resources/. The title card's trailer prefetch is checked here too,
// against the same server and against a loopback server whose answers the test picks.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>

#include "app/TrailerPrefetcher.hpp"

#include "catalogue/SongDataModel.hpp"
#include "content/BundleFixtures.hpp"
#include "content/DownloadHelper.hpp"
#include "engine/ContentBundle.hpp"
#include "engine/Engine.hpp"
#include "engine/Files.hpp"
#include "engine/Log.hpp"
#include "engine/Object.hpp"
#include "engine/PreferenceStore.hpp"
#include "engine/Settings.hpp"
#include "engine/WebRequest.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/timeline/MusicPlayer.hpp"
#include "timeline/MusicGameController.hpp"
#include "tools/ToolTestSupport.hpp"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr float DT = 1.0f / 60.0f;
const char* const BUNDLE_FILE = "asset_qx_lumarine_encrypted";
const char* const TRAILER_FILE = "lumarine_trailer.mp3";

fs::path servedBundle() { return tooltest::contentDir() / SongDataModel::MUSIC_PATH / BUNDLE_FILE; }
fs::path servedTrailer() { return tooltest::contentDir() / SongDataModel::TRAILER_PATH / TRAILER_FILE; }

// A loopback port nothing listens on: bound once by us, then closed, so a connection is refused.
int closedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// `tamberlit-content serve DIR --port 0` as a child process. The destructor stops it, so a failing
// assertion never leaves a server behind.
class ContentServer {
public:
    ContentServer() = default;
    ContentServer(const ContentServer&) = delete;
    ContentServer& operator=(const ContentServer&) = delete;
    ~ContentServer() { stop(); }

    // Starts the server and waits (at most 10 s) for the address it prints; empty text on success.
    std::string start(const fs::path& root) {
        int out[2];
        if (::pipe(out) != 0) return "no pipe";
        pid_ = ::fork();
        if (pid_ < 0) return "no fork";
        if (pid_ == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            const std::string tool = tooltest::contentTool().string();
            const std::string dir = root.string();
            ::execl(tool.c_str(), tool.c_str(), "serve", dir.c_str(), "--port", "0", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        out_ = out[0];
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char c = 0;
            if (::read(out_, &c, 1) != 1) break; // the server ended before saying where it listens
            if (c == '\n') break;
            line += c;
        }
        const auto at = line.find("http://127.0.0.1:");
        if (at == std::string::npos) return "serve printed no loopback address: '" + line + "'";
        url_ = line.substr(at);
        return {};
    }

    const std::string& url() const { return url_; }

    // SIGTERM, then up to 15 s for the exit; SIGKILL after that. The exit status, or -1 when the
    // server had to be killed (or was never started).
    int stop() {
        if (pid_ <= 0) return -1;
        ::kill(pid_, SIGTERM);
        int status = 0;
        bool reaped = false;
        for (int i = 0; i < 300 && !reaped; ++i) {
            reaped = ::waitpid(pid_, &status, WNOHANG) == pid_;
            if (!reaped) std::this_thread::sleep_for(50ms);
        }
        if (!reaped) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        }
        pid_ = -1;
        if (out_ >= 0) ::close(out_);
        out_ = -1;
        return reaped && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string url_;
};

class ContentRoundTrip : public ::testing::Test {
protected:
    // One server for the whole suite: it only reads files.
    static void SetUpTestSuite() {
        if (!fs::exists(servedBundle()) || !fs::exists(servedTrailer())) return;
        server_ = std::make_unique<ContentServer>();
        serverError_ = server_->start(tooltest::contentDir());
    }
    static void TearDownTestSuite() {
        if (!server_) return;
        const bool started = serverError_.empty();
        const int status = server_->stop();
        server_.reset();
        if (started) {
            EXPECT_EQ(status, 0) << "the content server did not stop cleanly on SIGTERM";
        }
    }

    void SetUp() override {
        if (!server_) GTEST_SKIP() << "no generated content tree in " << tooltest::contentDir();
        ASSERT_TRUE(serverError_.empty()) << serverError_;
        // Before any song record is made: the records form their addresses from it.
        engine::Settings::instance().set("contentBaseUrl", server_->url());

        static int serial = 0;
        dataDir_ = fs::temp_directory_path() /
                   ("tamberlit-roundtrip-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
        fs::remove_all(dataDir_);
        engine::EngineConfig config;
        config.headless = true;
        config.dataDir = dataDir_.string();
        engine_ = engine::Engine::create(config);
        ASSERT_TRUE(engine_);
        data_ = engine::Files::persistentDataPath();

        engine::Scene& scene = engine_->scene();
        helper_ = &scene.createObject("Menu").add<DownloadHelper>();
        engine::Object& music = scene.createObject("Music");
        source_ = &music.add<engine::AudioSource>();
        music.add<engine::MusicPlayer>();
        mgc_ = &music.add<MusicGameController>();
        frame(); // start(): the controller finds its source and player
        started_ = std::chrono::steady_clock::now();
    }

    void TearDown() override {
        engine_.reset();
        engine::ContentBundle::unloadAllBundles(true);
        engine::Settings::instance().clearOverrides();
        std::error_code ec;
        fs::remove_all(dataDir_, ec);
    }

    // A catalogue row, but one whose chart comes from the downloaded bundle.
    static SongDataModel remoteSong(const std::string& stem, const std::string& folder) {
        return SongDataModel(Character_Type::Tolvar, Character_Type::Pellam, 5, stem, "Ilvenmoor", false, BUNDLE_FILE,
                             folder + "/" + stem + "Inst", stem + "Inst", stem + "InstTrack", 1.0f, 0.0f, 0.0f,
                             ThreeModeInfo(), TRAILER_FILE);
    }

    // One frame of game time, with a little real time while a transfer runs so the server and the
    // transfer move; without one, nothing outside the frame needs real time.
    void frame() {
        engine_->frame(DT);
        if (engine::WebRequest::runningCount() > 0) std::this_thread::sleep_for(1ms);
    }
    // Frames until `done` holds, at most `maxFrames` and 30 s of real time.
    template <class Pred>
    bool runUntil(Pred done, int maxFrames) {
        for (int i = 0; i < maxFrames && !done() && std::chrono::steady_clock::now() - started_ < 30s; ++i) frame();
        return done();
    }

    static inline std::unique_ptr<ContentServer> server_;
    static inline std::string serverError_;

    fs::path dataDir_;
    std::string data_;
    std::unique_ptr<engine::Engine> engine_;
    DownloadHelper* helper_ = nullptr;
    engine::AudioSource* source_ = nullptr;
    MusicGameController* mgc_ = nullptr;
    std::chrono::steady_clock::time_point started_;
};

struct RemoteSongCase {
    const char* stem;
    const char* folder; // where the build put its plain chart and MP3 under resources/
};
void PrintTo(const RemoteSongCase& c, std::ostream* os) { *os << c.folder << "/" << c.stem; }

class ContentRoundTripSong : public ContentRoundTrip, public ::testing::WithParamInterface<RemoteSongCase> {};

// Both resource folders of the catalogue, since the one bundle carries every song.
INSTANTIATE_TEST_SUITE_P(Catalogue, ContentRoundTripSong,
                         ::testing::Values(RemoteSongCase{"Mordana", "Music"}, RemoteSongCase{"Halvorin", "Test"}),
                         [](const auto& info) { return std::string(info.param.stem); });

TEST_P(ContentRoundTripSong, DownloadedBundlePlaysTheSongsOwnChartAndAudio) {
    const RemoteSongCase& c = GetParam();
    const auto plainChart =
        tooltest::readChart(tooltest::resourcesDir() / c.folder / (std::string(c.stem) + "Inst.chart.json"));
    ASSERT_TRUE(plainChart);
    const auto plainAudio = tooltest::decodeMp3File(tooltest::resourcesDir() / c.folder / plainChart->audio);
    ASSERT_TRUE(plainAudio);
    ASSERT_FALSE(plainChart->events.empty());

    SongDataModel song = remoteSong(c.stem, c.folder);
    ASSERT_EQ(plainChart->trackId, song.eventID);
    EXPECT_EQ(song.songUrl, server_->url() + "asset_bundle/korvane/music/" + BUNDLE_FILE);

    bool failed = false;
    bool downloaded = false;
    helper_->doDownload(
        song, nullptr, nullptr, [&](bool f) { failed = failed || f; },
        [&](SongDataModel& s) { downloaded = &s == &song; });
    ASSERT_TRUE(runUntil([&] { return downloaded || failed; }, 1200)) << "the bundle download never finished";
    ASSERT_FALSE(failed);
    EXPECT_EQ(song.localPath, data_ + "/" + song.eventID);
    // Stored enciphered, exactly as served.
    EXPECT_EQ(tooltest::readBytes(song.localPath), tooltest::readBytes(servedBundle()));

    engine::LogCapture log;
    bool ready = false;
    mgc_->Setup(song, [&] { ready = true; });
    ASSERT_TRUE(runUntil([&] { return ready; }, 600)) << "no callback from Setup; log:\n"
                                                      << ::testing::PrintToString(log.lines());
    EXPECT_FALSE(log.contains("bundle failed to load"));
    EXPECT_EQ(engine::ContentBundle::openBundleCount(), 1u); // from the bundle, not from resources/

    ASSERT_TRUE(mgc_->playingChart);
    EXPECT_EQ(mgc_->SampleRate(), plainChart->sampleRate);
    ASSERT_EQ(mgc_->eventsCount, static_cast<int>(plainChart->events.size()));
    ASSERT_EQ(mgc_->events.size(), plainChart->events.size());
    for (std::size_t i = 0; i < plainChart->events.size(); ++i) {
        const auto& want = plainChart->events[i];
        const auto& got = mgc_->events[i];
        EXPECT_EQ(got.startSample, want.start) << "event " << i;
        EXPECT_EQ(got.endSample, want.end) << "event " << i;
        EXPECT_EQ(got.intPayload(), want.payload) << "event " << i;
    }

    const auto clip = source_->clip();
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip, mgc_->playingChart->audioClip());
    EXPECT_EQ(clip->frequency(), plainAudio->sampleRate);
    EXPECT_EQ(clip->channels(), plainAudio->channels);
    EXPECT_EQ(clip->samples(), plainAudio->frames());

    mgc_->setLeadInTime(song.startTime, song.endTime);
    EXPECT_EQ(mgc_->getTotalNote(), static_cast<int>(plainChart->events.size()));
    // The plain bytes stay in memory: nothing but the enciphered bundle is in the data folder.
    for (const auto& entry : fs::directory_iterator(dataDir_)) {
        const std::string name = entry.path().filename().string();
        EXPECT_FALSE(name.ends_with(".mp3") || name.ends_with(".json") || name.ends_with(".zip")) << name;
    }
}

TEST_F(ContentRoundTrip, TrailerIsSavedByteForByteUnderTheSongsName) {
    SongDataModel song = remoteSong("Mordana", "Music");
    EXPECT_EQ(song.songTrailerUrl, server_->url() + "asset_bundle/korvane/trailer/" + TRAILER_FILE);
    const std::string expected = data_ + "/" + song.eventID + "_trailer.mp3";

    int starts = 0;
    float lastProgress = -1.0f;
    bool failed = false;
    bool downloaded = false;
    helper_->doDownloadTrailer(
        song, [&] { ++starts; }, [&](float p) { lastProgress = p; }, [&](bool f) { failed = failed || f; },
        [&](SongDataModel& s) { downloaded = &s == &song; });
    ASSERT_TRUE(runUntil([&] { return downloaded || failed; }, 1200)) << "the trailer download never finished";
    ASSERT_FALSE(failed);
    EXPECT_EQ(starts, 1);
    EXPECT_GE(lastProgress, 0.0f);
    EXPECT_EQ(song.localTrailerPath, expected);
    const auto saved = tooltest::readBytes(expected);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved, tooltest::readBytes(servedTrailer()));
    // And it is a playable MP3, not an error page.
    const auto audio = tooltest::decodeMp3(*saved);
    ASSERT_TRUE(audio);
    EXPECT_GT(audio->frames(), audio->sampleRate); // more than a second

    // A second request finds it in place and makes no new download.
    bool again = false;
    helper_->doDownloadTrailer(
        song, [&] { ++starts; }, nullptr, nullptr, [&](SongDataModel&) { again = true; });
    EXPECT_TRUE(again);
    EXPECT_EQ(starts, 1);
}

// ---------------------------------------------------------------------------------------------
// The title card's trailer prefetch, over the same served tree.

TEST_F(ContentRoundTrip, PrefetcherFetchesEveryCatalogueTrailerOneAtATime) {
    engine::PreferenceStore::reopen(data_); // the catalogue stores its mode records here
    engine::LogCapture log;
    engine::Object& card = engine_->scene().createObject("TrailerPrefetch");
    card.add<DownloadHelper>();
    auto& prefetcher = card.add<TrailerPrefetcher>();

    int mostInFlight = 0;
    ASSERT_TRUE(runUntil(
        [&] {
            mostInFlight = std::max(mostInFlight, engine::WebRequest::runningCount());
            return prefetcher.isFinished() || prefetcher.gaveUp();
        },
        6000));
    EXPECT_FALSE(prefetcher.gaveUp());
    EXPECT_EQ(mostInFlight, 1);
    const auto& rows = prefetcher.catalogue().levels;
    ASSERT_EQ(rows.size(), 18u);
    EXPECT_EQ(prefetcher.readyCount(), 18);
    EXPECT_EQ(log.count("trailer ready "), 18);
    const auto served = tooltest::readBytes(servedTrailer());
    for (const auto& row : rows) {
        const std::string path = data_ + "/" + row->eventID + "_trailer.mp3";
        EXPECT_EQ(row->localTrailerPath, path);
        EXPECT_TRUE(log.contains("trailer ready " + path)) << path;
        EXPECT_EQ(tooltest::readBytes(path), served) << path;
    }

    // The next start finds them all in place, in its first frame, without a request.
    log.clear();
    engine::Object& again = engine_->scene().createObject("TrailerPrefetchAgain");
    again.add<DownloadHelper>();
    auto& second = again.add<TrailerPrefetcher>();
    frame();
    EXPECT_TRUE(second.isFinished());
    EXPECT_EQ(second.readyCount(), 18);
    EXPECT_EQ(engine::WebRequest::runningCount(), 0);
    EXPECT_EQ(log.count("trailer ready "), 18);
}

// Against a cpp-httplib server on loopback whose answers the test picks per request.
class TrailerPrefetch : public ::testing::Test {
protected:
    void SetUp() override {
        static int serial = 0;
        dataDir_ = fs::temp_directory_path() /
                   ("tamberlit-prefetch-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
        fs::remove_all(dataDir_);
        engine::EngineConfig config;
        config.headless = true;
        config.dataDir = dataDir_.string();
        engine_ = engine::Engine::create(config);
        ASSERT_TRUE(engine_);
        engine::PreferenceStore::reopen(engine::Files::persistentDataPath());
        started_ = std::chrono::steady_clock::now();
    }
    void TearDown() override {
        engine_.reset();
        if (server_.is_running()) server_.stop();
        if (thread_.joinable()) thread_.join();
        engine::Settings::instance().clearOverrides();
        std::error_code ec;
        fs::remove_all(dataDir_, ec);
    }

    // Serves every trailer request through `answer(n, res)`, n counting requests from 1.
    void serve(std::function<void(int, httplib::Response&)> answer) {
        server_.Get(R"(/asset_bundle/korvane/trailer/.*)",
                    [this, answer](const httplib::Request&, httplib::Response& res) { answer(++requests_, res); });
        server_.set_keep_alive_max_count(1); // stop() then has no idle connection to wait out
        const int port = server_.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        for (int i = 0; i < 500 && !server_.is_running(); ++i) std::this_thread::sleep_for(2ms);
        engine::Settings::instance().set("contentBaseUrl", "http://127.0.0.1:" + std::to_string(port) + "/");
    }

    TrailerPrefetcher& startPrefetch() {
        engine::Object& o = engine_->scene().createObject("TrailerPrefetch");
        o.add<DownloadHelper>();
        return o.add<TrailerPrefetcher>();
    }
    void frame() {
        engine_->frame(DT);
        if (engine::WebRequest::runningCount() > 0) std::this_thread::sleep_for(1ms);
    }
    template <class Pred>
    bool runUntil(Pred done, int maxFrames) {
        for (int i = 0; i < maxFrames && !done() && std::chrono::steady_clock::now() - started_ < 30s; ++i) frame();
        return done();
    }

    // A real MP3: the downloader keeps only what decodes.
    static std::string trailerBody() { return bundletest::trailerOfSize(50000); }

    fs::path dataDir_;
    std::unique_ptr<engine::Engine> engine_;
    httplib::Server server_;
    std::thread thread_;
    std::atomic<int> requests_{0};
    std::chrono::steady_clock::time_point started_;
};

TEST_F(TrailerPrefetch, GivesUpWithOneLineWhenTheServerCannotBeReached) {
    const int port = closedPort();
    engine::Settings::instance().set("contentBaseUrl", "http://127.0.0.1:" + std::to_string(port) + "/");

    engine::LogCapture log;
    auto& prefetcher = startPrefetch();
    // The failure is reported 4 s of game time after the refusal; then it must stay quiet.
    ASSERT_TRUE(runUntil([&] { return prefetcher.gaveUp(); }, 600));
    for (int i = 0; i < 600; ++i) frame();
    EXPECT_EQ(log.count("content server not reachable at http://127.0.0.1:" + std::to_string(port) + "/"), 1);
    EXPECT_EQ(log.count("web request "), 1); // one attempt, not eighteen
    EXPECT_EQ(prefetcher.readyCount(), 0);
    EXPECT_FALSE(prefetcher.isFinished());
    EXPECT_EQ(engine::WebRequest::runningCount(), 0);
}

TEST_F(TrailerPrefetch, AFailedTrailerMovesOnAndASlowOneIsWaitedFor) {
    // The first answer is held back for more than 4 s of game time (a stall report, not a
    // failure); the third is an error; every other one is a trailer.
    serve([body = trailerBody()](int n, httplib::Response& res) {
        if (n == 1) std::this_thread::sleep_for(600ms);
        if (n == 3) {
            res.status = 404;
            res.set_content("not here", "text/plain");
            return;
        }
        res.set_content(body, "audio/mpeg");
    });
    engine::LogCapture log;
    auto& prefetcher = startPrefetch();
    ASSERT_TRUE(runUntil([&] { return prefetcher.isFinished() || prefetcher.gaveUp(); }, 8000));
    EXPECT_FALSE(prefetcher.gaveUp());
    EXPECT_FALSE(log.contains("not reachable"));
    EXPECT_EQ(requests_, 18);
    EXPECT_EQ(prefetcher.readyCount(), 17);
    const auto& rows = prefetcher.catalogue().levels;
    ASSERT_EQ(rows.size(), 18u);
    EXPECT_TRUE(fs::exists(dataDir_ / (rows[0]->eventID + "_trailer.mp3")));  // the slow one
    EXPECT_FALSE(fs::exists(dataDir_ / (rows[2]->eventID + "_trailer.mp3"))); // the error
    EXPECT_TRUE(rows[2]->localTrailerPath.empty());
    EXPECT_EQ(engine::Files::readText((dataDir_ / (rows[17]->eventID + "_trailer.mp3")).string()), trailerBody());
}

// What a server may answer with a success status in place of a trailer: none of it is kept or
// counted as ready, and the rest are fetched as usual.
TEST_F(TrailerPrefetch, AnswersThatAreNotTrailersAreNotKept) {
    const std::map<int, std::function<void(httplib::Response&)>> bad = {
        {2, [](httplib::Response& res) { res.set_content("<!doctype html><p>Sign in first.</p>", "text/html"); }},
        {4, [](httplib::Response& res) { res.set_content("", "audio/mpeg"); }},
        {6,
         [body = trailerBody()](httplib::Response& res) {
             // Half of it, then the connection closes.
             res.set_content_provider(body.size(), "audio/mpeg",
                                      [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                          return offset == 0 && sink.write(body.data(), body.size() / 2);
                                      });
         }},
        {8,
         [](httplib::Response& res) {
             res.set_content_provider(std::size_t{1} << 30, "audio/mpeg",
                                      [](std::size_t, std::size_t, httplib::DataSink& sink) {
                                          const std::string piece(64 * 1024, 'g');
                                          return sink.write(piece.data(), piece.size());
                                      });
         }},
    };
    serve([&bad, body = trailerBody()](int n, httplib::Response& res) {
        if (auto it = bad.find(n); it != bad.end())
            it->second(res);
        else
            res.set_content(body, "audio/mpeg");
    });
    auto& prefetcher = startPrefetch();
    ASSERT_TRUE(runUntil([&] { return prefetcher.isFinished() || prefetcher.gaveUp(); }, 8000));
    EXPECT_FALSE(prefetcher.gaveUp());
    EXPECT_EQ(requests_, 18);
    EXPECT_EQ(prefetcher.readyCount(), 18 - static_cast<int>(bad.size()));
    const auto& rows = prefetcher.catalogue().levels;
    ASSERT_EQ(rows.size(), 18u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const bool refused = bad.count(static_cast<int>(i) + 1) > 0;
        const fs::path file = dataDir_ / (rows[i]->eventID + "_trailer.mp3");
        EXPECT_EQ(fs::exists(file), !refused) << i;
        EXPECT_EQ(rows[i]->localTrailerPath.empty(), refused) << i;
    }
    for (const auto& entry : fs::directory_iterator(dataDir_))
        EXPECT_FALSE(entry.path().string().ends_with(".part")) << entry.path();
}

} // namespace
