/*
 * Turns a design into PCM in one pass: parts become synth channels, notes become sample-timed
 * events on them, and the synth renders a stereo float mix. A loop then has its tail folded onto
 * its head, while a one-shot is faded out, and only the finished mix is scaled and converted to 16
 * bits. Bad designs are refused before the synth runs, with the design's name before the reason.
 */
#include "sounds/SoundRenderer.hpp"

#include <algorithm>
#include <cmath>

namespace tools {
namespace {

constexpr int DRUM_CHANNEL = 9;
constexpr int MAX_CHANNELS = 16;

// Onsets on the synth's 64-sample blocks, where FluidSynth applies them anyway.
std::int64_t toBlock(double seconds) {
    // At 44100 Hz, 0.065 s is 2866.5 samples or 44.79 blocks, which rounds to block 45, sample
    // 2880.
    constexpr double QUANTUM = static_cast<double>(Composition::SAMPLE_QUANTUM);
    return static_cast<std::int64_t>(std::llround(seconds * SoundRenderer::SAMPLE_RATE / QUANTUM)) *
           Composition::SAMPLE_QUANTUM;
}

} // namespace

SoundRenderer::SoundRenderer(std::string soundFont) : synth_(std::move(soundFont)) {}

std::int64_t SoundRenderer::framesOf(double seconds) { return std::llround(seconds * SAMPLE_RATE); }

bool SoundRenderer::render(const SoundDesign& d, std::vector<std::int16_t>& pcm, std::string* error) const {
    auto fail = [&](const std::string& why) {
        if (error) *error = d.name + ": " + why;
        return false;
    };
    const std::int64_t length = framesOf(d.seconds);
    if (length <= 0) return fail("no length");

    std::vector<SynthChannel> channels;
    int nextMelodic = 0;
    for (const SoundPart& p : d.parts) {
        int ch = DRUM_CHANNEL;
        if (!p.drums) {
            // Melodic parts take channels 0 to 8, then 10 to 15, so fifteen fit beside the drum
            // part.
            if (nextMelodic == DRUM_CHANNEL) ++nextMelodic;
            ch = nextMelodic++;
        }
        if (ch >= MAX_CHANNELS) return fail("more parts than MIDI channels");
        if (p.drums && std::any_of(channels.begin(), channels.end(), [](auto& c) { return c.channel == DRUM_CHANNEL; }))
            return fail("more than one drum part");
        // One entry per part, in order, so a note's part number also indexes this list.
        channels.push_back({ch, p.drums ? 128 : 0, p.program, p.volume, p.pan, p.reverb, p.chorus});
    }

    std::vector<SynthNote> notes;
    for (const SoundNote& n : d.notes) {
        if (n.part < 0 || n.part >= static_cast<int>(channels.size())) return fail("a note names no part");
        const std::int64_t on = toBlock(n.at);
        if (on < 0 || on >= length) return fail("a note starts outside the sound");
        // A note keeps at least one block, even when both its ends round to the same block.
        const std::int64_t off = std::max(on + Composition::SAMPLE_QUANTUM, toBlock(n.at + n.seconds));
        notes.push_back({on, off, channels[static_cast<std::size_t>(n.part)].channel, n.key, n.velocity});
    }

    const std::int64_t rendered = d.loop ? length + framesOf(LOOP_TAIL_SECONDS) : length;
    StereoMix mix;
    std::string why;
    if (!synth_.renderMix(channels, notes, rendered, mix, &why)) return fail(why);

    if (d.loop) {
        // The previous period's ringing and reverb belong over the head of this one.
        for (std::int64_t i = length; i < rendered; ++i) {
            const auto from = static_cast<std::size_t>(i);
            // The modulo wraps a tail longer than the loop: with a 2 s period, the 6 s tail is
            // added over the head three times.
            const auto to = static_cast<std::size_t>(i % length);
            mix.left[to] += mix.left[from];
            mix.right[to] += mix.right[from];
        }
        mix.left.resize(static_cast<std::size_t>(length));
        mix.right.resize(static_cast<std::size_t>(length));
    } else {
        // Capped at the length so the start index below cannot go negative. Halfway through the
        // fade the gain is 0.25, and the last sample is exactly zero.
        const std::int64_t fade = std::min(length, framesOf(d.fadeSeconds));
        for (std::int64_t i = 0; i < fade; ++i) {
            const double x = static_cast<double>(i + 1) / static_cast<double>(fade); // 1 at the last sample
            const auto g = static_cast<float>((1.0 - x) * (1.0 - x));                // squared, even to the ear
            const auto at = static_cast<std::size_t>(length - fade + i);
            mix.left[at] *= g;
            mix.right[at] *= g;
        }
    }
    constexpr float MAX_GAIN = 8.0f;
    pcm = SynthRenderer::toPcm16(mix, d.peak, MAX_GAIN);
    return true;
}

} // namespace tools
