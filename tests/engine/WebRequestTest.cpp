#include "engine/WebRequest.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "engine/CurlLibrary.hpp"
#include "engine/Files.hpp"
#include "engine/Log.hpp"
#include "engine/Settings.hpp"
#include "engine/WebRequestGate.hpp"

using namespace std::chrono_literals;
using engine::Bytes;
using engine::CurlLibrary;
using engine::WebRequest;

namespace {

using webtest::Gate;

// A repeatable pattern: byte 0 is 7, byte 1 is 138, and so on. As 131 is odd, every byte value
// occurs within 256 bytes, zero included, so a body cut at a zero byte or shifted by a few bytes
// does not compare equal.
std::string body(std::size_t size) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 131 + 7) & 0xff);
    return s;
}

// A port nothing listens on: bound once by us, then closed.
int closedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname then tells which one it was.
    addr.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    // The socket address holds the port in network byte order, so it is turned round before it
    // goes into a URL.
    return ntohs(addr.sin_port);
}

// Polls the way the engine loop does, with a bound on iterations and on time.
template <class Pred>
bool pollUntil(Pred pred, std::chrono::milliseconds bound = 10s) {
    // The steady clock, so a change of the system time can neither cut the wait short nor stretch
    // it.
    const auto deadline = std::chrono::steady_clock::now() + bound;
    // The condition is tested before each poll, so one that already holds returns without polling.
    // Each turn sleeps at least 1 ms, so 20000 turns leave room for the longest bound used here,
    // 20 s.
    for (int i = 0; i < 20000 && !pred() && std::chrono::steady_clock::now() < deadline; ++i) {
        WebRequest::pollAll();
        std::this_thread::sleep_for(1ms);
    }
    // Asks once more after the loop, so the condition must bear being called again. False means
    // that the time ran out.
    return pred();
}

// Polls without a condition, to give something that should stay as it is the chance to change.
void pollFor(int frames) {
    for (int i = 0; i < frames; ++i) {
        WebRequest::pollAll();
        std::this_thread::sleep_for(1ms);
    }
}

constexpr std::size_t FILE_SIZE = 300000; // bytes, even so that half of it is exactly 0.5
constexpr std::size_t HALF = FILE_SIZE / 2;
constexpr std::size_t CHUNK = 16384;
constexpr std::size_t ONE_MIB = std::size_t{1} << 20;

class WebRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The handlers run on server threads after SetUp has returned, so they capture this string
        // by copy.
        const std::string content = body(FILE_SIZE);

        // Sends half of the file, waits for the gate, then sends the rest.
        server_.Get("/file", [this, content](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(FILE_SIZE, "application/octet-stream",
                                     [this, content](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                         if (offset == HALF) gate_.wait();
                                         // No piece may cross the middle, or the client would get
                                         // more than half before the gate. After nine full pieces
                                         // the offset is 147456 and only 2544 bytes are left to
                                         // the limit, so the next call comes at exactly 150000 and
                                         // waits.
                                         const std::size_t limit = offset < HALF ? HALF : FILE_SIZE;
                                         const std::size_t n = std::min({length, CHUNK, limit - offset});
                                         return sink.write(content.data() + offset, n);
                                     });
        });
        // No Content-Length: two pieces with the gate between them.
        server_.Get("/chunked", [this, content](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream",
                                             [this, content](std::size_t offset, httplib::DataSink& sink) {
                                                 // Called at offsets 0, 1000 and 2000: two pieces,
                                                 // then the end. done() has to be called, as without
                                                 // a length nothing else marks the end of the body.
                                                 if (offset >= 2000) {
                                                     sink.done();
                                                     return true;
                                                 }
                                                 if (offset == 1000) gate_.wait();
                                                 return sink.write(content.data() + offset, 1000);
                                             });
        });
        server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("not here", "text/plain");
        });
        server_.Get("/broken", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("oops", "text/plain");
        });
        // Promises 1000 bytes, sends 100 and hangs up.
        server_.Get("/early-close", [content](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(1000, "application/octet-stream",
                                     [content](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         // Returning false on the second call makes the server
                                         // drop the connection with 900 of the 1000 promised bytes
                                         // still owed; the tests look for that number in the
                                         // error.
                                         if (offset > 0) return false;
                                         return sink.write(content.data(), 100);
                                     });
        });
        // Accepts the request and never answers until the gate opens.
        server_.Get("/silent", [this](const httplib::Request&, httplib::Response& res) {
            gate_.wait();
            res.set_content("late", "text/plain");
        });
        // One MiB and one byte, announced: just past a limit of 1 MiB.
        server_.Get("/long", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(ONE_MIB + 1, "application/octet-stream",
                                     [this](std::size_t, std::size_t length, httplib::DataSink& sink) {
                                         const std::string piece(std::min(length, CHUNK), 'z');
                                         // Counted on the server's side, so a test can tell how
                                         // much was sent after the client should have stopped
                                         // taking it.
                                         longSent_ += piece.size();
                                         return sink.write(piece.data(), piece.size());
                                     });
        });
        // Without a length, for as long as the client takes it.
        server_.Get("/endless", [this](const httplib::Request&, httplib::Response& res) {
            // Never calls done(), so this body ends only when a write fails because the client has
            // closed the connection.
            res.set_chunked_content_provider("application/octet-stream", [this](std::size_t, httplib::DataSink& sink) {
                const std::string piece(CHUNK, 'z');
                longSent_ += piece.size();
                return sink.write(piece.data(), piece.size());
            });
        });
        server_.Get("/empty", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("", "application/octet-stream");
        });
        // Sends headers and the first byte of the body, then stalls.
        server_.Get("/stall", [this, content](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(FILE_SIZE, "application/octet-stream",
                                     [this, content](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         // The client gives up long before the gate opens. Once it
                                         // does, false ends the handler without sending the rest.
                                         if (offset > 0) {
                                             gate_.wait();
                                             return false;
                                         }
                                         // curl averages speed over a few seconds; one byte keeps
                                         // that average under the limit from the start.
                                         return sink.write(content.data(), 1);
                                     });
        });

        // One request per connection, so stop() does not wait out a keep-alive read.
        server_.set_keep_alive_max_count(1);
        server_.set_read_timeout(1, 0);
        // Bound before the thread starts, so the port is known to the test and connections have a
        // socket to go to.
        port_ = server_.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Waits up to about a second for the server thread to be up; the assertion below reports
        // when it was not.
        for (int i = 0; i < 500 && !server_.is_running(); ++i) std::this_thread::sleep_for(2ms);
        ASSERT_TRUE(server_.is_running());
    }

    void TearDown() override {
        // The gate opens first. A handler still waiting at it would otherwise hold up the server's
        // shutdown until the gate's own bound of 15 s has passed.
        gate_.open();
        server_.stop();
        if (thread_.joinable()) thread_.join();
        // Settings are shared by the whole process, so a limit set by one test must not reach the
        // next.
        engine::Settings::instance().clearOverrides();
    }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

    httplib::Server server_;
    std::thread thread_;
    Gate gate_;
    int port_ = 0;
    // Atomic because server threads add to it while the test thread reads it.
    std::atomic<std::size_t> longSent_{0}; // bytes the long bodies handed to the socket
};

TEST_F(WebRequestTest, DownloadsTheBodyAndReportsProgressByContentLength) {
    auto request = WebRequest::get(url("/file"));
    EXPECT_FALSE(request->isDone());
    EXPECT_EQ(request->progress(), 0.0f);

    float last = 0.0f;
    bool monotonic = true;
    // The condition also watches progress on every turn, so a step back between two polls is
    // noticed even if the final numbers are right.
    ASSERT_TRUE(pollUntil([&] {
        monotonic = monotonic && request->progress() >= last;
        last = request->progress();
        // Also stops when the request is done, so one that failed early is reported at once by the
        // checks below and not after the full wait.
        return request->bytesReceived() >= HALF || request->isDone();
    }));
    // Held at half by the server: progress is exactly received / Content-Length and stays put.
    pollFor(20);
    EXPECT_FALSE(request->isDone());
    EXPECT_EQ(request->bytesReceived(), HALF);
    EXPECT_EQ(request->contentLength(), static_cast<std::int64_t>(FILE_SIZE));
    EXPECT_FLOAT_EQ(request->progress(), 0.5f);
    // A request counts as running until it is done, even while no bytes arrive.
    EXPECT_EQ(WebRequest::runningCount(), 1);

    gate_.open();
    ASSERT_TRUE(pollUntil([&] {
        monotonic = monotonic && request->progress() >= last;
        last = request->progress();
        return request->isDone();
    }));
    EXPECT_TRUE(monotonic);
    EXPECT_EQ(request->error(), "");
    EXPECT_EQ(request->status(), 200);
    EXPECT_EQ(request->progress(), 1.0f);
    const std::string expected = body(FILE_SIZE);
    EXPECT_EQ(request->data(), Bytes(expected.begin(), expected.end()));
    EXPECT_EQ(WebRequest::runningCount(), 0);
}

TEST_F(WebRequestTest, UnknownLengthReportsZeroUntilDone) {
    auto request = WebRequest::get(url("/chunked"));
    ASSERT_TRUE(pollUntil([&] { return request->bytesReceived() >= 1000 || request->isDone(); }));
    pollFor(10);
    EXPECT_FALSE(request->isDone());
    // -1 stands for a length the server did not announce.
    EXPECT_EQ(request->contentLength(), -1);
    // 1000 bytes are here, but without a total there is nothing to divide by, so progress stays 0
    // until the end sets it to 1.
    EXPECT_EQ(request->progress(), 0.0f);

    gate_.open();
    ASSERT_TRUE(pollUntil([&] { return request->isDone(); }));
    EXPECT_EQ(request->error(), "");
    EXPECT_EQ(request->data().size(), 2000u);
    EXPECT_EQ(request->progress(), 1.0f);
}

// One way a request can fail. The name becomes part of the test's name, so it may hold only
// letters, digits and underscores.
struct FailureCase {
    const char* name;
    const char* path;     // on the test server; empty = a closed port
    const char* expected; // part of the error text (lower case)
};
// GoogleTest finds this by its name and argument type and prints it for a failing case, in place
// of the raw bytes of the struct.
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << (*c.path ? c.path : "closed port") << ", error with: " << c.expected;
}

class WebRequestFailure : public WebRequestTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(WebRequestFailure, EndsWithAnErrorText) {
    const FailureCase& c = GetParam();
    // The dead-server cases rely on the low-speed limit; one second keeps the test short.
    engine::Settings::instance().set("downloadLowSpeedTimeSeconds", "1");
    const std::string address = *c.path ? url(c.path) : "http://127.0.0.1:" + std::to_string(closedPort()) + "/x";

    const auto started = std::chrono::steady_clock::now();
    auto request = WebRequest::get(address);
    ASSERT_TRUE(pollUntil([&] { return request->isDone(); }));
    const auto took = std::chrono::steady_clock::now() - started;

    std::string error = request->error();
    // Part of the text comes from libcurl, so the comparison ignores case. The lambda takes an
    // unsigned char because tolower is undefined for negative values other than EOF.
    std::transform(error.begin(), error.end(), error.begin(), [](unsigned char ch) { return std::tolower(ch); });
    EXPECT_NE(error.find(c.expected), std::string::npos) << request->error();
    // Progress reaches 1 on failure as well: it says that the request has ended, not that it
    // worked. Callers have to look at error().
    EXPECT_EQ(request->progress(), 1.0f);
    EXPECT_EQ(WebRequest::runningCount(), 0);
    // Well below the 15 s after which the gate lets a silent handler answer, so the client must
    // have given up by itself.
    EXPECT_LT(took, 8s);
}

INSTANTIATE_TEST_SUITE_P(Cases, WebRequestFailure,
                         ::testing::Values(FailureCase{"NotFound", "/missing", "http 404"},
                                           FailureCase{"ServerError", "/broken", "http 500"},
                                           FailureCase{"Refused", "", "connect"},
                                           FailureCase{"EarlyClose", "/early-close", "900 bytes remaining"},
                                           FailureCase{"SilentServer", "/silent", "too slow"},
                                           FailureCase{"StalledBody", "/stall", "too slow"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A temporary folder for the bodies streamed to files, removed with the test.
class WebRequestToFile : public WebRequestTest {
protected:
    void SetUp() override {
        // The server comes first, then the folder.
        WebRequestTest::SetUp();
        // The process id and the test's name keep test programs that run at the same time out of
        // each other's folders.
        dir_ =
            std::filesystem::temp_directory_path() / ("tamberlit-web-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left by an earlier process that had the same id would bring in files this test
        // did not make.
        std::filesystem::remove_all(dir_);
        // The name of a parameterised test holds a slash, which makes one more folder level; this
        // call creates both.
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        // The server stops before the folder goes, the reverse of the order in SetUp.
        WebRequestTest::TearDown();
        std::filesystem::remove_all(dir_);
    }
    std::string file(const std::string& name) const { return (dir_ / name).string(); }
    std::filesystem::path dir_;
};

TEST_F(WebRequestToFile, StreamsTheBodyIntoTheFileAndKeepsNoneInMemory) {
    const std::string path = file("body");
    auto request = WebRequest::getToFile(url("/file"), path);
    // Waits for the half that the server sends before its gate.
    ASSERT_TRUE(pollUntil([&] { return request->bytesReceived() >= HALF || request->isDone(); }));
    pollFor(5);
    // Held at half: what has come is on the disk already.
    EXPECT_EQ(request->bytesReceived(), HALF);
    EXPECT_EQ(engine::Files::size(path), std::optional<std::uint64_t>(HALF));
    EXPECT_FLOAT_EQ(request->progress(), 0.5f);
    // The body is in the file and must not be held a second time in memory, neither here nor after
    // the end.
    EXPECT_TRUE(request->data().empty());

    gate_.open();
    ASSERT_TRUE(pollUntil([&] { return request->isDone(); }));
    EXPECT_EQ(request->error(), "");
    EXPECT_TRUE(request->data().empty());
    // Destroyed before the file is read: only a request that is still running or has failed takes
    // its file with it.
    request.reset(); // a finished request leaves its file
    const std::string expected = body(FILE_SIZE);
    EXPECT_EQ(engine::Files::readAll(path), std::optional<Bytes>(Bytes(expected.begin(), expected.end())));
}

TEST_F(WebRequestToFile, AnEmptyBodyIsAnEmptyFile) {
    const std::string path = file("empty");
    auto request = WebRequest::getToFile(url("/empty"), path);
    ASSERT_TRUE(pollUntil([&] { return request->isDone(); }));
    EXPECT_EQ(request->error(), "");
    // An optional holding 0 means that the file exists and is empty; a missing file would compare
    // unequal.
    EXPECT_EQ(engine::Files::size(path), std::optional<std::uint64_t>(0));
}

// One body that must not be accepted, and whether it goes to a file or to memory.
struct BodyFault {
    const char* name;
    const char* path;
    bool toFile;
    const char* expected; // part of the error text
};
void PrintTo(const BodyFault& c, std::ostream* os) { *os << c.path << (c.toFile ? " to a file" : " in memory"); }

class WebRequestBodyFault : public WebRequestToFile, public ::testing::WithParamInterface<BodyFault> {};

// A body past the limit ends the request, announced or not, without taking the rest of it; a
// body that fails leaves no file behind.
TEST_P(WebRequestBodyFault, EndsTheRequestAndLeavesNoFile) {
    const BodyFault& c = GetParam();
    // Settings are given as text. With a limit of exactly 1048576 bytes, the announced body of
    // 1048577 is one byte too long.
    engine::Settings::instance().set("downloadMaxBytes", std::to_string(ONE_MIB));
    const std::string path = file("body");
    auto request = c.toFile ? WebRequest::getToFile(url(c.path), path) : WebRequest::get(url(c.path));
    ASSERT_TRUE(pollUntil([&] { return request->isDone(); }));
    EXPECT_NE(request->error().find(c.expected), std::string::npos) << request->error();
    // The piece that crosses the limit must not be counted or kept, in memory or on disk.
    EXPECT_LE(request->bytesReceived(), ONE_MIB);
    EXPECT_LE(request->data().size(), ONE_MIB);
    // For the requests kept in memory this holds from the start; for the others it shows that the
    // partial file was removed.
    EXPECT_FALSE(engine::Files::exists(path));
    // The server is stopped within a few pieces of the limit (its socket buffers hold a few more).
    EXPECT_LT(longSent_.load(), 16 * ONE_MIB);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WebRequestBodyFault,
    ::testing::Values(BodyFault{"AnnouncedTooLongInMemory", "/long", false, "longer than the 1048576 bytes"},
                      BodyFault{"AnnouncedTooLongToFile", "/long", true, "longer than the 1048576 bytes"},
                      BodyFault{"EndlessInMemory", "/endless", false, "longer than the 1048576 bytes"},
                      BodyFault{"EndlessToFile", "/endless", true, "longer than the 1048576 bytes"},
                      BodyFault{"ShortToFile", "/early-close", true, "900 bytes remaining"},
                      BodyFault{"NotFoundToFile", "/missing", true, "HTTP 404"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WebRequestToFile, DestroyingARunningRequestRemovesItsFile) {
    const std::string path = file("body");
    auto request = WebRequest::getToFile(url("/file"), path);
    // Half of the body is on disk and the server is held, so the request cannot finish before it
    // is destroyed.
    ASSERT_TRUE(pollUntil([&] { return request->bytesReceived() >= HALF; }));
    // Makes sure there is a file, so that its absence after the reset means something.
    ASSERT_TRUE(engine::Files::exists(path));
    request.reset();
    EXPECT_FALSE(engine::Files::exists(path));
    EXPECT_EQ(WebRequest::runningCount(), 0);
}

TEST_F(WebRequestToFile, AFileThatCannotBeWrittenEndsTheRequest) {
    std::filesystem::create_directories(file("taken")); // a folder where the file would go
    auto request = WebRequest::getToFile(url("/file"), file("taken"));
    // Opened at once, so that only the failing write can end the request early.
    gate_.open();
    ASSERT_TRUE(pollUntil([&] { return request->isDone(); }));
    EXPECT_NE(request->error().find("cannot write"), std::string::npos) << request->error();
    EXPECT_TRUE(std::filesystem::is_directory(file("taken"))) << "what it did not make, it leaves";
}

// The requests run on a library of the test's own; the process's is put back after.
class WebRequestOnLibrary : public WebRequestToFile {
protected:
    void TearDown() override {
        // Set only by tests that called holdTheLoad(). Opening the gate a second time changes
        // nothing, so this also suits tests that opened it themselves.
        if (held_) { // a test that stopped early: its loader must be done with the gate first
            loading_.open();
            // The loader uses the gate and this fixture, so it has to be finished before either is
            // destroyed.
            held_->waitForLoad(20s);
        }
        WebRequest::useLibrary(nullptr);
        WebRequestToFile::TearDown();
    }
    // The requests run on the process's libcurl, loaded by a library of the test's own whose load
    // waits until loading_ opens.
    void holdTheLoad() {
        // The function given here does the loading: it waits for the gate first and then opens the
        // real library.
        held_ = std::make_unique<CurlLibrary>(CurlLibrary::DEFAULT_FILE, [this](const std::string& file) {
            loading_.wait();
            return CurlLibrary::open(file);
        });
        WebRequest::useLibrary(held_.get());
    }
    // Declared before the library, so it is destroyed after it and a load in progress still has
    // its gate.
    Gate loading_;
    std::unique_ptr<CurlLibrary> held_;
};

// libcurl still loading: a request is held, every poll returns at once, and the first poll after
// the load starts it.
TEST_F(WebRequestOnLibrary, ARequestMadeWhileTheLibraryLoadsIsHeldThenRuns) {
    holdTheLoad();
    // Only the load is to hold this request back, not the server.
    gate_.open(); // the server sends the whole file
    auto request = WebRequest::get(url("/file"));
    auto dropped = WebRequest::getToFile(url("/file"), file("dropped"));
    const auto started = std::chrono::steady_clock::now();
    pollFor(50);
    // A poll that waited for the load would be stuck for up to the gate's 15 s, so 5 s tells the
    // two apart even on a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s) << "no poll waited for the library";
    EXPECT_FALSE(request->isDone());
    EXPECT_EQ(request->status(), 0);
    EXPECT_EQ(request->bytesReceived(), 0u);
    EXPECT_EQ(request->progress(), 0.0f);
    EXPECT_EQ(WebRequest::runningCount(), 2) << "a held request counts as running";
    // Dropped before it ever started: it leaves the count at once and, as checked at the end,
    // never makes its file.
    dropped.reset();
    EXPECT_EQ(WebRequest::runningCount(), 1);

    loading_.open();
    ASSERT_TRUE(pollUntil([&] { return request->isDone(); }, 20s));
    EXPECT_EQ(request->error(), "");
    const std::string expected = body(FILE_SIZE);
    EXPECT_EQ(request->data(), Bytes(expected.begin(), expected.end()));
    EXPECT_EQ(WebRequest::runningCount(), 0);
    EXPECT_FALSE(engine::Files::exists(file("dropped")));
}

// An address no request may fetch needs no libcurl to say so: it ends at once, while the library
// is still loading, and leaves the requests that wait for it waiting.
TEST_F(WebRequestOnLibrary, AMalformedAddressEndsAtOnceWhileTheLibraryLoads) {
    holdTheLoad();
    auto waiting = WebRequest::get(url("/missing"));
    // The addresses are std::string so that the last one can hold a zero byte. Its length is given
    // as 20: 18 characters up to the slash, the zero and the x.
    const struct {
        std::string url;
        const char* expected;
    } cases[] = {
        {"file:///etc/hostname", "not an http or https address"},
        {"ftp://127.0.0.1/x", "not an http or https address"},
        {"127.0.0.1/x", "not an http or https address"},
        {"http://127.0.0.1:9/\r\n[error] forged", "control character"},
        {"http://127.0.0.1/a b", "space"},
        {std::string("https://127.0.0.1/\0x", 20), "control character"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto request = WebRequest::getToFile(c.url, file("body"));
        // Checked before any poll, so the constructor call alone has to end the request.
        EXPECT_TRUE(request->isDone());
        EXPECT_NE(request->error().find(c.expected), std::string::npos) << request->error();
        // Polls anyway, to show that a request refused this way is not started later and makes no
        // file.
        pollFor(2);
        EXPECT_FALSE(engine::Files::exists(file("body")));
    }
    EXPECT_FALSE(waiting->isDone());
    // Only the waiting request is counted; those refused were never running.
    EXPECT_EQ(WebRequest::runningCount(), 1);
    loading_.open();
    ASSERT_TRUE(pollUntil([&] { return waiting->isDone(); }, 20s));
    EXPECT_EQ(waiting->error(), "HTTP 404");
    // Upper-case schemes are schemes too.
    auto upper = WebRequest::get("HTTP://127.0.0.1:" + std::to_string(port_) + "/missing");
    ASSERT_TRUE(pollUntil([&] { return upper->isDone(); }));
    EXPECT_EQ(upper->error(), "HTTP 404");
}

// A library that cannot be loaded is one log line; every request ends with its error, those
// made before the failure was known and after, and none leaves a file.
TEST_F(WebRequestOnLibrary, WithoutTheLibraryEveryRequestEndsWithItsError) {
    const std::string notALibrary = file("libcurl.so.4");
    // 64 bytes that are no library, so loading fails even on a machine that has the real one.
    ASSERT_TRUE(engine::Files::writeAllAtomic(notALibrary, Bytes(64, 'x')));
    CurlLibrary library(notALibrary);
    WebRequest::useLibrary(&library);
    engine::LogCapture log;
    gate_.open();
    std::vector<std::unique_ptr<WebRequest>> requests;
    // These two are made while the load may still be under way; the third comes when its failure
    // is known.
    requests.push_back(WebRequest::get(url("/file")));
    requests.push_back(WebRequest::getToFile(url("/file"), file("body")));
    ASSERT_TRUE(pollUntil([&] { return requests[0]->isDone() && requests[1]->isDone(); }, 20s));
    requests.push_back(WebRequest::getToFile(url("/file"), file("later")));
    ASSERT_TRUE(pollUntil([&] { return requests[2]->isDone(); }));

    for (const auto& request : requests) {
        EXPECT_EQ(request->error(), library.error());
        EXPECT_EQ(request->progress(), 1.0f);
        // Status 0 means that no server ever answered.
        EXPECT_EQ(request->status(), 0);
        EXPECT_TRUE(request->data().empty());
    }
    // rfind with position 0 tests for a prefix: the text has to begin with this, and what the
    // loader adds may follow.
    EXPECT_EQ(requests[0]->error().rfind("cannot load libcurl: " + notALibrary, 0), 0u) << requests[0]->error();
    // Three requests failed but the log has one line, so the failure is reported by the library
    // and not by each request.
    EXPECT_EQ(log.count("cannot load libcurl"), 1);
    EXPECT_FALSE(engine::Files::exists(file("body")));
    EXPECT_FALSE(engine::Files::exists(file("later")));
    EXPECT_EQ(WebRequest::runningCount(), 0);
}

TEST_F(WebRequestTest, DestroyingARunningRequestAbortsIt) {
    auto request = WebRequest::get(url("/file"));
    auto other = WebRequest::get(url("/missing"));
    ASSERT_TRUE(pollUntil([&] { return request->bytesReceived() > 0; }));
    // The small reply may or may not have arrived by now, so the expected count depends on it.
    EXPECT_EQ(WebRequest::runningCount(), other->isDone() ? 1 : 2);
    request.reset();
    // Aborting one transfer must leave the other able to finish.
    ASSERT_TRUE(pollUntil([&] { return other->isDone(); }));
    EXPECT_EQ(other->error(), "HTTP 404");
    EXPECT_EQ(WebRequest::runningCount(), 0);
}

// A self-signed certificate must be refused: transfers are only as trustworthy as their peer.
TEST(WebRequestTls, RejectsAnUntrustedCertificate) {
    // The certificate is made by the command line tool; without it the test is skipped, not
    // failed.
    if (std::system("openssl version > /dev/null 2>&1") != 0) GTEST_SKIP() << "openssl command line tool not installed";
    const auto dir = std::filesystem::temp_directory_path() / ("tamberlit-tls-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string cert = (dir / "cert.pem").string(), key = (dir / "key.pem").string();
    // The name in the certificate matches the address used below, and it is valid today, so the
    // missing trusted issuer is what is left to object to. -nodes writes the key without a
    // passphrase, so the server can load it.
    ASSERT_EQ(std::system(("openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout " + key +
                           " -out " + cert + " > /dev/null 2>&1")
                              .c_str()),
              0);

    httplib::SSLServer server(cert.c_str(), key.c_str());
    ASSERT_TRUE(server.is_valid());
    server.set_keep_alive_max_count(1);
    server.Get("/x", [](const httplib::Request&, httplib::Response& res) { res.set_content("secret", "text/plain"); });
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread thread([&] { server.listen_after_bind(); });
    for (int i = 0; i < 500 && !server.is_running(); ++i) std::this_thread::sleep_for(2ms);

    auto request = WebRequest::get("https://127.0.0.1:" + std::to_string(port) + "/x");
    // EXPECT and not ASSERT: returning here would destroy a thread that has not been joined, which
    // ends the whole program.
    EXPECT_TRUE(pollUntil([&] { return request->isDone(); }));
    std::string error = request->error();
    std::transform(error.begin(), error.end(), error.begin(), [](unsigned char ch) { return std::tolower(ch); });
    EXPECT_NE(error.find("certificate"), std::string::npos) << request->error();
    // The connection is refused before a request is sent, so nothing of the page may arrive.
    EXPECT_TRUE(request->data().empty());

    // The thread sits in the server's listening loop, so the server has to stop before the join
    // can return.
    server.stop();
    thread.join();
    std::filesystem::remove_all(dir);
}

TEST_F(WebRequestTest, RefusesOtherSchemes) {
    // A path that exists on many machines, so the empty data below shows that the file was not
    // read.
    auto request = WebRequest::get("file:///etc/hostname");
    ASSERT_TRUE(pollUntil([&] { return request->isDone(); }));
    EXPECT_FALSE(request->error().empty());
    EXPECT_TRUE(request->data().empty());
}

} // namespace
