#pragma once
// A composed song: the note list of every voice on a tick grid, plus the mapping from ticks to
// audio samples that both the renderer and the chart use, which is what keeps charts exact.
#include <cstdint>
#include <vector>

#include "compose/SongStyle.hpp"

namespace tools {

enum class Voice { Lead, Answer, Chords, Bass, Drums };

struct Note {
    Voice voice = Voice::Lead;
    int key = 60;       // MIDI key
    int velocity = 100; // 1..127
    int startTick = 0;
    int lengthTicks = 0;
    bool sustained = false; // a lead note meant to be held (a hold in the chart)
};

struct Composition {
    static constexpr int TICKS_PER_BEAT = 12;
    static constexpr int TICKS_PER_BAR = 4 * TICKS_PER_BEAT;
    static constexpr int SLOT_TICKS = TICKS_PER_BEAT / 2; // one eighth note
    static constexpr int SAMPLE_RATE = 44100;
    // FluidSynth applies events at the start of its 64-sample blocks; placing every event on a
    // block boundary makes the sound start exactly at the sample the chart names.
    static constexpr std::int64_t SAMPLE_QUANTUM = 64;
    static constexpr double TAIL_SECONDS = 1.5; // silence and reverb after the last note

    SongStyle style;
    std::vector<Note> notes; // in start order
    int endTick = 0;         // end of the last note

    static int channelOf(Voice voice);

    double secondsPerTick() const { return 60.0 / (style.bpm * TICKS_PER_BEAT); }
    // Sample at which a tick sounds, on the synth's block grid.
    std::int64_t tickToSample(int tick) const;
    std::int64_t lengthSamples() const;
    double lengthSeconds() const { return static_cast<double>(lengthSamples()) / SAMPLE_RATE; }

    // Drops everything that starts at or after `seconds` and cuts notes that ring past it.
    void truncate(double seconds);
};

} // namespace tools
