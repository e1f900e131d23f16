// The engine's random numbers must give the same run for a seed on every compiler and standard
// library: they are pinned here, value by value, and their ranges are checked.
#include <algorithm>
#include <array>
#include <cstdint>

#include <gtest/gtest.h>

#include "engine/Random.hpp"

using engine::Random;

TEST(Random, ASeedGivesTheSameDrawsEverywhere) {
    // Worked out by hand from splitmix64 and the multiply-shift range, outside the engine: any
    // change here changes every seeded run.
    Random::seed(7);
    EXPECT_EQ(Random::next(), 0x63cbe1e459320dd7ull);
    Random::seed(7);
    std::array<int, 8> lanes{};
    for (int& v : lanes) v = Random::range(0, 3);
    EXPECT_EQ(lanes, (std::array<int, 8>{1, 0, 2, 1, 1, 0, 1, 0}));
}

TEST(Random, RangesStayInsideTheirBoundsAndCoverThem) {
    Random::seed(1);
    std::array<int, 3> counts{};
    for (int i = 0; i < 30000; ++i) {
        const int v = Random::range(0, 3);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 3);
        ++counts[static_cast<std::size_t>(v)];
    }
    for (int c : counts) EXPECT_NEAR(c, 10000, 400);
    EXPECT_EQ(Random::range(5, 5), 5); // empty range: the minimum
    EXPECT_EQ(Random::range(5, 2), 5);
    EXPECT_EQ(Random::range(-3, -2), -3);
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < 30000; ++i) {
        const float f = Random::range(-2.0f, 4.0f);
        ASSERT_GE(f, -2.0f);
        ASSERT_LE(f, 4.0f);
        lo = std::min(lo, f);
        hi = std::max(hi, f);
    }
    EXPECT_LT(lo, -1.99f);
    EXPECT_GT(hi, 3.99f);
}
