#pragma once
// Writes every game sound as MP3 into <resources>/Sounds/, with the songs' encoder (LAME info
// frame over the first frame, so gapless decoding gives back exactly the rendered length).
#include <functional>
#include <string>

namespace tools {

class SoundBuilder {
public:
    static constexpr int BITRATE_KBPS = 128;

    struct Options {
        std::string resourcesDir;                         // the sounds go into its Sounds/ folder
        std::function<void(const std::string&)> progress; // one line per written sound
    };

    static bool run(const Options& options, std::string* error = nullptr);
};

} // namespace tools
