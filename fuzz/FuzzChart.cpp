// The chart reader on any text. Its audio is a short silent clip, so the fuzzer spends its time in
// the reader and the checks against the clip's length, not in a decoder.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Quiet.hpp"
#include "engine/audio/AudioClip.hpp"
#include "engine/timeline/Chart.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quiet();
    static const auto clip = engine::AudioClip::fromPcm(std::vector<std::int16_t>(2 * 44100, 0), 44100, 2, "silence");
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto chart = engine::Chart::parse(
        text, [](const std::string&) { return clip; }, "fuzz", &error);
    if (chart)
        for (const auto& track : chart->tracks()) (void)chart->track(track.id());
    return 0;
}
