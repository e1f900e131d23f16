// The loading screen's percentage: the nearest whole percent, an exact half going to the even
// neighbour, so the figure never jumps ahead of the bar.
#include <gtest/gtest.h>

#include "menu/LevelSceneController.hpp"

namespace {

TEST(LoadingPercent, RoundsToTheNearestPercentAndAHalfToTheEvenNeighbour) {
    struct Case {
        float progress;
        int percent;
    };
    // 0.125 and 0.375 are exact in binary: 12.5 and 37.5 are true halves.
    for (const Case& k : {Case{0.0f, 0}, Case{0.57f, 57}, Case{0.574f, 57}, Case{0.576f, 58}, Case{0.125f, 12},
                          Case{0.375f, 38}, Case{0.995f, 100}, Case{1.0f, 100}}) {
        EXPECT_EQ(LevelSceneController::percentOf(k.progress), k.percent) << k.progress;
    }
}

} // namespace
