/*
 * Picks a note's lane from its distance to the neighbouring notes and from the lanes picked before
 * it. Closeness is tested first; when it settles nothing, findTheBestX or a draw among the lanes
 * left over decides. The result then overwrites the older of the two memories, so calls must come
 * in the order the notes are placed.
 */
#include "gameplay/LaneChooser.hpp"

#include <array>
#include <cmath>

#include "engine/Random.hpp"

int LaneChooser::findTheBestX(int oldP0s) {
    if (oldP0s == 0) return 1;
    if (oldP0s == 3) return 2;
    return engine::Random::range(0, 2) == 0 ? oldP0s - 1 : oldP0s + 1;
}

int LaneChooser::choose(const LaneNeighbours& n, float currentY, float tileHeightForRule, float scaleDistance,
                        bool normal) {
    // An even count means the latest write went to savedLastPosX1, or that nothing was written yet
    // and its starting 0 serves.
    const int last = (flagCountBestPosX % 2 != 0) ? saveLastPosX2 : savedLastPosX1;
    const float h = scaleDistance * tileHeightForRule;
    int lane = last;
    bool decided = false;
    if (n.yNext != NO_NEIGHBOUR) {
        // With h at 1, a next note 1.5 away keeps the lane if the previous note is less than 3.2
        // from that next one.
        const bool keep = std::fabs(
            n.yNext -
            currentY)<(tileHeightForRule + tileHeightForRule) * scaleDistance&& static_cast<double>(tileHeightForRule) *
                      3.2 * static_cast<double>(scaleDistance)>
            std::fabs(static_cast<double>(n.yPrevious1) - static_cast<double>(n.yNext));
        if (keep) {
            lane = last;
            decided = true;
        } else if ((std::fabs(n.yPrevious1 - currentY) < h * 0.5f && std::fabs(currentY - n.yPrevious2) > h) ||
                   (std::fabs(n.yNext - currentY) < h * 0.5f && std::fabs(n.yPrevious1 - n.yNext) > h)) {
            lane = normal ? (last >= 2 ? last - 2 : last + 2) : findTheBestX(last);
            decided = true;
        }
    }
    if (!decided) {
        if (!normal) {
            lane = findTheBestX(last);
        } else {
            // The lanes other than the last two; only the two lowest remaining can be drawn.
            std::array<int, LANES> list = {0, 1, 2, 3};
            int count = LANES;
            auto removeFirst = [&](int v) {
                for (int i = 0; i < count; ++i)
                    if (list[static_cast<std::size_t>(i)] == v) {
                        for (int j = i; j + 1 < count; ++j)
                            list[static_cast<std::size_t>(j)] = list[static_cast<std::size_t>(j + 1)];
                        --count;
                        return;
                    }
            };
            // At least two lanes remain: memories 0 and 2 leave 1 and 3, while equal memories or
            // the initial -1 make one removal find nothing and leave three.
            removeFirst(savedLastPosX1);
            removeFirst(saveLastPosX2);
            lane = list[static_cast<std::size_t>(engine::Random::range(0, 2))];
        }
    }
    if (flagCountBestPosX % 2 == 0)
        saveLastPosX2 = lane;
    else
        savedLastPosX1 = lane;
    ++flagCountBestPosX;
    return lane;
}
