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
    int volume;  // CC 7
    int pan;     // CC 10
    int reverb;  // CC 91
    int chorus;  // CC 93
};

ChannelMix mixOf(Voice v)
{
    switch (v) {
    case Voice::Lead: return {127, 64, 36, 10};
    case Voice::Answer: return {96, 44, 50, 20};
    case Voice::Chords: return {58, 84, 70, 40};
    case Voice::Bass: return {100, 64, 10, 0};
    case Voice::Drums: return {84, 64, 30, 0};
    }
    return {100, 64, 40, 0};
}

void forwardFluidError(int, const char* message, void*)
{
    engine::Log::error(std::string("fluidsynth: ") + (message ? message : ""));
}

void quietFluidLog()
{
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
std::mutex& setupMutex()
{
    static std::mutex m;
    return m;
}

struct SettingsDeleter {
    void operator()(fluid_settings_t* s) const { delete_fluid_settings(s); }
};
struct SynthDeleter {
    void operator()(fluid_synth_t* s) const
    {
        std::lock_guard<std::mutex> lock(setupMutex());
        delete_fluid_synth(s);
    }
};

} // namespace

SynthRenderer::SynthRenderer(std::string soundFont) : soundFont_(std::move(soundFont)) {}

bool SynthRenderer::render(const Composition& c, std::vector<std::int16_t>& pcm, std::string* error) const
{
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    quietFluidLog();
    std::unique_ptr<fluid_settings_t, SettingsDeleter> settings(new_fluid_settings());
    if (!settings) return fail("cannot create FluidSynth settings");
    fluid_settings_setnum(settings.get(), "synth.sample-rate", Composition::SAMPLE_RATE);
    // Loads only the samples of the selected presets: about 70 MB per synth instead of 190 MB.
    fluid_settings_setint(settings.get(), "synth.dynamic-sample-loading", 1);
    fluid_settings_setint(settings.get(), "synth.polyphony", 256);
    fluid_settings_setint(settings.get(), "synth.cpu-cores", 1);
    fluid_settings_setint(settings.get(), "synth.reverb.active", 1);
    fluid_settings_setint(settings.get(), "synth.chorus.active", 1);
    fluid_settings_setnum(settings.get(), "synth.gain", 0.4);

    std::unique_ptr<fluid_synth_t, SynthDeleter> synth;
    std::unique_lock<std::mutex> setupLock(setupMutex());
    synth.reset(new_fluid_synth(settings.get()));
    if (!synth) return fail("cannot create a FluidSynth synth");
    const int sfid = fluid_synth_sfload(synth.get(), soundFont_.c_str(), 1);
    if (sfid == FLUID_FAILED) return fail("cannot load soundfont " + soundFont_);

    const SongStyle& st = c.style;
    const struct {
        Voice voice;
        int bank;
        int program;
    } setup[] = {{Voice::Lead, 0, st.leadProgram},
                 {Voice::Answer, 0, st.answerProgram},
                 {Voice::Chords, 0, st.chordProgram},
                 {Voice::Bass, 0, st.bassProgram},
                 {Voice::Drums, 128, st.drumKit}};
    for (const auto& s : setup) {
        const int ch = Composition::channelOf(s.voice);
        if (fluid_synth_program_select(synth.get(), ch, sfid, s.bank, s.program) != FLUID_OK &&
            fluid_synth_program_select(synth.get(), ch, sfid, s.bank, 0) != FLUID_OK)
            return fail("soundfont lacks preset " + std::to_string(s.bank) + ":" + std::to_string(s.program));
        const ChannelMix mix = mixOf(s.voice);
        fluid_synth_cc(synth.get(), ch, 7, mix.volume);
        fluid_synth_cc(synth.get(), ch, 10, mix.pan);
        fluid_synth_cc(synth.get(), ch, 91, mix.reverb);
        fluid_synth_cc(synth.get(), ch, 93, mix.chorus);
    }
    setupLock.unlock();

    std::vector<MidiEvent> events;
    events.reserve(c.notes.size() * 2);
    for (const auto& n : c.notes) {
        const int ch = Composition::channelOf(n.voice);
        const std::int64_t on = c.tickToSample(n.startTick);
        std::int64_t off = c.tickToSample(n.startTick + n.lengthTicks);
        if (off <= on) off = on + Composition::SAMPLE_QUANTUM;
        events.push_back({on, 1, ch, n.key, n.velocity});
        events.push_back({off, 0, ch, n.key, 0});
    }
    std::stable_sort(events.begin(), events.end(), [](const MidiEvent& a, const MidiEvent& b) {
        if (a.sample != b.sample) return a.sample < b.sample;
        return a.order < b.order;
    });

    const std::int64_t total = c.lengthSamples();
    std::vector<float> left(static_cast<std::size_t>(total)), right(static_cast<std::size_t>(total));
    constexpr std::int64_t CHUNK = 4096; // frames per write; a multiple of the synth's block
    std::size_t next = 0;
    std::int64_t pos = 0;
    while (pos < total) {
        while (next < events.size() && events[next].sample <= pos) {
            const auto& e = events[next++];
            if (e.order == 1)
                fluid_synth_noteon(synth.get(), e.channel, e.key, e.velocity);
            else
                fluid_synth_noteoff(synth.get(), e.channel, e.key);
        }
        std::int64_t until = std::min(total, pos + CHUNK);
        if (next < events.size()) until = std::min(until, events[next].sample);
        const int len = static_cast<int>(until - pos);
        if (fluid_synth_write_float(synth.get(), len, left.data(), static_cast<int>(pos), 1, right.data(),
                                    static_cast<int>(pos), 1) != FLUID_OK)
            return fail("FluidSynth failed to render");
        pos = until;
    }

    float peak = 0.0f;
    for (std::int64_t i = 0; i < total; ++i)
        peak = std::max({peak, std::fabs(left[static_cast<std::size_t>(i)]), std::fabs(right[static_cast<std::size_t>(i)])});
    // Peak-normalise to -1 dBFS (at most x4, so a near-silent render stays quiet); no dither, so
    // the same floats always give the same samples.
    const float gain = peak > 0.0f ? std::min(0.891f / peak, 4.0f) : 1.0f;
    pcm.resize(static_cast<std::size_t>(total) * CHANNELS);
    auto toS16 = [gain](float x) {
        const float v = std::clamp(x * gain, -1.0f, 1.0f) * 32767.0f;
        return static_cast<std::int16_t>(std::lrintf(v));
    };
    for (std::int64_t i = 0; i < total; ++i) {
        pcm[static_cast<std::size_t>(2 * i)] = toS16(left[static_cast<std::size_t>(i)]);
        pcm[static_cast<std::size_t>(2 * i + 1)] = toS16(right[static_cast<std::size_t>(i)]);
    }
    return true;
}

} // namespace tools
