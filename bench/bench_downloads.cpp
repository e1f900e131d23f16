// What a download and a bundle entry cost in heap: a 64 MiB body from a loopback server streamed
// to a file against the same body held in memory, and a bundle entry read whole, honest against
// one whose deflate stream inflates far past the size it declares. The server runs in a child
// process, so that only the game's side is counted (HeapCounter.hpp). And what the check of a
// downloaded bundle costs in time, against loading one song from it.
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "HeapCounter.hpp"
#include "content/BundlePacker.hpp"
#include "content/DownloadChecks.hpp"
#include "content/Encryption.hpp"
#include "engine/ContentBundle.hpp"
#include "engine/Files.hpp"
#include "engine/Log.hpp"
#include "engine/Settings.hpp"
#include "engine/WebRequest.hpp"

namespace {

constexpr std::size_t MIB = std::size_t{1} << 20;
constexpr std::size_t BODY = 64 * MIB; // bytes

// An HTTP server in a forked child serving BODY bytes at /body, made as they are sent.
class BodyServer {
public:
    BodyServer() {
        // Bound before the fork, so the port is known here and connections queue until the child
        // takes them; the child is forked while this process has no other thread.
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) throw std::runtime_error("cannot bind a loopback port");
        server_.Get("/body", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(
                BODY, "application/octet-stream", [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    static const std::string piece(256 * 1024, 'b');
                    return sink.write(piece.data(), std::min({length, piece.size(), BODY - offset}));
                });
        });
        child_ = ::fork();
        if (child_ == 0) {
            server_.listen_after_bind();
            ::_exit(0);
        }
        if (child_ < 0) throw std::runtime_error("cannot fork the server");
    }
    ~BodyServer() {
        ::kill(child_, SIGKILL);
        ::waitpid(child_, nullptr, 0);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/body"; }

private:
    httplib::Server server_;
    pid_t child_ = -1;
    int port_ = 0;
};

BodyServer& server() {
    static BodyServer s;
    return s;
}

std::string scratch() {
    static const std::string dir = [] {
        const auto d =
            std::filesystem::temp_directory_path() / ("tamberlit-bench-downloads-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d.string();
    }();
    return dir;
}

void runToTheEnd(engine::WebRequest& request, benchmark::State& state) {
    while (!request.isDone()) {
        engine::WebRequest::pollAll();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (!request.error().empty() || request.bytesReceived() != BODY) state.SkipWithError(request.error().c_str());
}

void reportPeak(benchmark::State& state, std::size_t worstPeak, std::size_t payload) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * payload));
    state.counters["peak_heap_MB"] = static_cast<double>(worstPeak) / static_cast<double>(MIB);
    state.counters["peak_per_byte"] = static_cast<double>(worstPeak) / static_cast<double>(payload);
}

// How the game downloads a bundle: the body goes to the disk as it comes.
void BM_DownloadToFile(benchmark::State& state) {
    const std::string url = server().url();
    const std::string path = scratch() + "/body.part";
    std::size_t worstPeak = 0;
    for (auto _ : state) {
        const heapcount::PeakSince heap;
        auto request = engine::WebRequest::getToFile(url, path);
        runToTheEnd(*request, state);
        worstPeak = std::max(worstPeak, heap.bytes());
        engine::Files::remove(path);
    }
    reportPeak(state, worstPeak, BODY);
}
BENCHMARK(BM_DownloadToFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: the same body held in memory, as every download once was.
void BM_DownloadToMemory(benchmark::State& state) {
    const std::string url = server().url();
    std::size_t worstPeak = 0;
    for (auto _ : state) {
        const heapcount::PeakSince heap;
        auto request = engine::WebRequest::get(url);
        runToTheEnd(*request, state);
        worstPeak = std::max(worstPeak, heap.bytes());
    }
    reportPeak(state, worstPeak, BODY);
}
BENCHMARK(BM_DownloadToMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same archive with `entry` declaring `size` bytes in both of its headers (no archive comment,
// sizes under 4 GiB, as the packer writes them).
engine::Bytes declaring(engine::Bytes zip, const std::string& entry, std::uint32_t size) {
    const auto get = [&](std::size_t at, int n) {
        std::uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i) v = v << 8 | zip[at + static_cast<std::size_t>(i)];
        return v;
    };
    const auto put = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) zip[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    std::size_t at = get(zip.size() - 22 + 16, 4); // the central directory
    while (get(at, 4) == 0x02014b50) {
        const std::uint32_t nameLength = get(at + 28, 2);
        if (std::string(reinterpret_cast<const char*>(&zip[at + 46]), nameLength) == entry) {
            put(at + 24, size);
            put(get(at + 42, 4) + 22, size);
            break;
        }
        at += 46 + nameLength + get(at + 30, 2) + get(at + 32, 2);
    }
    return zip;
}

struct EntryCase {
    const char* name;
    bool stored;           // a stored MP3, or a deflated chart of spaces
    std::uint32_t declare; // bytes the entry claims; 0: what it holds
};
constexpr EntryCase ENTRY_CASES[] = {
    {"an honest stored MP3", true, 0},
    {"an honest deflated chart", false, 0},
    {"a deflated chart declaring 1 MiB", false, MIB},
};

// readAll of one 64 MiB entry. Its peak heap per byte it declares: about 1 for an honest entry (the
// archive's own size is taken at once, then the buffer grows with what comes out), and for one
// that lies, a small multiple of what it declares, never what its stream would inflate to.
void BM_ReadBundleEntry(benchmark::State& state) {
    const EntryCase& c = ENTRY_CASES[state.range(0)];
    state.SetLabel(c.name);
    const std::string entry = c.stored ? "Song.mp3" : "Song.chart.json";
    engine::Bytes zip = *tools::BundlePacker::pack({{entry, engine::Bytes(BODY, ' ')}});
    if (c.declare) zip = declaring(std::move(zip), entry, c.declare);
    engine::Settings::instance().set("bundleEntryMaxBytes", std::to_string(128 << 20));
    auto bundle = engine::ContentBundle::loadFromMemory(zip, "bench");
    if (!bundle) {
        state.SkipWithError("the bundle does not open");
        return;
    }
    engine::Log::setLevel("error"); // the lying entry says so on every read
    std::size_t worstPeak = 0;
    for (auto _ : state) {
        const heapcount::PeakSince heap;
        auto bytes = bundle->readAll(entry);
        worstPeak = std::max(worstPeak, heap.bytes());
        if (c.declare ? bytes.has_value() : !bytes || bytes->size() != BODY) state.SkipWithError("unexpected read");
        benchmark::DoNotOptimize(bytes);
    }
    engine::Log::setLevel("info");
    reportPeak(state, worstPeak, c.declare ? c.declare : BODY);
    bundle->unload(false);
}
BENCHMARK(BM_ReadBundleEntry)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

const std::string SERVED_BUNDLE =
    TAMBERLIT_BINARY_DIR "/content/asset_bundle/korvane/music/asset_qx_lumarine_encrypted";

// The check a downloaded bundle passes before it is kept, on the build's own bundle (every song
// in one): it runs in one frame of the loading screen.
void BM_CheckDownloadedBundle(benchmark::State& state) {
    if (!engine::Files::exists(SERVED_BUNDLE)) {
        state.SkipWithError("build the tamberlit_resources target first");
        return;
    }
    for (auto _ : state) {
        const std::string wrong = DownloadChecks::openableBundle(SERVED_BUNDLE);
        if (!wrong.empty()) state.SkipWithError(wrong.c_str());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * *engine::Files::size(SERVED_BUNDLE)));
}
BENCHMARK(BM_CheckDownloadedBundle)->Unit(benchmark::kMillisecond);

// The reference: what loading one song from the same bundle costs anyway (decipher, open, chart
// and its MP3 read and decoded).
void BM_LoadSongFromBundle(benchmark::State& state) {
    if (!engine::Files::exists(SERVED_BUNDLE)) {
        state.SkipWithError("build the tamberlit_resources target first");
        return;
    }
    for (auto _ : state) {
        auto plain = Encryption::Decrypt(SERVED_BUNDLE);
        auto bundle = engine::ContentBundle::loadFromMemory(std::move(plain.bytes), "bench");
        auto chart = bundle ? bundle->loadChart("MordanaInst") : nullptr;
        if (!chart) state.SkipWithError("the song does not load");
        benchmark::DoNotOptimize(chart);
        if (bundle) bundle->unload(true);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * *engine::Files::size(SERVED_BUNDLE)));
}
BENCHMARK(BM_LoadSongFromBundle)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
