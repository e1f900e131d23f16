#pragma once
// Offline rendering with FluidSynth and a General MIDI soundfont, without an audio driver:
// note-ons and note-offs are applied between blocks at their exact sample positions. Songs come in
// as compositions; anything else (the game's short sounds) as channels and notes on the sample grid.
// Each renderer owns its synth, so several can run on different threads.
#include <cstdint>
#include <string>
#include <vector>

#include "compose/Composition.hpp"

namespace tools {

// One MIDI channel's instrument and mix.
struct SynthChannel {
    int channel = 0;  // 0..15; 9 is the drum channel
    int bank = 0;     // 128: drum kits
    int program = 0;  // General MIDI program (0-based), or the kit's preset
    int volume = 100; // CC 7
    int pan = 64;     // CC 10
    int reverb = 40;  // CC 91
    int chorus = 0;   // CC 93
};

struct SynthNote {
    std::int64_t onSample = 0;
    std::int64_t offSample = 0; // after onSample
    int channel = 0;
    int key = 60;
    int velocity = 100;
};

// Stereo float mix straight from the synth, before normalisation.
struct StereoMix {
    std::vector<float> left;
    std::vector<float> right;
    std::int64_t frames() const { return static_cast<std::int64_t>(left.size()); }
};

class SynthRenderer {
public:
    static constexpr int CHANNELS = 2;
    static constexpr int SAMPLE_RATE = Composition::SAMPLE_RATE;

    explicit SynthRenderer(std::string soundFont = TAMBERLIT_SOUNDFONT);

    // Interleaved stereo 16-bit PCM of composition.lengthSamples() frames at 44.1 kHz, peak
    // normalised. False (with *error) if the soundfont or synth cannot be set up.
    [[nodiscard]] bool render(const Composition& composition, std::vector<std::int16_t>& pcm,
                              std::string* error = nullptr) const;

    // `frames` frames of the notes played on the channels, at 44.1 kHz. A note sounds from the
    // start of the synth's 64-sample block at or after its onSample.
    bool renderMix(const std::vector<SynthChannel>& channels, const std::vector<SynthNote>& notes, std::int64_t frames,
                   StereoMix& mix, std::string* error = nullptr) const;

    // Interleaved 16-bit PCM scaled so the loudest sample reaches `peakLevel` (linear, full scale 1),
    // amplifying at most `maxGain` times so a near-silent mix stays quiet. No dither: the same
    // floats always give the same samples.
    static std::vector<std::int16_t> toPcm16(const StereoMix& mix, float peakLevel, float maxGain);

private:
    std::string soundFont_;
};

} // namespace tools
