#pragma once
// Offline rendering of a composition with FluidSynth and a General MIDI soundfont, without an audio
// driver: note-ons and note-offs are applied between blocks at their exact sample positions.
// Each renderer owns its synth, so several can run on different threads.
#include <cstdint>
#include <string>
#include <vector>

#include "compose/Composition.hpp"

namespace tools {

class SynthRenderer {
public:
    static constexpr int CHANNELS = 2;

    explicit SynthRenderer(std::string soundFont = TAMBERLIT_SOUNDFONT);

    // Interleaved stereo 16-bit PCM of composition.lengthSamples() frames at 44.1 kHz, peak
    // normalised. False (with *error) if the soundfont or synth cannot be set up.
    [[nodiscard]] bool render(const Composition& composition, std::vector<std::int16_t>& pcm,
                              std::string* error = nullptr) const;

private:
    std::string soundFont_;
};

} // namespace tools
