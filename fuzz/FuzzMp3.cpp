// The MP3 loader on any bytes: songs, trailers and sounds all come through it.
#include <cstddef>
#include <cstdint>

#include "Quiet.hpp"
#include "engine/audio/AudioClip.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quiet();
    (void)engine::AudioClip::loadMp3Memory(data, size, "fuzz");
    return 0;
}
