// Bundle cipher throughput on a 20 MB bundle, the openssl command line on the same file for
// comparison, and the peak heap a Decrypt call needs (counted by HeapCounter.hpp). The content
// tool's decipher as a process, next to `openssl enc -d` with the same key and IV in the same run:
// time and peak memory, at two bundle sizes to show the memory stays the same.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "HeapCounter.hpp"
#include "content/Encryption.hpp"
#include "engine/Files.hpp"

// ---- Fixture data --------------------------------------------------------------------------------

namespace {

const std::string PASS = "Bn4rW7tE";
const std::string SALT_HEX = "3c9a0e51f7d2846b1a5fe03c27";
constexpr std::size_t BUNDLE_SIZE = 20u * 1024u * 1024u; // bytes

struct Fixture {
    std::string dir;
    std::string cipherFile;
    engine::Bytes salt;
    std::string keyHex, ivHex;
    std::size_t cipherSize = 0;

    Fixture() {
        dir = (std::filesystem::temp_directory_path() / ("tamberlit-bench-cipher-" + std::to_string(::getpid())))
                  .string();
        std::filesystem::create_directories(dir);
        salt = *Encryption::SaltFromHex(SALT_HEX);
        engine::Bytes plain(BUNDLE_SIZE);
        std::mt19937 rng(5);
        for (auto& b : plain) b = static_cast<std::uint8_t>(rng());
        auto cipher = Encryption::Encrypt(std::move(plain), PASS, salt);
        cipherSize = cipher.bytes.size();
        cipherFile = dir + "/bundle";
        // Every benchmark reads this file: without it there is nothing to measure.
        if (!cipher.ok() || !engine::Files::writeAllAtomic(cipherFile, cipher.bytes))
            throw std::runtime_error("cannot write the enciphered bundle " + cipherFile + " " + cipher.error);

        const auto keyIv = Encryption::DeriveKeyAndIv(PASS, salt);
        auto hex = [](const std::uint8_t* p, std::size_t n) {
            static const char* d = "0123456789abcdef";
            std::string s;
            for (std::size_t i = 0; i < n; ++i) {
                s += d[p[i] >> 4];
                s += d[p[i] & 15];
            }
            return s;
        };
        keyHex = hex(keyIv.key.data(), keyIv.key.size());
        ivHex = hex(keyIv.iv.data(), keyIv.iv.size());
    }
    ~Fixture() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// ---- Benchmarks ----------------------------------------------------------------------------------

// What the chart loader does: read the file, derive, decipher, unpad.
void BM_DecryptFile(benchmark::State& state) {
    Fixture& f = fixture();
    std::size_t worstPeak = 0;
    for (auto _ : state) {
        const heapcount::PeakSince heap;
        auto r = Encryption::Decrypt(f.cipherFile, PASS, f.salt);
        worstPeak = std::max(worstPeak, heap.bytes());
        if (!r.ok()) state.SkipWithError(r.error.c_str());
        benchmark::DoNotOptimize(r.bytes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.cipherSize));
    state.counters["peak_heap_MB"] = static_cast<double>(worstPeak) / (1024.0 * 1024.0);
    state.counters["peak_per_file_byte"] = static_cast<double>(worstPeak) / static_cast<double>(f.cipherSize);
}
BENCHMARK(BM_DecryptFile)->Unit(benchmark::kMillisecond);

// The same with the file read into a buffer sized up front: shows what the file read costs in
// BM_DecryptFile (time and peak) compared with the cipher itself.
void BM_DecryptAfterSizedRead(benchmark::State& state) {
    Fixture& f = fixture();
    std::size_t worstPeak = 0;
    for (auto _ : state) {
        const heapcount::PeakSince heap;
        std::ifstream in(f.cipherFile, std::ios::binary);
        engine::Bytes bytes(std::filesystem::file_size(f.cipherFile));
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        auto r = Encryption::DecryptBytes(std::move(bytes), PASS, f.salt);
        worstPeak = std::max(worstPeak, heap.bytes());
        if (!r.ok()) state.SkipWithError(r.error.c_str());
        benchmark::DoNotOptimize(r.bytes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.cipherSize));
    state.counters["peak_heap_MB"] = static_cast<double>(worstPeak) / (1024.0 * 1024.0);
    state.counters["peak_per_file_byte"] = static_cast<double>(worstPeak) / static_cast<double>(f.cipherSize);
}
BENCHMARK(BM_DecryptAfterSizedRead)->Unit(benchmark::kMillisecond);

// The cipher alone, on bytes already in memory (the copy is not timed).
void BM_DecryptBytes(benchmark::State& state) {
    Fixture& f = fixture();
    const engine::Bytes cipher = *engine::Files::readAll(f.cipherFile);
    for (auto _ : state) {
        state.PauseTiming();
        engine::Bytes copy = cipher;
        state.ResumeTiming();
        auto r = Encryption::DecryptBytes(std::move(copy), PASS, f.salt);
        benchmark::DoNotOptimize(r.bytes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.cipherSize));
}
BENCHMARK(BM_DecryptBytes)->Unit(benchmark::kMillisecond);

// The same file through `openssl enc -d`, process start included, for scale.
void BM_OpensslCommandLine(benchmark::State& state) {
    Fixture& f = fixture();
    if (std::system("openssl version > /dev/null 2>&1") != 0) {
        state.SkipWithError("openssl command line tool not installed");
        return;
    }
    const std::string command =
        "openssl enc -d -aes-256-cbc -K " + f.keyHex + " -iv " + f.ivHex + " -in " + f.cipherFile + " -out /dev/null";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int rc = std::system(command.c_str());
        const auto end = std::chrono::steady_clock::now();
        if (rc != 0) state.SkipWithError("openssl enc -d failed");
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.cipherSize));
}
BENCHMARK(BM_OpensslCommandLine)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DeriveKeyAndIv(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) benchmark::DoNotOptimize(Encryption::DeriveKeyAndIv(PASS, f.salt));
}
BENCHMARK(BM_DeriveKeyAndIv)->Unit(benchmark::kMicrosecond);

// ---- Processes -----------------------------------------------------------------------------------

struct ProcessRun {
    double seconds = 0; // wall time from start to exit
    double peakMiB = 0; // the child's peak resident memory
    bool ok = false;    // exited with status 0
};

// Runs `args` through run-measured (by popen: each word single-quoted, so none may hold a quote), which reports the
// command's own time and peak memory (measured from this process, every child would start from this benchmark's size).
ProcessRun runProcess(const std::vector<std::string>& args) {
    std::string command = std::string(TAMBERLIT_BINARY_DIR) + "/bench/run-measured";
    for (const auto& a : args) command += " '" + a + "'";
    ProcessRun run;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return run;
    long peakKiB = 0;
    int status = -1;
    if (std::fscanf(p, "%lf %ld %d", &run.seconds, &peakKiB, &status) == 3) {
        run.peakMiB = static_cast<double>(peakKiB) / 1024.0;
        run.ok = status == 0;
    }
    run.ok = pclose(p) == 0 && run.ok;
    return run;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// `tamberlit-content decipher` and `openssl enc -d` on the same bundle, one after the other in
// every iteration, each writing a new file (removed, untimed, before the next run). The timed
// figure is the tool's; the counters put both medians side by side: speed_vs_openssl above 1
// means the tool deciphers faster as a process, start-up included.
void BM_DecipherProcessVsOpenssl(benchmark::State& state) {
    Fixture& f = fixture();
    const std::string tool = std::string(TAMBERLIT_BINARY_DIR) + "/tools/tamberlit-content";
    const std::string openssl = "/usr/bin/openssl";
    if (access(tool.c_str(), X_OK) != 0 || access(openssl.c_str(), X_OK) != 0) {
        state.SkipWithError("needs build/tools/tamberlit-content and /usr/bin/openssl");
        return;
    }
    // A bundle of the asked size, enciphered by the tool itself.
    const std::size_t size = static_cast<std::size_t>(state.range(0));
    const std::string plainFile = f.dir + "/plain-" + std::to_string(size);
    const std::string cipherFile = f.dir + "/bundle-" + std::to_string(size);
    {
        engine::Bytes plain(size);
        std::mt19937 rng(11);
        for (auto& b : plain) b = static_cast<std::uint8_t>(rng());
        if (!engine::Files::writeAllAtomic(plainFile, plain) ||
            !runProcess({tool, "encipher", plainFile, cipherFile, "--pass", PASS, "--salt", SALT_HEX}).ok) {
            state.SkipWithError("cannot encipher the bundle with the tool");
            return;
        }
    }
    const std::string out = f.dir + "/deciphered";
    std::vector<double> toolSeconds, opensslSeconds, toolPeak, opensslPeak;
    for (auto _ : state) {
        std::remove(out.c_str());
        const ProcessRun ours = runProcess({tool, "decipher", cipherFile, out, "--pass", PASS, "--salt", SALT_HEX});
        std::remove(out.c_str());
        const ProcessRun theirs = runProcess(
            {openssl, "enc", "-d", "-aes-256-cbc", "-K", f.keyHex, "-iv", f.ivHex, "-in", cipherFile, "-out", out});
        if (!ours.ok || !theirs.ok) {
            state.SkipWithError("a decipher failed");
            break;
        }
        state.SetIterationTime(ours.seconds);
        toolSeconds.push_back(ours.seconds);
        opensslSeconds.push_back(theirs.seconds);
        toolPeak.push_back(ours.peakMiB);
        opensslPeak.push_back(theirs.peakMiB);
    }
    std::remove(out.c_str());
    std::remove(plainFile.c_str());
    std::remove(cipherFile.c_str());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (size + 16)));
    const double ourMedian = median(toolSeconds);
    state.counters["tool_ms"] = ourMedian * 1000.0;
    state.counters["openssl_ms"] = median(opensslSeconds) * 1000.0;
    state.counters["speed_vs_openssl"] = ourMedian > 0 ? median(opensslSeconds) / ourMedian : 0.0;
    state.counters["tool_peak_MiB"] = median(toolPeak);
    state.counters["openssl_peak_MiB"] = median(opensslPeak);
}
// 4 MiB and a bundle the size of the largest song's (22.5 MB).
BENCHMARK(BM_DecipherProcessVsOpenssl)->Arg(4 << 20)->Arg(22527488)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
