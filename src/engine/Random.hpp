#pragma once
// The engine's random numbers: one seeded generator per process (--seed), so a run with the
// same seed and inputs is the same run. The generator and its distributions are our own
// (splitmix64, integer ranges by multiply-shift, floats from the top 24 bits): the standard
// library's distributions differ between implementations, and a seed must give the same run
// with every compiler and standard library.
#include <cstdint>

namespace engine {

class Random {
public:
    static void seed(std::uint64_t s) { state() = s; }

    // Integer in [minInclusive, maxExclusive), like the engine's Range(int, int); min when empty.
    static int range(int minInclusive, int maxExclusive) {
        if (maxExclusive <= minInclusive) return minInclusive;
        const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
        // The top 32 bits scaled into the span: uniform to within span / 2^32, with no division.
        const std::uint64_t scaled = ((next() >> 32) * span) >> 32;
        return static_cast<int>(minInclusive + static_cast<std::int64_t>(scaled));
    }

    // Float in [minInclusive, maxInclusive].
    static float range(float minInclusive, float maxInclusive) {
        const float unit = static_cast<float>(next() >> 40) * (1.0f / 16777215.0f); // 0..1, both ends
        return minInclusive + (maxInclusive - minInclusive) * unit;
    }

    // The next raw 64-bit value.
    static std::uint64_t next() {
        std::uint64_t z = (state() += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }

private:
    static std::uint64_t& state() {
        static std::uint64_t s = 0x7a3b;
        return s;
    }
};

} // namespace engine
