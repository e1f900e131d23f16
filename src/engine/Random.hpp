#pragma once
// The engine's random numbers: one seeded generator per process (--seed), so a run with the
// same seed and inputs is the same run.
#include <cstdint>
#include <random>

namespace engine {

class Random {
public:
    static void seed(std::uint64_t s) { gen() = std::mt19937_64(s); }
    // Integer in [minInclusive, maxExclusive), like the engine's Range(int, int); min when empty.
    static int range(int minInclusive, int maxExclusive) {
        if (maxExclusive <= minInclusive) return minInclusive;
        std::uniform_int_distribution<int> d(minInclusive, maxExclusive - 1);
        return d(gen());
    }
    // Float in [minInclusive, maxInclusive].
    static float range(float minInclusive, float maxInclusive) {
        std::uniform_real_distribution<float> d(minInclusive, maxInclusive);
        return d(gen());
    }

private:
    static std::mt19937_64& gen() {
        static std::mt19937_64 g(0x7a3b);
        return g;
    }
};

} // namespace engine
