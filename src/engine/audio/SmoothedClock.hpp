#pragma once
// A playback clock for a device whose position moves in steps (OpenAL moves a source's offset by
// whole mixer periods). It runs on the engine clock at the nominal rate, is pulled a fraction of
// its error toward the device each frame, never runs backwards, jumps forward when it falls more
// than two frames behind, and waits when it is more than two frames ahead.
#include <deque>
#include <utility>

namespace engine {

class SmoothedClock {
public:
    // Starts over at `position` (sample frames) at engine time `now` (seconds), running at `rate`
    // (sample frames per second); forgets earlier device readings.
    void snap(double now, double position, double rate);
    // Goes on from where the clock is at `now` at a new nominal rate.
    void setRate(double now, double rate);
    // A frame's correction: `devicePosition` is the device's position read at `now`, after a frame
    // of `dt` seconds.
    void update(double now, double dt, double devicePosition);
    // The clock at any time at or after the last update (earlier times give the last update's value).
    double at(double now) const { return base_ + slope_ * (now > baseTime_ ? now - baseTime_ : 0.0); }
    double rate() const { return rate_; }
    // The longest the device's position stands still while it plays (a mixer period), seconds.
    void setStepSeconds(double s) { stepSeconds_ = s; }

private:
    double base_ = 0;     // sample frames at baseTime_
    double baseTime_ = 0; // engine seconds
    double slope_ = 0;    // sample frames per second until the next update
    double rate_ = 0;     // nominal sample frames per second
    double stepSeconds_ = 1024.0 / 44100.0;
    std::deque<std::pair<double, double>> readings_; // (engine seconds, device sample frames)
};

} // namespace engine
