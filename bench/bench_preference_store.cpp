// The preference store when another process holds its file: how long a write and the first start's
// records keep the main thread, each beside the same work on a free file. A held lock costs one
// wait of PreferenceStore::DEFAULT_LOCK_WAIT_MS (50 ms), then nothing until the retry interval has
// passed; and what a damaged store of 1,000 rows costs the open that salvages it.
#include <filesystem>
#include <optional>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "catalogue/GameManagers.hpp"
#include "catalogue/SongCatalogue.hpp"
#include "engine/PreferenceStore.hpp"
#include "engine/StoreFixtures.hpp"

namespace fs = std::filesystem;

namespace {

fs::path folder(const std::string& what) {
    const fs::path dir =
        fs::temp_directory_path() / ("tamberlit-bench-prefs-" + what + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    return dir;
}

std::string fileIn(const fs::path& dir) { return (dir / engine::PreferenceStore::FILE_NAME).string(); }

// One write that must try the file: range(0) 1 while another process holds its write lock.
void BM_WriteThatTriesTheFile(benchmark::State& state) {
    const fs::path dir = folder("write");
    engine::PreferenceStore store;
    if (!store.open(dir.string())) return state.SkipWithError("cannot open the store");
    std::optional<storefixtures::WriteLockHolder> other;
    if (state.range(0)) other.emplace(fileIn(dir));
    int value = 0;
    for (auto _ : state) {
        store.setInt("PREF_TOTAL_MUSIC_NOTE", ++value);
        benchmark::DoNotOptimize(store.flush()); // tries now, past the retry interval
    }
    other.reset();
    store.close();
    fs::remove_all(dir);
}
BENCHMARK(BM_WriteThatTriesTheFile)->Arg(0)->Arg(1)->ArgName("locked")->Unit(benchmark::kMillisecond);

// A write soon after the file refused one: kept in memory without waiting again.
void BM_WriteSoonAfterARefusal(benchmark::State& state) {
    const fs::path dir = folder("refused");
    engine::PreferenceStore store;
    if (!store.open(dir.string())) return state.SkipWithError("cannot open the store");
    storefixtures::WriteLockHolder other(fileIn(dir));
    store.setInt("PREF_TOTAL_MUSIC_NOTE", 0); // refused: the next writes wait no more
    int value = 0;
    for (auto _ : state) store.setInt("PREF_TOTAL_MUSIC_NOTE", ++value);
    other.release();
    store.close();
    fs::remove_all(dir);
}
BENCHMARK(BM_WriteSoonAfterARefusal)->Unit(benchmark::kMicrosecond);

// The first start's 19 records on a fresh store: range(0) 1 while another process holds the file.
void BM_FirstStart(benchmark::State& state) {
    const fs::path dir = folder("first-start");
    engine::PreferenceStore::reopen(dir.string());
    GameManagers gm;
    for (auto _ : state) {
        state.PauseTiming();
        engine::PreferenceStore::instance().deleteAll();
        std::optional<storefixtures::WriteLockHolder> other;
        if (state.range(0)) other.emplace(fileIn(dir));
        state.ResumeTiming();
        SongCatalogue catalogue;
        catalogue.build(gm);
        state.PauseTiming();
        other.reset();
        engine::PreferenceStore::instance().flush();
        state.ResumeTiming();
    }
    engine::PreferenceStore::instance().close();
    fs::remove_all(dir);
}
BENCHMARK(BM_FirstStart)->Arg(0)->Arg(1)->ArgName("locked")->Unit(benchmark::kMillisecond);

// Opening a store of 1,000 rows: range(0) 1 with a page in the middle of the file overwritten, so
// the open moves it aside and salvages row by row.
void BM_OpenAThousandRows(benchmark::State& state) {
    const fs::path dir = folder("open");
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(dir);
        {
            engine::PreferenceStore store;
            if (!store.open(dir.string())) return state.SkipWithError("cannot open the store");
            const engine::PreferenceStore::Batch together(store);
            for (int i = 0; i < 1000; ++i) store.setString("PREF_MODE_INFO" + std::to_string(i), std::string(120, 'r'));
        }
        if (state.range(0))
            storefixtures::overwritePage(fileIn(dir), storefixtures::pagesOf(fileIn(dir)).back().number / 2);
        state.ResumeTiming();
        engine::PreferenceStore store;
        benchmark::DoNotOptimize(store.open(dir.string()));
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_OpenAThousandRows)->Arg(0)->Arg(1)->ArgName("damaged")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
