// The smoothed audio clock against OpenAL's null output in real time: the frame loop runs at
// 60 fps while the clock is polled every millisecond for 10 s. Counters: how far the clock is from
// the device's latency-compensated position at the moments that position moves (after the first
// 0.2 s), and how often it ran backwards (must be 0). Errors are in milliseconds of the clip, so
// at pitch 1.2 the same lag in real time counts 1.2x. A move is seen at the first poll after it, so
// up to a millisecond late, and a busy machine now and then delays a mix or a poll by several: the
// 99th percentile and the count of late polls tell those apart from the clock's own error.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/Scene.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/audio/AudioSystem.hpp"
#include "engine/backend/openal/OpenALAudioDevice.hpp"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double RUN_SECONDS = 10.0;
constexpr double SETTLE_SECONDS = 0.2;
constexpr double FRAME = 1.0 / 60.0;
bool g_ranBackwards = false; // makes the run fail, so CI notices

std::shared_ptr<engine::AudioClip> makeClip(double seconds, int rate) {
    std::vector<std::int16_t> pcm(static_cast<std::size_t>(seconds * rate) * 2);
    for (std::size_t i = 0; i < pcm.size() / 2; ++i) {
        const auto v = static_cast<std::int16_t>(6000.0 * std::sin(2.0 * M_PI * 440.0 * static_cast<double>(i) / rate));
        pcm[2 * i] = pcm[2 * i + 1] = v;
    }
    return engine::AudioClip::fromPcm(std::move(pcm), rate, 2, "tone");
}

// Gives `scene` an audio system on OpenAL; nullptr when no OpenAL device opens.
engine::OpenALAudioDevice* provideOpenAL(engine::Scene& scene) {
    // Chosen before the first OpenAL call of the process, as on a machine without a sound card.
    setenv("ALSOFT_DRIVERS", "null", 0);
    const engine::Time* time = &scene.time();
    auto opened = engine::OpenALAudioDevice::open([time] { return time->unscaledTime; });
    engine::OpenALAudioDevice* device = opened.get();
    scene.provideService(std::make_unique<engine::AudioSystem>(scene, std::move(opened)));
    return device;
}

// A scene playing nothing yet but with a tone of `seconds` set up at `pitch` on OpenAL.
struct ToneRig {
    static constexpr int RATE = 44100;
    engine::Scene scene;
    engine::OpenALAudioDevice* device = provideOpenAL(scene); // null: no OpenAL device opened
    engine::AudioSource& source = scene.createObject("music").add<engine::AudioSource>();

    ToneRig(double seconds, float pitch) {
        source.setClip(makeClip(seconds, RATE));
        source.setPitch(pitch);
    }
};

void BM_AudioClockAgainstDevice(benchmark::State& state, float pitch) {
    const int rate = ToneRig::RATE;
    for (auto _ : state) {
        ToneRig rig(RUN_SECONDS * pitch + 2.0, pitch);
        if (!rig.device) {
            state.SkipWithError("no OpenAL device");
            break;
        }
        auto& [scene, device, source] = rig;
        const int voice = source.voiceId();

        const auto start = Clock::now();
        auto seconds = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
        source.play();
        double nextFrame = FRAME, lastSmoothed = -1, lastDevice = std::nan("");
        float lastFrameTime = -1;
        std::int64_t backwards = 0, frameBackwards = 0, moves = 0, polls = 0;
        double sumError = 0, sumSigned = 0, maxError = 0;
        std::int64_t latePolls = 0;                   // polls more than a millisecond after their time
        std::vector<std::pair<double, double>> steps; // (seconds, device clip seconds) at each move
        std::vector<double> errors;                   // ms, at each move
        for (int tick = 1;; ++tick) {
            const double now = seconds();
            if (now >= RUN_SECONDS) break;
            if (now > (tick - 1) * 0.001 + 0.001) ++latePolls;
            if (now >= nextFrame) {
                scene.time().beginFrame(static_cast<float>(now - scene.time().unscaledTime));
                scene.stepServices(engine::FramePhase::Audio);
                scene.startAndUpdateComponents();
                if (source.time() < lastFrameTime) ++frameBackwards;
                lastFrameTime = source.time();
                while (nextFrame <= now) nextFrame += FRAME;
            }
            const double smoothed = device->smoothedSeconds(voice, std::max(now, scene.time().unscaledTime));
            const double dev = device->devicePosition(voice) / rate;
            ++polls;
            if (smoothed < lastSmoothed) ++backwards;
            lastSmoothed = smoothed;
            if (dev != lastDevice) {
                if (!std::isnan(lastDevice) && now > SETTLE_SECONDS) {
                    const double error = std::abs(smoothed - dev) * 1000.0;
                    sumError += error;
                    sumSigned += (smoothed - dev) * 1000.0;
                    maxError = std::max(maxError, error);
                    ++moves;
                    steps.emplace_back(now, dev);
                    errors.push_back(error);
                }
                lastDevice = dev;
            }
            std::this_thread::sleep_until(start + std::chrono::microseconds(1000 * tick));
        }
        if (!source.isPlaying()) state.SkipWithError("the source stopped early");
        if (backwards || frameBackwards) {
            g_ranBackwards = true;
            state.SkipWithError("the smoothed clock ran backwards");
        }
        state.counters["max_error_ms"] = maxError;
        std::sort(errors.begin(), errors.end());
        state.counters["p99_error_ms"] = errors.empty() ? 0.0 : errors[errors.size() * 99 / 100];
        state.counters["late_polls"] = static_cast<double>(latePolls);
        state.counters["mean_error_ms"] = moves ? sumError / static_cast<double>(moves) : 0.0;
        // Positive: the clock runs ahead of the device on average.
        state.counters["bias_ms"] = moves ? sumSigned / static_cast<double>(moves) : 0.0;
        // How late the device's own steps come after the straight line through the earliest ones:
        // no clock that runs straight can be closer to them than this on average.
        double lead = -1e9, lateness = 0;
        for (auto& [t, d] : steps) lead = std::max(lead, d - t * pitch);
        for (auto& [t, d] : steps) lateness += (lead - (d - t * pitch)) * 1000.0;
        state.counters["device_step_lateness_ms"] = steps.empty() ? 0.0 : lateness / static_cast<double>(steps.size());
        state.counters["device_moves"] = static_cast<double>(moves);
        state.counters["polls"] = static_cast<double>(polls);
        state.counters["backwards"] = static_cast<double>(backwards + frameBackwards);
        state.counters["clip_s"] = source.time();
    }
}

// Music started on a schedule, as the play screen does after its one-second wait: the frame that
// plays it comes up to a frame late and the output is heard later still. Each start is followed
// for SCHEDULE_FOLLOW_SECONDS of 60 fps frames; counters, in milliseconds of the clip: how far the
// smoothed clock and the device's own position (the top of its steps, latency-compensated) are
// from the schedule once settled, on average and at worst over the starts. Positive: ahead.
constexpr int SCHEDULED_STARTS = 12;
constexpr double SCHEDULE_FOLLOW_SECONDS = 0.8;
constexpr double SCHEDULE_SETTLED_AFTER = 0.4; // seconds after the start

void BM_ScheduledStart(benchmark::State& state, float pitch) {
    const int rate = ToneRig::RATE;
    for (auto _ : state) {
        ToneRig rig(SCHEDULE_FOLLOW_SECONDS * pitch + 3.0, pitch);
        if (!rig.device) {
            state.SkipWithError("no OpenAL device");
            break;
        }
        auto& [scene, device, source] = rig;
        source.setMute(true);
        const int voice = source.voiceId();
        const auto start = Clock::now();
        auto frame = [&] {
            const double now = std::chrono::duration<double>(Clock::now() - start).count();
            scene.time().beginFrame(static_cast<float>(now - scene.time().unscaledTime));
            scene.stepServices(engine::FramePhase::Audio);
            scene.startAndUpdateComponents();
        };
        std::vector<double> clockOffsets, deviceOffsets; // ms, one per start
        for (int n = 0; n < SCHEDULED_STARTS; ++n) {
            source.stop();
            source.setTime(1.0f);
            frame();
            // Lateness spread over a frame, as a wait ending anywhere inside one.
            const double due = scene.time().unscaledTime - FRAME * (n + 0.5) / SCHEDULED_STARTS;
            source.playOnSchedule(due);
            double clockSum = 0, deviceLead = -1e9;
            int settled = 0;
            for (int f = 0; f < static_cast<int>(SCHEDULE_FOLLOW_SECONDS / FRAME); ++f) {
                std::this_thread::sleep_until(start +
                                              std::chrono::duration_cast<Clock::duration>(
                                                  std::chrono::duration<double>(scene.time().unscaledTime + FRAME)));
                frame();
                const double t = scene.time().unscaledTime;
                const double scheduled = 1.0 + (t - due) * pitch; // clip seconds
                if (t - due < SCHEDULE_SETTLED_AFTER) continue;
                clockSum += (source.time() - scheduled) * 1000.0;
                deviceLead = std::max(deviceLead, (device->devicePosition(voice) / rate - scheduled) * 1000.0);
                ++settled;
            }
            clockOffsets.push_back(settled ? clockSum / settled : 0.0);
            deviceOffsets.push_back(deviceLead);
        }
        auto mean = [](const std::vector<double>& v) {
            double s = 0;
            for (double x : v) s += x;
            return v.empty() ? 0.0 : s / static_cast<double>(v.size());
        };
        auto worst = [](const std::vector<double>& v) {
            double m = 0;
            for (double x : v) m = std::max(m, std::abs(x));
            return m;
        };
        state.counters["clock_offset_ms"] = mean(clockOffsets);
        state.counters["clock_worst_ms"] = worst(clockOffsets);
        state.counters["device_offset_ms"] = mean(deviceOffsets);
        state.counters["device_worst_ms"] = worst(deviceOffsets);
        state.counters["mixer_period_ms"] = device->mixerPeriodSeconds() * 1000.0;
    }
}

} // namespace

BENCHMARK_CAPTURE(BM_ScheduledStart, pitch_1_0, 1.0f)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ScheduledStart, pitch_1_2, 1.2f)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_AudioClockAgainstDevice, pitch_1_0, 1.0f)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_AudioClockAgainstDevice, pitch_1_2, 1.2f)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return g_ranBackwards ? 1 : 0;
}
