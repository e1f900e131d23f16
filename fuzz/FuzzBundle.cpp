// A deciphered bundle: opened from memory, every entry read (and checked whole), and every chart in it loaded with its
// audio, as the game does with a downloaded song.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Quiet.hpp"
#include "engine/ContentBundle.hpp"
#include "engine/timeline/Chart.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quiet();
    constexpr const char* CHART_SUFFIX = ".chart.json";
    auto bundle = engine::ContentBundle::loadFromMemory(engine::Bytes(data, data + size), "fuzz");
    if (!bundle) return 0;
    for (const std::string& entry : bundle->entryNames()) {
        (void)bundle->readAll(entry);
        const std::size_t at = entry.rfind(CHART_SUFFIX);
        if (at != std::string::npos && at + std::char_traits<char>::length(CHART_SUFFIX) == entry.size())
            (void)bundle->loadChart(entry.substr(0, at));
    }
    (void)bundle->verifyAll();
    bundle->unload(true);
    return 0;
}
