/*
 * Converts between the composition's tick grid and audio samples, and cuts a song to a given
 * length. Positions come from the absolute tick, so rounding errors never add up.
 */
#include "compose/Composition.hpp"

#include <algorithm>
#include <cmath>

namespace tools {

int Composition::channelOf(Voice voice) {
    switch (voice) {
    case Voice::Lead:
        return 0;
    case Voice::Answer:
        return 1;
    case Voice::Chords:
        return 2;
    case Voice::Bass:
        return 3;
    case Voice::Drums:
        return 9;
    }
    // Reached only for a value outside the enumerators.
    return 0;
}

std::int64_t Composition::tickToSample(int tick) const {
    // At 90 BPM tick 1 is exactly 2450 samples, or 38.28 blocks, and becomes 2432.
    const double exact = tick * secondsPerTick() * SAMPLE_RATE;
    const auto blocks = static_cast<std::int64_t>(std::llround(exact / static_cast<double>(SAMPLE_QUANTUM)));
    return blocks * SAMPLE_QUANTUM;
}

std::int64_t Composition::lengthSamples() const {
    const auto tail = static_cast<std::int64_t>(TAIL_SECONDS * SAMPLE_RATE);
    return tickToSample(endTick) + tail;
}

void Composition::truncate(double seconds) {
    const int limit = static_cast<int>(seconds / secondsPerTick());
    // Erasing first leaves every cut note at least one tick.
    notes.erase(std::remove_if(notes.begin(), notes.end(), [&](const Note& n) { return n.startTick >= limit; }),
                notes.end());
    for (auto& n : notes) {
        if (n.startTick + n.lengthTicks > limit) {
            n.lengthTicks = limit - n.startTick;
            n.sustained = false;
        }
    }
    endTick = std::min(endTick, limit);
}

} // namespace tools
