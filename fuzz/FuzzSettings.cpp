// The settings reader on any file: every kind of read, on keys the game uses and on one it does not.
// The reader takes a path, so each input is written to this process's own scratch file first.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <unistd.h>

#include "Quiet.hpp"
#include "engine/Settings.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quiet();
    static const std::string path = "/tmp/tamberlit-fuzz-settings-" + std::to_string(::getpid()) + ".json";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const engine::Settings settings(path);
    for (const char* key :
         {"contentBaseUrl", "adsFillRate", "adsLoadDelaySeconds", "windowDpi", "chartMaxBytes", "a"}) {
        (void)settings.getString(key, "fallback");
        (void)settings.getInt(key, 7);
        (void)settings.getFloat(key, 0.5f);
    }
    (void)settings.byteCap(engine::Settings::CHART_MAX_BYTES);
    (void)settings.byteCap(engine::Settings::INPUT_SCRIPT_MAX_BYTES);
    return 0;
}
