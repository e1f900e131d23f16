// The downloader against a real HTTP server on loopback, driven through the real headless frame
// loop. Game time is virtual (1/60 s per frame); while a transfer runs, each frame also sleeps a
// little real time so the server and the transfer move between frames. The game-time waits after a
// transfer has ended (a failure reported 4 s later, the quiet that must follow) need no real time.
#include "content/DownloadHelper.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <unistd.h>

#include "catalogue/SongDataModel.hpp"
#include "content/BundleFixtures.hpp"
#include "engine/Engine.hpp"
#include "engine/Files.hpp"
#include "engine/Log.hpp"
#include "engine/Settings.hpp"
#include "engine/WebRequest.hpp"

using namespace std::chrono_literals;
using engine::Files;
namespace fs = std::filesystem;

namespace {

constexpr float DT = 1.0f / 60.0f;
constexpr int STALL_FRAMES = 240;        // 4 s of game time
constexpr int LOG_DELAY_FRAMES = 60;     // 1 s
constexpr std::size_t FILE_SIZE = 20000; // bytes; half of it is exactly 0.5
constexpr std::size_t HALF = FILE_SIZE / 2;

// Holds a server handler back until the test lets it go; sleeps in short steps and gives up after
// 15 s so a failing test cannot hang the server.
class Gate {
public:
    void wait() const {
        for (int i = 0; i < 3000 && !open_; ++i) std::this_thread::sleep_for(5ms);
    }
    void open() { open_ = true; }

private:
    std::atomic<bool> open_{false};
};

// A port nothing listens on: bound once by us, then closed.
int closedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// Everything the callbacks report, stamped with the frame it came in.
struct Event {
    enum Kind { Start, Progress, Failed, Success } kind;
    std::int64_t frame;
    float progress = 0;
    bool failed = false;
    std::string path;
};

struct Recorder {
    const engine::Time* time = nullptr;
    std::vector<Event> events;

    DownloadHelper::StartCallback onStart() {
        return [this] { events.push_back({Event::Start, time->frameCount}); };
    }
    DownloadHelper::ProgressCallback onProgress() {
        return [this](float p) { events.push_back({Event::Progress, time->frameCount, p}); };
    }
    DownloadHelper::FailedCallback onFailed() {
        return [this](bool f) { events.push_back({Event::Failed, time->frameCount, 0, f}); };
    }
    DownloadHelper::PathCallback onPath() {
        return [this](const std::string& p) { events.push_back({Event::Success, time->frameCount, 0, false, p}); };
    }
    // Reports which of the two local paths the record carried when it came back.
    DownloadHelper::SongCallback onSong() {
        return [this](SongDataModel& s) {
            events.push_back({Event::Success, time->frameCount, 0, false, s.localPath + "|" + s.localTrailerPath});
        };
    }

    std::vector<Event> of(Event::Kind kind) const {
        std::vector<Event> out;
        for (const Event& e : events)
            if (e.kind == kind) out.push_back(e);
        return out;
    }
    std::vector<Event> failures(bool value) const {
        std::vector<Event> out;
        for (const Event& e : of(Event::Failed))
            if (e.failed == value) out.push_back(e);
        return out;
    }
    bool succeeded() const { return !of(Event::Success).empty(); }
    const Event* firstProgress(float value) const {
        for (const Event& e : events)
            if (e.kind == Event::Progress && e.progress == value) return &e;
        return nullptr;
    }
};

class DownloadHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        server_.Get(R"(/cdn/asset_bundle/korvane/(music|trailer)/([^/]+))",
                    [this](const httplib::Request& req, httplib::Response& res) {
                        serve(req.matches[1], req.matches[2], res);
                    });
        // One request per connection, so stop() does not wait out a keep-alive read.
        server_.set_keep_alive_max_count(1);
        server_.set_read_timeout(1, 0);
        port_ = server_.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        for (int i = 0; i < 500 && !server_.is_running(); ++i) std::this_thread::sleep_for(2ms);
        ASSERT_TRUE(server_.is_running());
        engine::Settings::instance().set("contentBaseUrl", "http://127.0.0.1:" + std::to_string(port_) + "/cdn/");

        static int serial = 0;
        dataDir_ = fs::temp_directory_path() /
                   ("tamberlit-download-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
        fs::remove_all(dataDir_);
        Files::setPersistentDataPath(dataDir_.string());
        data_ = Files::persistentDataPath();

        helperObject_ = &engine_.scene().createObject("Menu");
        helper_ = &helperObject_->add<DownloadHelper>();
        started_ = std::chrono::steady_clock::now();
    }

    void TearDown() override {
        gateA_.open();
        gateB_.open();
        server_.stop();
        if (thread_.joinable()) thread_.join();
        engine::Settings::instance().clearOverrides();
        fs::remove_all(dataDir_);
    }

    // The file name in the address picks how the server answers; the folder, what it sends (a real
    // bundle or trailer of FILE_SIZE bytes, since the downloader keeps nothing else).
    void serve(const std::string& folder, const std::string& name, httplib::Response& res) {
        ++requests_;
        const std::string content = body(folder == "trailer");
        if (name == "whole") {
            res.set_content(content, "application/octet-stream");
        } else if (name == "hold" || name == "hold2" || name == "hold-burst") {
            // Half the body, then nothing until the gate opens, then the rest: in small pieces over
            // several frames, or in one piece ("hold-burst").
            const Gate* gate = name == "hold2" ? &gateB_ : &gateA_;
            const bool burst = name == "hold-burst";
            res.set_content_provider(FILE_SIZE, "application/octet-stream",
                                     [gate, burst, content](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         if (offset == HALF) gate->wait();
                                         if (offset < HALF) return sink.write(content.data(), HALF);
                                         if (burst) return sink.write(content.data() + offset, FILE_SIZE - offset);
                                         return trickle(content, offset, sink);
                                     });
        } else if (name == "stuck") {
            gateA_.wait(); // no headers, no body until released
            res.set_content_provider(FILE_SIZE, "application/octet-stream",
                                     [content](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         return trickle(content, offset, sink);
                                     });
        } else if (name == "slow") {
            // The whole transfer spans many frames.
            res.set_content_provider(FILE_SIZE, "application/octet-stream",
                                     [content](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         return trickle(content, offset, sink);
                                     });
        } else if (name == "empty") {
            res.set_content("", "application/octet-stream");
        } else if (name == "html") {
            // What a captive portal or a misconfigured server sends with a success status.
            res.set_content("<!doctype html><html><body><p>Sign in to use this network.</p></body></html>",
                            "text/html");
        } else if (name == "junk") {
            const engine::Bytes junk = bundletest::patterned(FILE_SIZE);
            res.set_content(std::string(junk.begin(), junk.end()), "application/octet-stream");
        } else if (name == "other-kind") {
            res.set_content(body(folder != "trailer"), "application/octet-stream");
        } else if (name == "crc") {
            res.set_content(crcBody_, "application/octet-stream");
        } else if (name == "huge" || name == "endless") {
            // A gibibyte announced, or a body without a length that never ends, made as it is sent.
            const auto provider = [this](std::size_t, httplib::DataSink& sink) {
                const std::string piece(64 * 1024, 'h');
                hugeSent_ += piece.size();
                return sink.write(piece.data(), piece.size());
            };
            if (name == "huge")
                res.set_content_provider(std::size_t{1} << 30, "application/octet-stream",
                                         [provider](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                             return provider(offset, sink);
                                         });
            else
                res.set_chunked_content_provider("application/octet-stream", provider);
        } else if (name == "missing") {
            res.status = 404;
            res.set_content("not here", "text/plain");
        } else if (name == "broken") {
            res.status = 500;
            res.set_content("oops", "text/plain");
        } else if (name == "early-close") {
            // Promises the whole file, sends 100 bytes and hangs up.
            res.set_content_provider(FILE_SIZE, "application/octet-stream",
                                     [content](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         if (offset > 0) return false;
                                         return sink.write(content.data(), 100);
                                     });
        } else {
            res.status = 404;
        }
    }

    // One small piece after a pause.
    static bool trickle(const std::string& content, std::size_t offset, httplib::DataSink& sink) {
        std::this_thread::sleep_for(3ms);
        return sink.write(content.data() + offset, std::min<std::size_t>(500, content.size() - offset));
    }

    SongDataModel song(const std::string& bundle, const std::string& trailer, bool isLocal = false,
                       const std::string& eventId = "LumarineTrack") const {
        return SongDataModel(Character_Type::Garrow, Character_Type::Vessik, 12, "Lumarine", "Ilvenmoor", isLocal,
                             bundle, "Music/Lumarine", "Lumarine", eventId, 1.0f, 0.0f, 0.0f, ThreeModeInfo(), trailer);
    }

    Recorder recorder() { return Recorder{&engine_.scene().time(), {}}; }

    void doDownload(SongDataModel& s, Recorder& r) {
        helper_->doDownload(s, r.onStart(), r.onProgress(), r.onFailed(), r.onSong());
    }
    void doDownloadTrailer(SongDataModel& s, Recorder& r) {
        helper_->doDownloadTrailer(s, r.onStart(), r.onProgress(), r.onFailed(), r.onSong());
    }

    bool timeLeft() const { return std::chrono::steady_clock::now() - started_ < 15s; }
    std::int64_t frameCount() { return engine_.scene().time().frameCount; }

    void frame() {
        engine_.frame(DT);
        if (engine::WebRequest::runningCount() > 0) std::this_thread::sleep_for(2ms);
    }
    void frames(int n) {
        for (int i = 0; i < n && timeLeft(); ++i) frame();
    }
    // Runs frames until `pred` holds; false when the frame or wall-time bound ran out first.
    template <class Pred>
    bool runUntil(Pred pred, int maxFrames = 1500) {
        for (int i = 0; i < maxFrames && !pred() && timeLeft(); ++i) frame();
        return pred();
    }

    std::string bundlePath(const std::string& eventId = "LumarineTrack") const { return data_ + "/" + eventId; }
    std::string trailerPath(const std::string& eventId = "LumarineTrack") const {
        return data_ + "/" + eventId + "_trailer.mp3";
    }
    static std::string fileText(const std::string& path) { return Files::readText(path).value_or("<none>"); }
    const std::string& body(bool trailer) const { return trailer ? trailerBody_ : bundleBody_; }

    // Made before the server starts: the fixtures' encoder is not for the server's threads.
    const std::string bundleBody_ = bundletest::bundleOfSize(FILE_SIZE);
    const std::string trailerBody_ = bundletest::trailerOfSize(FILE_SIZE);
    const std::string crcBody_ = [] {
        const engine::Bytes zip = bundletest::damageData(
            timeline_test::makeZip({{"Song.mp3", bundletest::patterned(FILE_SIZE)}}), "Song.mp3");
        const engine::Bytes sealed = bundletest::encipher(zip);
        return std::string(sealed.begin(), sealed.end());
    }();
    std::atomic<std::size_t> hugeSent_{0}; // bytes the endless answers handed to the socket
    httplib::Server server_;
    std::thread thread_;
    Gate gateA_, gateB_;
    std::atomic<int> requests_{0};
    int port_ = 0;
    fs::path dataDir_;
    std::string data_;
    std::chrono::steady_clock::time_point started_;

    engine::EngineConfig config_ = [] {
        engine::EngineConfig c;
        c.headless = true;
        return c;
    }();
    engine::Engine engine_{config_, engine::makeHeadlessBackend()};
    engine::Object* helperObject_ = nullptr;
    DownloadHelper* helper_ = nullptr;
};

// onProgress must come once in every frame from the start frame up to the frame before completion.
void expectProgressEveryFrame(const Recorder& r, std::int64_t firstFrame, std::int64_t doneFrame) {
    const auto progress = r.of(Event::Progress);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front().frame, firstFrame);
    EXPECT_EQ(progress.back().frame, doneFrame - 1);
    for (std::size_t i = 1; i < progress.size(); ++i) {
        EXPECT_EQ(progress[i].frame, progress[i - 1].frame + 1) << "a frame without onProgress at " << i;
        EXPECT_GE(progress[i].progress, progress[i - 1].progress);
    }
}

TEST_F(DownloadHelperTest, ReportsStartProgressStallRecoveryAndSuccessInOrder) {
    engine::LogCapture log;
    SongDataModel s = song("hold", "whole");
    Recorder r = recorder();
    const std::int64_t startFrame = frameCount();
    doDownload(s, r);

    // Right after the request: onStart, then the first progress of 0, and a stall timer is running.
    ASSERT_EQ(r.events.size(), 2u);
    EXPECT_EQ(r.events[0].kind, Event::Start);
    EXPECT_EQ(r.events[1].kind, Event::Progress);
    EXPECT_EQ(r.events[1].progress, 0.0f);
    ASSERT_TRUE(helper_->onFailedCoroutine.has_value());
    EXPECT_TRUE(helper_->isRoutineRunning(*helper_->onFailedCoroutine));

    // The first change of progress stops that timer and says so.
    ASSERT_TRUE(runUntil([&] { return r.firstProgress(0.5f) != nullptr; }));
    const std::int64_t halfFrame = r.firstProgress(0.5f)->frame;
    auto firstMove = std::find_if(r.events.begin(), r.events.end(),
                                  [](const Event& e) { return e.kind == Event::Progress && e.progress > 0; });
    ASSERT_FALSE(r.of(Event::Failed).empty());
    EXPECT_EQ(r.of(Event::Failed).front().frame, firstMove->frame);
    EXPECT_FALSE(r.of(Event::Failed).front().failed);
    EXPECT_TRUE(r.failures(true).empty());

    // Held at half: a new timer starts the next frame and reports the stall 4 s of game time later.
    frames(STALL_FRAMES + 10);
    ASSERT_EQ(r.failures(true).size(), 1u);
    EXPECT_EQ(r.failures(true)[0].frame, halfFrame + 1 + STALL_FRAMES);
    EXPECT_FALSE(r.succeeded()) << "a stall does not abort the request";

    // Moving again reports onFailed(false), then the file arrives.
    gateA_.open();
    ASSERT_TRUE(runUntil([&] { return r.succeeded(); }));
    const auto failures = r.of(Event::Failed);
    EXPECT_FALSE(failures.back().failed);
    EXPECT_GT(failures.back().frame, r.failures(true)[0].frame);

    const Event success = r.of(Event::Success)[0];
    EXPECT_EQ(success.path, bundlePath() + "|");
    EXPECT_EQ(s.localPath, bundlePath());
    EXPECT_TRUE(s.localTrailerPath.empty());
    EXPECT_EQ(fileText(bundlePath()), body(false));
    EXPECT_FALSE(Files::exists(bundlePath() + ".part"));
    expectProgressEveryFrame(r, startFrame, success.frame);
    EXPECT_EQ(r.of(Event::Start).size(), 1u);
    EXPECT_EQ(requests_, 1);

    // The log line follows a second later; nothing else is reported afterwards.
    const std::string logLine = "MenuWrapper " + bundlePath();
    EXPECT_FALSE(log.contains(logLine));
    frames(LOG_DELAY_FRAMES - 1);
    EXPECT_FALSE(log.contains(logLine));
    frames(1);
    EXPECT_EQ(log.count(logLine), 1);
    const std::size_t seen = r.events.size();
    frames(STALL_FRAMES + 30);
    EXPECT_EQ(r.events.size(), seen);
    EXPECT_FALSE(helper_->onFailedCoroutine.has_value());
}

struct FailureCase {
    const char* name;
    const char* file;          // server behaviour; empty: a port nobody listens on
    bool trailer = false;      // doDownloadTrailer instead of doDownload
    const char* logged = "";   // part of the line that says why, when there is one to check
    const char* maxBytes = ""; // downloadMaxBytes for the case; empty: the shipped one
};
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << (c.trailer ? "trailer " : "bundle ") << (*c.file ? c.file : "closed port");
}

class DownloadHelperFailure : public DownloadHelperTest, public ::testing::WithParamInterface<FailureCase> {};

// A transport error, or a body the downloader will not keep: nothing under the final name, no
// temporary file, and the failure reported like any other.
TEST_P(DownloadHelperFailure, ReportsFailureFourSecondsAfterTheErrorAndWritesNothing) {
    const FailureCase& c = GetParam();
    if (!*c.file)
        engine::Settings::instance().set("contentBaseUrl",
                                         "http://127.0.0.1:" + std::to_string(closedPort()) + "/cdn/");
    if (*c.maxBytes) engine::Settings::instance().set("downloadMaxBytes", c.maxBytes);
    engine::LogCapture log;
    const char* file = *c.file ? c.file : "whole";
    SongDataModel s = c.trailer ? song("whole", file) : song(file, "whole");
    Recorder r = recorder();
    c.trailer ? doDownloadTrailer(s, r) : doDownload(s, r);

    ASSERT_TRUE(runUntil([&] { return !r.failures(true).empty(); }, 2000));
    const std::int64_t doneFrame = r.of(Event::Progress).back().frame + 1;
    EXPECT_EQ(r.failures(true)[0].frame, doneFrame + STALL_FRAMES) << "reported 4 s after the error, not at once";

    // The stall timer that started with the request must not add a second report.
    frames(STALL_FRAMES + 30);
    EXPECT_EQ(r.failures(true).size(), 1u);
    EXPECT_FALSE(r.succeeded());
    EXPECT_TRUE(s.localPath.empty());
    EXPECT_TRUE(s.localTrailerPath.empty());
    const std::string path = c.trailer ? trailerPath() : bundlePath();
    EXPECT_FALSE(Files::exists(path));
    EXPECT_FALSE(Files::exists(path + ".part"));
    EXPECT_EQ(requests_, *c.file ? 1 : 0);
    EXPECT_TRUE(log.contains(c.logged)) << ::testing::PrintToString(log.lines());
    EXPECT_LT(hugeSent_.load(), 64u << 20) << "the transfer was stopped, not taken whole";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DownloadHelperFailure,
    ::testing::Values(FailureCase{"NotFound", "missing"}, FailureCase{"ServerError", "broken"},
                      FailureCase{"ClosedEarly", "early-close"}, FailureCase{"Refused", ""},
                      FailureCase{"EmptyBundle", "empty", false, "refused: not a bundle"},
                      FailureCase{"HtmlPageForABundle", "html", false, "refused: does not decipher"},
                      FailureCase{"JunkForABundle", "junk", false, "refused: does not decipher"},
                      FailureCase{"TrailerForABundle", "other-kind", false, "refused: does not decipher"},
                      FailureCase{"BundleWithAWrongCrc", "crc", false, "refused: a damaged bundle"},
                      FailureCase{"HugeBundle", "huge", false, "longer than the 268435456 bytes a download may have"},
                      FailureCase{"EndlessBundle", "endless", false, "longer than the 1048576 bytes", "1048576"},
                      FailureCase{"TruncatedTrailer", "early-close", true, "bytes remaining"},
                      FailureCase{"EmptyTrailer", "empty", true, "refused: not a playable MP3"},
                      FailureCase{"HtmlPageForATrailer", "html", true, "refused: not a playable MP3"},
                      FailureCase{"JunkForATrailer", "junk", true, "refused: not a playable MP3"},
                      FailureCase{"BundleForATrailer", "other-kind", true, "refused: not a playable MP3"},
                      FailureCase{"HugeTrailer", "huge", true, "longer than the 268435456 bytes"},
                      FailureCase{"EndlessTrailer", "endless", true, "longer than the 1048576 bytes", "1048576"}),
    [](const auto& info) { return std::string(info.param.name); });

struct PresenceCase {
    const char* name;
    bool trailer; // doDownloadTrailer instead of doDownload
    bool isLocal;
    bool fileBefore; // a (damaged) file already sits at the local path
    bool expectRequest;
    bool oversized = false; // that file is longer than a download may be
};
void PrintTo(const PresenceCase& c, std::ostream* os) {
    *os << (c.trailer ? "trailer" : "bundle") << (c.isLocal ? " of a local song" : "")
        << (c.fileBefore ? ", a file there" : ", no file") << (c.expectRequest ? ", downloads" : ", no request");
}

class DownloadHelperPresence : public DownloadHelperTest, public ::testing::WithParamInterface<PresenceCase> {};

TEST_P(DownloadHelperPresence, UsesWhatIsThereWithoutARequest) {
    const PresenceCase& c = GetParam();
    engine::LogCapture log;
    const std::string path = c.trailer ? trailerPath() : bundlePath();
    // Not the server's body; past a limit of 1 MiB when oversized.
    engine::Settings::instance().set("downloadMaxBytes", std::to_string(1u << 20));
    const std::string damaged = c.oversized ? std::string((1u << 20) + 1, 'o') : "truncated";
    if (c.fileBefore) {
        ASSERT_TRUE(Files::writeAllAtomic(path, damaged.data(), damaged.size()));
    }

    SongDataModel s = song("whole", "whole", c.isLocal);
    Recorder r = recorder();
    c.trailer ? doDownloadTrailer(s, r) : doDownload(s, r);
    if (c.trailer) {
        EXPECT_TRUE(log.contains("do download trailer " + path));
    }

    if (!c.expectRequest) {
        // At once, inside the call, with nothing else reported.
        ASSERT_EQ(r.events.size(), 1u);
        EXPECT_EQ(r.events[0].kind, Event::Success);
        frames(20);
        EXPECT_EQ(r.events.size(), 1u);
        EXPECT_EQ(requests_, 0);
        EXPECT_EQ(fileText(path), c.fileBefore ? damaged : "<none>") << "the file is used unchanged";
    } else {
        EXPECT_EQ(r.of(Event::Start).size(), 1u);
        ASSERT_TRUE(runUntil([&] { return r.succeeded(); }));
        EXPECT_EQ(requests_, 1);
        EXPECT_EQ(fileText(path), body(c.trailer));
    }
    EXPECT_EQ(c.trailer ? s.localTrailerPath : s.localPath, path);
    EXPECT_TRUE((c.trailer ? s.localPath : s.localTrailerPath).empty());
    EXPECT_EQ(r.of(Event::Success).back().path, c.trailer ? "|" + path : path + "|");
}

INSTANTIATE_TEST_SUITE_P(Cases, DownloadHelperPresence,
                         ::testing::Values(PresenceCase{"DamagedBundle", false, false, true, false},
                                           PresenceCase{"LocalSongWithoutFile", false, true, false, false},
                                           PresenceCase{"LocalSongWithFile", false, true, true, false},
                                           PresenceCase{"MissingBundle", false, false, false, true},
                                           PresenceCase{"DamagedTrailer", true, false, true, false},
                                           PresenceCase{"TrailerOfLocalSong", true, true, true, false},
                                           PresenceCase{"MissingTrailerOfLocalSong", true, true, false, true},
                                           PresenceCase{"OversizedBundle", false, false, true, true, true},
                                           PresenceCase{"OversizedTrailer", true, false, true, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// One stall timer for every download: a download that keeps moving keeps restarting it, so the one
// that stalls alone is reported 4 s after the other last moved, and the other never is.
TEST_F(DownloadHelperTest, TwoDownloadsShareOneStallTimer) {
    SongDataModel stuck = song("stuck", "whole", false, "StuckTrack");
    SongDataModel moving = song("whole", "hold2", false, "MovingTrack");
    Recorder a = recorder(), b = recorder();
    doDownload(stuck, a);
    doDownloadTrailer(moving, b);

    ASSERT_TRUE(runUntil([&] { return b.firstProgress(0.5f) != nullptr; }));
    const std::int64_t bLastMove = b.firstProgress(0.5f)->frame;
    frames(STALL_FRAMES + 10);
    ASSERT_EQ(a.failures(true).size(), 1u);
    EXPECT_EQ(a.failures(true)[0].frame, bLastMove + 1 + STALL_FRAMES);
    EXPECT_TRUE(a.failures(false).empty());
    EXPECT_TRUE(b.failures(true).empty()) << "its own stall found the shared timer taken";
    ASSERT_FALSE(b.failures(false).empty()) << "its progress stopped the timer the other started";
    auto bFirstMove = std::find_if(b.events.begin(), b.events.end(),
                                   [](const Event& e) { return e.kind == Event::Progress && e.progress > 0; });
    EXPECT_EQ(b.failures(false)[0].frame, bFirstMove->frame);

    // The moving one resumes and finishes; the stuck one, released, reports that it moves again.
    gateB_.open();
    ASSERT_TRUE(runUntil([&] { return b.succeeded(); }));
    EXPECT_EQ(moving.localTrailerPath, trailerPath("MovingTrack"));
    gateA_.open();
    ASSERT_TRUE(runUntil([&] { return a.succeeded(); }));
    EXPECT_FALSE(a.failures(false).empty());
    EXPECT_EQ(stuck.localPath, bundlePath("StuckTrack"));
    EXPECT_EQ(fileText(bundlePath("StuckTrack")), body(false));
    EXPECT_EQ(fileText(trailerPath("MovingTrack")), body(true));
}

// A download that completes while its stall timer runs must not report a stall after the success.
TEST_F(DownloadHelperTest, StallTimerEndsWithTheDownload) {
    SongDataModel s = song("hold-burst", "whole");
    Recorder r = recorder();
    doDownload(s, r);
    ASSERT_TRUE(runUntil([&] { return r.firstProgress(0.5f) != nullptr; }));
    frames(LOG_DELAY_FRAMES); // one second into the timer that started after the last move
    ASSERT_TRUE(helper_->onFailedCoroutine.has_value());

    // Let the rest reach the socket before the next poll, so it completes without a progress change.
    gateA_.open();
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(runUntil([&] { return r.succeeded(); }));
    ASSERT_EQ(r.of(Event::Progress).back().progress, 0.5f) << "the transfer moved before completing";
    EXPECT_FALSE(helper_->onFailedCoroutine.has_value());

    frames(STALL_FRAMES + 30);
    EXPECT_TRUE(r.failures(true).empty());
    EXPECT_EQ(r.events.back().kind, Event::Success);
}

// The file appears under its final name only by a rename from a temporary name beside it; while
// the body streams nothing is under the final name, and a stale temporary file from a crashed run
// neither counts as the file nor survives the next download.
TEST_F(DownloadHelperTest, WritesUnderATemporaryNameAndRenamesIntoPlace) {
    const std::string part = bundlePath() + ".part";
    const std::string stale = "half a bundle from a crashed run";
    std::ofstream(part, std::ios::binary) << stale;

    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    const std::uint32_t mask = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO;
    ASSERT_GE(::inotify_add_watch(watch, data_.c_str(), mask), 0);

    SongDataModel s = song("slow", "whole");
    Recorder r = recorder();
    doDownload(s, r);
    ASSERT_FALSE(r.succeeded()) << "a stale temporary file is not the file";
    int streamingFrames = 0;
    while (!r.succeeded() && timeLeft()) {
        EXPECT_FALSE(Files::exists(bundlePath())) << "at frame " << frameCount();
        frame();
        ++streamingFrames;
    }
    ASSERT_TRUE(r.succeeded());
    EXPECT_GT(streamingFrames, 5);
    EXPECT_EQ(fileText(bundlePath()), body(false));
    EXPECT_FALSE(Files::exists(part));

    // What the folder saw: the temporary file written and moved; the final name only moved to.
    std::vector<std::string> seen;
    alignas(inotify_event) char buffer[16384];
    for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
        for (char* p = buffer; p < buffer + n;) {
            auto* e = reinterpret_cast<inotify_event*>(p);
            const std::string name = e->len ? e->name : "";
            const char* what = (e->mask & IN_CREATE)        ? "create "
                               : (e->mask & IN_MODIFY)      ? "modify "
                               : (e->mask & IN_CLOSE_WRITE) ? "close "
                               : (e->mask & IN_MOVED_FROM)  ? "moved-from "
                                                            : "moved-to ";
            const std::string line = what + name;
            if (seen.empty() || seen.back() != line) seen.push_back(line);
            p += sizeof(inotify_event) + e->len;
        }
    }
    ::close(watch);
    const std::vector<std::string> expected = {"modify LumarineTrack.part", "close LumarineTrack.part",
                                               "moved-from LumarineTrack.part", "moved-to LumarineTrack"};
    EXPECT_EQ(seen, expected);
}

// The song list may ask for a trailer the prefetch is still fetching: each download streams to a
// name of its own, and both land whole.
TEST_F(DownloadHelperTest, TwoDownloadsOfOneFileAtOnceBothLand) {
    DownloadHelper& other = engine_.scene().createObject("Prefetch").add<DownloadHelper>();
    SongDataModel first = song("whole", "slow"), second = song("whole", "slow");
    Recorder a = recorder(), b = recorder();
    doDownloadTrailer(first, a);
    ASSERT_TRUE(runUntil([&] {
        const auto p = a.of(Event::Progress);
        return !p.empty() && p.back().progress > 0.1f;
    }));
    other.doDownloadTrailer(second, b.onStart(), b.onProgress(), b.onFailed(), b.onSong());
    ASSERT_TRUE(runUntil([&] { return a.succeeded() && b.succeeded(); }));
    EXPECT_TRUE(a.failures(true).empty());
    EXPECT_TRUE(b.failures(true).empty());
    EXPECT_EQ(requests_, 2);
    EXPECT_EQ(fileText(trailerPath()), body(true));
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(data_)) left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"LumarineTrack_trailer.mp3"});
}

TEST_F(DownloadHelperTest, AKilledDownloadLeavesNoFileAndTheNextOneStartsAfresh) {
    SongDataModel s = song("slow", "whole");
    Recorder r = recorder();
    doDownload(s, r);
    ASSERT_TRUE(runUntil([&] {
        const auto p = r.of(Event::Progress);
        return !p.empty() && p.back().progress > 0.1f;
    }));
    ASSERT_FALSE(r.succeeded());

    // The menu goes away mid-transfer: its sequences and their request go with it.
    engine_.scene().destroy(*helperObject_);
    frame();
    const std::size_t seen = r.events.size();
    frames(STALL_FRAMES + 30);
    EXPECT_EQ(r.events.size(), seen) << "no callback reaches a destroyed downloader";
    EXPECT_EQ(engine::WebRequest::runningCount(), 0);
    EXPECT_FALSE(Files::exists(bundlePath()));
    EXPECT_FALSE(Files::exists(bundlePath() + ".part"));

    helperObject_ = &engine_.scene().createObject("Menu again");
    helper_ = &helperObject_->add<DownloadHelper>();
    Recorder again = recorder();
    doDownload(s, again);
    EXPECT_EQ(again.of(Event::Start).size(), 1u) << "nothing was left to be taken for the file";
    ASSERT_TRUE(runUntil([&] { return again.succeeded(); }));
    EXPECT_EQ(fileText(bundlePath()), body(false));
}

// A file that cannot be written is a failure for the menu to offer a retry on, not a success.
TEST_F(DownloadHelperTest, AnUnwritableFileIsReportedAsAFailure) {
    fs::create_directories(bundlePath() + ".part"); // the temporary name is taken by a folder
    SongDataModel s = song("whole", "whole");
    Recorder r = recorder();
    doDownload(s, r);
    ASSERT_TRUE(runUntil([&] { return !r.failures(true).empty(); }, 2000));
    const std::int64_t doneFrame = r.of(Event::Progress).back().frame + 1;
    EXPECT_EQ(r.failures(true)[0].frame, doneFrame + STALL_FRAMES);
    frames(30);
    EXPECT_FALSE(r.succeeded());
    EXPECT_TRUE(s.localPath.empty());
    EXPECT_FALSE(Files::exists(bundlePath()));
}

} // namespace
