/*
 * Renders each design from GameSounds::all() to 16-bit PCM, encodes it as MP3 in memory and writes
 * it under the resources folder. One renderer serves the whole run. The first failure ends the run
 * with its reason in error, when the caller passed one, and the files already written stay on
 * disk.
 */
#include "sounds/SoundBuilder.hpp"

#include <filesystem>
#include <sstream>

#include "engine/Files.hpp"
#include "lib/Mp3Encoder.hpp"
#include "sounds/GameSounds.hpp"
#include "sounds/SoundRenderer.hpp"

namespace tools {

bool SoundBuilder::run(const Options& options, std::string* error) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(options.resourcesDir) / GameSounds::FOLDER;
    std::error_code ec;
    fs::create_directories(dir, ec);
    const SoundRenderer renderer;
    for (const SoundDesign& design : GameSounds::all()) {
        std::vector<std::int16_t> pcm;
        if (!renderer.render(design, pcm, error)) return false;
        const auto mp3 = encodeMp3ToMemory(pcm, SoundRenderer::SAMPLE_RATE, SoundRenderer::CHANNELS, BITRATE_KBPS);
        const fs::path path = dir / (design.name + ".mp3");
        // An empty buffer counts as a failed encode; testing it before the write keeps an empty
        // file from replacing an existing sound.
        if (mp3.empty()) {
            if (error) *error = design.name + ": MP3 encoding failed";
            return false;
        }
        if (!engine::Files::writeAllAtomic(path.string(), mp3.data(), mp3.size())) {
            if (error) *error = "cannot write " + path.string();
            return false;
        }
        if (options.progress) {
            std::ostringstream line;
            line.setf(std::ios::fixed);
            line.precision(2);
            line << GameSounds::FOLDER << '/' << design.name << ".mp3: " << design.seconds << " s"
                 << (design.loop ? ", loop" : "") << ", " << mp3.size() << " bytes";
            options.progress(line.str());
        }
    }
    return true;
}

} // namespace tools
