// The smoothed clock against a simulated mixer: the device position moves in whole periods (1024
// frames by default, 64 as our null output mixes), each step coming a little late, read once per 60 fps frame; the
// clock is queried every millisecond in between, as a game polling between frames would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/audio/SmoothedClock.hpp"

using namespace engine;

namespace {

constexpr double RATE = 44100.0;
constexpr double FRAME = 1.0 / 60.0;

// A mixer that mixes period k at time k x period / RATE + lateness(k), after which the position
// reads k + 1 periods' worth of the clip (period x pitch frames each): the device runs ahead of the
// line `rate x t` by up to one period.
struct SteppingDevice {
    double rate = RATE;         // clip sample frames per second (RATE x pitch)
    double period = 1024.0;     // output sample frames
    double start = 0;           // engine seconds at which playback began
    double offset = 0;          // sample frames added to every reading (as after a seek)
    double maxLateness = 0.006; // seconds
    double stallFrom = 1e9;     // from this time the device stands still for stallLength seconds,
    double stallLength = 0;     // and runs that much behind afterwards
    std::uint32_t seed = 12345;

    double lateness(std::int64_t k) const {
        std::uint32_t x = seed ^ static_cast<std::uint32_t>(k * 2654435761u);
        x ^= x >> 13;
        x *= 0x5bd1e995u;
        x ^= x >> 15;
        return maxLateness * (x % 1000) / 1000.0;
    }
    double deviceTime(double t) const { return t < stallFrom ? t : std::max(stallFrom, t - stallLength); }
    double at(double t) const {
        t = deviceTime(t);
        auto k = static_cast<std::int64_t>(std::floor((t - start) * RATE / period));
        while (k >= 0 && t < start + k * period / RATE + lateness(k)) --k; // that mix has not happened yet
        return (k + 1) * period * rate / RATE + offset;
    }
    // The line the steps lie on when none is late.
    double ideal(double t) const { return (deviceTime(t) - start) * rate + period * rate / RATE + offset; }
};

struct Outcome {
    double maxErrorAtSteps = 0; // ms against the device, at the moments it moves, after 0.5 s
    double maxErrorToIdeal = 0; // ms against the ideal line, at frames after 0.5 s
    double meanBehindIdeal = 0; // ms the clock trails the ideal line on average, at frames after 0.5 s
    int backwards = 0;
};

// Drives `seconds` of frames; `change(t)` may alter the device before each frame.
template <class Change>
Outcome drive(SmoothedClock& clock, SteppingDevice& device, double seconds, double rate, Change change) {
    Outcome run;
    double last = clock.at(0), lastDevice = device.at(0), nextFrame = FRAME, behind = 0;
    int frames = 0;
    for (int ms = 1; ms <= static_cast<int>(seconds * 1000); ++ms) {
        const double t = ms / 1000.0;
        if (t >= nextFrame) {
            change(t);
            clock.update(t, FRAME, device.at(t));
            const double toIdeal = std::abs(clock.at(t) - device.ideal(t)) / rate * 1000;
            if (t > 0.5) {
                run.maxErrorToIdeal = std::max(run.maxErrorToIdeal, toIdeal);
                behind += (device.ideal(t) - clock.at(t)) / rate * 1000;
                ++frames;
            }
            nextFrame += FRAME;
        }
        const double now = clock.at(t);
        if (now < last) ++run.backwards;
        last = now;
        const double d = device.at(t);
        if (d != lastDevice && t > 0.5)
            run.maxErrorAtSteps = std::max(run.maxErrorAtSteps, std::abs(now - d) / rate * 1000);
        lastDevice = d;
    }
    run.meanBehindIdeal = frames ? behind / frames : 0.0;
    return run;
}

} // namespace

TEST(SmoothedClock, FollowsASteppingDeviceWithoutJitterOrGoingBack) {
    struct Case {
        double pitch;
        double period;      // sample frames
        double maxLateness; // s
    };
    for (const Case c : {Case{1.0, 1024, 0.0}, Case{1.0, 1024, 0.006}, Case{1.2, 1024, 0.006}, Case{0.8, 1024, 0.012},
                         Case{1.0, 64, 0.0007}, Case{1.2, 64, 0.0007}}) {
        SCOPED_TRACE("pitch " + std::to_string(c.pitch) + ", period " + std::to_string(c.period) + ", lateness " +
                     std::to_string(c.maxLateness));
        SteppingDevice device;
        device.rate = RATE * c.pitch;
        device.period = c.period;
        device.maxLateness = c.maxLateness;
        SmoothedClock clock;
        clock.setStepSeconds(c.period / RATE);
        clock.snap(0, 0, device.rate);
        const Outcome run = drive(clock, device, 10.0, device.rate, [](double) {});
        EXPECT_EQ(run.backwards, 0);
        // A raw reading is up to a period off the line, and a clock that followed the readings'
        // average would trail the steps by half a period. This one sits among the steps: behind the
        // on-time line by about the mean lateness, off it by at most half the lateness's spread and
        // a tenth of a period (where the frames happened to read the steps), plus the millisecond
        // it takes to see a step.
        const double lateMs = c.maxLateness * 1000, periodMs = c.period / RATE * 1000;
        EXPECT_NEAR(run.meanBehindIdeal, lateMs / 2, 0.6);
        EXPECT_LT(run.maxErrorToIdeal, lateMs / 2 + 0.1 * periodMs + 1.0);
        EXPECT_LT(run.maxErrorAtSteps, lateMs / 2 + 0.1 * periodMs + 1.5);
    }
}

TEST(SmoothedClock, JumpsForwardToADeviceFarAheadButWaitsForOneFarBehind) {
    SteppingDevice device;
    SmoothedClock clock;
    clock.snap(0, 0, RATE);
    // At 3 s the device is suddenly 0.2 s further on; at 6 s it stands still for 0.3 s.
    device.stallFrom = 6.0;
    device.stallLength = 0.3;
    double beforeJump = -1, afterJump = -1, aheadInStall = 0;
    const Outcome run = drive(clock, device, 9.0, RATE, [&](double t) {
        if (t >= 3.0 && beforeJump < 0) {
            beforeJump = clock.at(t);
            device.offset += 0.2 * RATE;
        } else if (beforeJump >= 0 && afterJump < 0) {
            afterJump = clock.at(t); // one frame after the jump
        }
        if (t >= 6.0 && t < 6.3) aheadInStall = std::max(aheadInStall, clock.at(t) - device.at(t));
    });
    EXPECT_EQ(run.backwards, 0);
    EXPECT_GT(afterJump - beforeJump, 0.19 * RATE);
    // It sees the stall once the device has stood still for a period and two frames, and waits.
    EXPECT_LT(aheadInStall, (device.period / RATE + 4 * FRAME) * RATE);
    // Back on the device's line by the end, the stall taken up by waiting, not by going back.
    EXPECT_LT(std::abs(clock.at(9.0) - device.ideal(9.0)) / RATE, device.maxLateness + 0.002);
}

TEST(SmoothedClock, SnapAndRateChangeKeepTheirPromises) {
    SmoothedClock clock;
    clock.snap(1.0, 5000, RATE);
    EXPECT_DOUBLE_EQ(clock.at(1.0), 5000);
    EXPECT_DOUBLE_EQ(clock.at(0.5), 5000); // times before the snap hold its value
    EXPECT_DOUBLE_EQ(clock.at(2.0), 5000 + RATE);
    // A new rate goes on from where the clock is, without a jump.
    clock.setRate(2.0, 1.5 * RATE);
    EXPECT_DOUBLE_EQ(clock.at(2.0), 5000 + RATE);
    EXPECT_DOUBLE_EQ(clock.at(3.0), 5000 + 2.5 * RATE);
    EXPECT_DOUBLE_EQ(clock.rate(), 1.5 * RATE);
}
