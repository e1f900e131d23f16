// The MP3 loader on any bytes, and the decode of whatever it accepts: songs, trailers and sounds all
// come through it (a load only scans the frames; the samples come at the first play).
#include <cstddef>
#include <cstdint>

#include "Quiet.hpp"
#include "engine/audio/AudioClip.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quiet();
    if (const auto clip = engine::AudioClip::loadMp3Memory(data, size, "fuzz")) (void)clip->pcm();
    return 0;
}
