#include "engine/audio/SmoothedClock.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {
namespace {

// Share of the error corrected at each frame: small enough that a mixer period's jitter does not
// show, large enough to settle within a few tenths of a second.
constexpr double CORRECTION_GAIN = 0.3;
// Device readings older than this no longer pull the clock (seconds).
constexpr double READING_WINDOW = 1.0;
// A frame is never taken as shorter than this when the snap limit is worked out (seconds).
constexpr double MIN_FRAME = 1.0 / 240.0;

} // namespace

void SmoothedClock::snap(double now, double position, double rate) {
    base_ = position;
    baseTime_ = now;
    rate_ = rate;
    slope_ = rate;
    readings_.clear();
}

void SmoothedClock::setRate(double now, double rate) {
    base_ = at(now);
    baseTime_ = now;
    rate_ = rate;
    slope_ = rate;
    // Readings taken at the old rate would be carried forward wrongly.
    readings_.clear();
}

void SmoothedClock::update(double now, double dt, double devicePosition) {
    const double frame = std::max(dt, MIN_FRAME);
    const double jumpLimit = rate_ * (stepSeconds_ + 2.0 * frame);
    // Each reading, carried forward at the nominal rate, is a lower bound of where the device is: its
    // position only jumps forward at a mix and then stands still until the next. The highest bound
    // (the lead) is where the steps land when a mix comes on time.
    auto carried = [&](const std::pair<double, double>& r) { return r.second + rate_ * (now - r.first); };
    double lead = -std::numeric_limits<double>::infinity();
    for (auto& r : readings_) lead = std::max(lead, carried(r));
    if (!readings_.empty() && std::abs(devicePosition - lead) > jumpLimit) {
        // The device jumped ahead, stood still for longer than a step (a stall) or went back: what
        // it did before no longer says where it is.
        readings_.clear();
    }
    readings_.emplace_back(now, devicePosition);
    while (readings_.front().first < now - READING_WINDOW) readings_.pop_front();
    lead = -std::numeric_limits<double>::infinity();
    double sum = 0.0;
    for (auto& r : readings_) {
        lead = std::max(lead, carried(r));
        sum += carried(r);
    }
    // Mixes come late by a varying amount (the mixer thread wakes on a timer). Frames read the
    // device at all points of a step, so the readings lie on average half a step plus the mean
    // lateness below the lead: aiming there puts the clock in the middle of the steps.
    const double centre = sum / static_cast<double>(readings_.size()) + rate_ * stepSeconds_ / 2.0;
    const double device = std::min(lead, centre);
    const double predicted = at(now);
    const double error = device - predicted;
    const double limit = 2.0 * frame * rate_;
    base_ = predicted;
    baseTime_ = now;
    if (error > limit) {
        base_ = device; // far behind: catch up at once
        slope_ = rate_;
    } else if (error < -limit) {
        slope_ = 0.0; // far ahead: wait for the device rather than run backwards
    } else {
        slope_ = std::max(0.0, rate_ + CORRECTION_GAIN * error / frame);
    }
}

} // namespace engine
