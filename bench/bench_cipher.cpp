// Bundle cipher throughput on a 20 MB bundle, the openssl command line on the same file for
// comparison, and the peak heap a Decrypt call needs (counted by HeapCounter.hpp).
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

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

} // namespace

BENCHMARK_MAIN();
