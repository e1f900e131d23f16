/*
 * Renders a composition to interleaved 16-bit stereo through FluidSynth. Ticks become sample
 * positions and voices become channel setups, then a private synth plays the sorted note events
 * into float buffers, and the result is scaled to a common peak. Each call creates and destroys
 * its own synth, so several songs can render at once. What the synths share in the process is
 * guarded by one mutex, held during setup and teardown but not while audio is produced.
 */
#include "compose/SynthRenderer.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

#include <fluidsynth.h>

#include "engine/Log.hpp"

namespace tools {
namespace {

struct MidiEvent {
    std::int64_t sample = 0;
    int order = 0; // note-offs before note-ons at the same sample, so a repeated key restarts
    int channel = 0;
    int key = 0;
    int velocity = 0;
};

struct ChannelMix {
    int volume; // CC 7
    int pan;    // CC 10
    int reverb; // CC 91
    int chorus; // CC 93
};

// Pan 64 is the centre: lead, bass and drums sit there, with the answer to the left at 44 and the
// chords to the right at 84, so the two voices around the lead stay apart.
ChannelMix mixOf(Voice v) {
    switch (v) {
    case Voice::Lead:
        return {127, 64, 36, 10};
    case Voice::Answer:
        return {96, 44, 50, 20};
    case Voice::Chords:
        return {58, 84, 70, 40};
    case Voice::Bass:
        return {100, 64, 10, 0};
    case Voice::Drums:
        return {84, 64, 30, 0};
    }
    return {100, 64, 40, 0};
}

void forwardFluidError(int, const char* message, void*) {
    engine::Log::error(std::string("fluidsynth: ") + (message ? message : ""));
}

// The log functions are global to the process, so they are installed once, however many threads
// start rendering. Panics and errors go to the engine log, while a null handler silences the lower
// levels.
void quietFluidLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        fluid_set_log_function(FLUID_PANIC, forwardFluidError, nullptr);
        fluid_set_log_function(FLUID_ERR, forwardFluidError, nullptr);
        fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
        fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
        fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
    });
}

// FluidSynth builds shared tables while creating the first synth, and with dynamic sample loading
// its sample cache is shared by every synth in the process. Setting synths up and tearing them
// down one at a time keeps threads out of each other's way there; rendering runs in parallel.
std::mutex& setupMutex() {
    static std::mutex m;
    return m;
}

struct SettingsDeleter {
    void operator()(fluid_settings_t* s) const { delete_fluid_settings(s); }
};
struct SynthDeleter {
    void operator()(fluid_synth_t* s) const {
        std::lock_guard<std::mutex> lock(setupMutex());
        delete_fluid_synth(s);
    }
};

} // namespace

SynthRenderer::SynthRenderer(std::string soundFont) : soundFont_(std::move(soundFont)) {}

bool SynthRenderer::render(const Composition& c, std::vector<std::int16_t>& pcm, std::string* error) const {
    const SongStyle& st = c.style;
    // Bank 128 is where SoundFonts keep percussion, so the drum kit number is a preset there and
    // not a melodic program.
    const struct {
        Voice voice;
        int bank;
        int program;
    } setup[] = {{Voice::Lead, 0, st.leadProgram},
                 {Voice::Answer, 0, st.answerProgram},
                 {Voice::Chords, 0, st.chordProgram},
                 {Voice::Bass, 0, st.bassProgram},
                 {Voice::Drums, 128, st.drumKit}};
    std::vector<SynthChannel> channels;
    for (const auto& s : setup) {
        const ChannelMix mix = mixOf(s.voice);
        channels.push_back(
            {Composition::channelOf(s.voice), s.bank, s.program, mix.volume, mix.pan, mix.reverb, mix.chorus});
    }
    std::vector<SynthNote> notes;
    notes.reserve(c.notes.size());
    for (const auto& n : c.notes) {
        const std::int64_t on = c.tickToSample(n.startTick);
        std::int64_t off = c.tickToSample(n.startTick + n.lengthTicks);
        // A short or empty note can round to the same block at both ends; it then gets one block
        // of 64 samples so that it still sounds.
        if (off <= on) off = on + Composition::SAMPLE_QUANTUM;
        notes.push_back({on, off, Composition::channelOf(n.voice), n.key, n.velocity});
    }
    StereoMix mix;
    if (!renderMix(channels, notes, c.lengthSamples(), mix, error)) return false;
    // -1 dBFS.
    pcm = toPcm16(mix, 0.891f, 4.0f);
    return true;
}

bool SynthRenderer::renderMix(const std::vector<SynthChannel>& channels, const std::vector<SynthNote>& notes,
                              std::int64_t total, StereoMix& mix, std::string* error) const {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    quietFluidLog();
    // Declared before the synth and therefore destroyed after it, as FluidSynth needs the settings
    // to outlive the synth built from them.
    std::unique_ptr<fluid_settings_t, SettingsDeleter> settings(new_fluid_settings());
    if (!settings) return fail("cannot create FluidSynth settings");
    fluid_settings_setnum(settings.get(), "synth.sample-rate", SAMPLE_RATE);
    // Loads only the samples of the selected presets: about 70 MB per synth instead of 190 MB.
    fluid_settings_setint(settings.get(), "synth.dynamic-sample-loading", 1);
    fluid_settings_setint(settings.get(), "synth.polyphony", 256);
    // Parallelism comes from rendering several songs at once, so a synth gets no extra threads of
    // its own.
    fluid_settings_setint(settings.get(), "synth.cpu-cores", 1);
    fluid_settings_setint(settings.get(), "synth.reverb.active", 1);
    fluid_settings_setint(settings.get(), "synth.chorus.active", 1);
    fluid_settings_setnum(settings.get(), "synth.gain", 0.4);

    // The synth must be declared before the lock. On an early return locals die in reverse order,
    // so the lock is released first and SynthDeleter can take the same mutex; the other way round
    // the thread would deadlock on itself.
    std::unique_ptr<fluid_synth_t, SynthDeleter> synth;
    std::unique_lock<std::mutex> setupLock(setupMutex());
    synth.reset(new_fluid_synth(settings.get()));
    if (!synth) return fail("cannot create a FluidSynth synth");
    const int sfid = fluid_synth_sfload(synth.get(), soundFont_.c_str(), 1);
    if (sfid == FLUID_FAILED) return fail("cannot load soundfont " + soundFont_);

    for (const auto& s : channels) {
        const int ch = s.channel;
        // If the wanted program is missing, program 0 of the same bank stands in, so a drum
        // channel still gets a kit. Rendering fails only when that is missing too.
        if (fluid_synth_program_select(synth.get(), ch, sfid, s.bank, s.program) != FLUID_OK &&
            fluid_synth_program_select(synth.get(), ch, sfid, s.bank, 0) != FLUID_OK)
            return fail("soundfont lacks preset " + std::to_string(s.bank) + ":" + std::to_string(s.program));
        fluid_synth_cc(synth.get(), ch, 7, s.volume);
        fluid_synth_cc(synth.get(), ch, 10, s.pan);
        fluid_synth_cc(synth.get(), ch, 91, s.reverb);
        fluid_synth_cc(synth.get(), ch, 93, s.chorus);
    }
    // Presets have to be selected before this point, because with dynamic loading the selection
    // itself loads samples into the shared cache.
    setupLock.unlock();

    std::vector<MidiEvent> events;
    events.reserve(notes.size() * 2);
    for (const auto& n : notes) {
        events.push_back({n.onSample, 1, n.channel, n.key, n.velocity});
        // The off event must fall at least one sample after its on event. With both at 6400 the
        // sort would put the off first and the note would never be released; here it moves to
        // 6401.
        events.push_back({std::max(n.offSample, n.onSample + 1), 0, n.channel, n.key, 0});
    }
    // A stable sort leaves events that tie on sample and order in note-list order, so the synth
    // receives the same sequence on each run.
    std::stable_sort(events.begin(), events.end(), [](const MidiEvent& a, const MidiEvent& b) {
        if (a.sample != b.sample) return a.sample < b.sample;
        return a.order < b.order;
    });

    mix.left.assign(static_cast<std::size_t>(total), 0.0f);
    mix.right.assign(static_cast<std::size_t>(total), 0.0f);
    constexpr std::int64_t CHUNK = 4096; // frames per write; a multiple of the synth's block
    std::size_t next = 0;
    std::int64_t pos = 0;
    while (pos < total) {
        // Sends what is due before rendering the span that starts at pos. Events at or beyond
        // total are never sent.
        while (next < events.size() && events[next].sample <= pos) {
            const auto& e = events[next++];
            if (e.order == 1)
                fluid_synth_noteon(synth.get(), e.channel, e.key, e.velocity);
            else
                fluid_synth_noteoff(synth.get(), e.channel, e.key);
        }
        std::int64_t until = std::min(total, pos + CHUNK);
        // Stops the span at the next event so that it takes effect there and not up to 4096 frames
        // late. Events up to pos are already consumed, so until is greater than pos and the loop
        // advances. From pos 0 with the next event at 2432, the first write is 2432 frames.
        if (next < events.size()) until = std::min(until, events[next].sample);
        const int len = static_cast<int>(until - pos);
        if (fluid_synth_write_float(synth.get(), len, mix.left.data(), static_cast<int>(pos), 1, mix.right.data(),
                                    static_cast<int>(pos), 1) != FLUID_OK)
            return fail("FluidSynth failed to render");
        pos = until;
    }
    return true;
}

// Needs two passes, since the gain depends on the loudest sample of either channel. Both channels
// share that gain, which preserves the stereo balance.
std::vector<std::int16_t> SynthRenderer::toPcm16(const StereoMix& mix, float peakLevel, float maxGain) {
    const std::int64_t total = mix.frames();
    float peak = 0.0f;
    for (std::int64_t i = 0; i < total; ++i)
        peak = std::max({peak, std::fabs(mix.left[static_cast<std::size_t>(i)]),
                         std::fabs(mix.right[static_cast<std::size_t>(i)])});
    // The cap keeps a very quiet mix from being blown up. With a level of 0.891 and a cap of 4, a
    // peak of 0.5 gets gain 1.782, while a peak of 0.1 would want 8.91 and gets 4. Silence keeps
    // gain 1 and avoids dividing by zero.
    const float gain = peak > 0.0f ? std::min(peakLevel / peak, maxGain) : 1.0f;
    std::vector<std::int16_t> pcm(static_cast<std::size_t>(total) * CHANNELS);
    auto toS16 = [gain](float x) {
        // The clamp keeps the scaled value within 16 bits whatever peakLevel the caller passes.
        const float v = std::clamp(x * gain, -1.0f, 1.0f) * 32767.0f;
        return static_cast<std::int16_t>(std::lrintf(v));
    };
    for (std::int64_t i = 0; i < total; ++i) {
        pcm[static_cast<std::size_t>(2 * i)] = toS16(mix.left[static_cast<std::size_t>(i)]);
        pcm[static_cast<std::size_t>(2 * i + 1)] = toS16(mix.right[static_cast<std::size_t>(i)]);
    }
    return pcm;
}

} // namespace tools
