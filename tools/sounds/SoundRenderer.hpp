#pragma once
// Renders a sound design with the song synth: one-shots cut to length and faded, loops folded
// so their end joins their start. Deterministic: the same design gives the same samples.
#include <cstdint>
#include <string>
#include <vector>

#include "compose/SynthRenderer.hpp"
#include "sounds/SoundDesign.hpp"

namespace tools {

class SoundRenderer {
public:
    static constexpr int SAMPLE_RATE = SynthRenderer::SAMPLE_RATE;
    static constexpr int CHANNELS = SynthRenderer::CHANNELS;
    // How long a loop is rendered past its end for the fold; longer than any release and the reverb.
    static constexpr double LOOP_TAIL_SECONDS = 6.0;

    explicit SoundRenderer(std::string soundFont = TAMBERLIT_SOUNDFONT);

    // Interleaved stereo 16-bit PCM of exactly round(design.seconds * 44100) frames.
    bool render(const SoundDesign& design, std::vector<std::int16_t>& pcm, std::string* error = nullptr) const;

    static std::int64_t framesOf(double seconds);

private:
    SynthRenderer synth_;
};

} // namespace tools
