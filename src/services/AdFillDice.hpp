#pragma once
// Decides which ad loads fill. Its own splitmix64 stream, seeded from a setting: drawing from
// engine::Random instead would move the note placement of every run that shows an ad.
#include <cstdint>

class AdFillDice {
public:
    explicit AdFillDice(std::uint64_t seed) : state_(seed) {}

    // One draw per call whatever the rate, so a run's decisions depend only on the seed and the
    // order of the loads. `rate` 1 always fills, 0 never does.
    bool fills(double rate) { return unit() < rate; }

private:
    // Uniform in [0, 1), from the top 53 bits.
    double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }

    std::uint64_t state_;
};
