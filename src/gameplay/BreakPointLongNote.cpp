#include "gameplay/BreakPointLongNote.hpp"

void BreakPointLongNote::initBreakPoint(int ratio, float startPoint, float height) {
    // The vector keeps its capacity between holds, so re-arming a pooled tile does not allocate.
    breakPoints.clear();
    for (int i = 0; i < ratio; ++i) breakPoints.push_back(static_cast<float>(i) * height + startPoint);
}

void BreakPointLongNote::compareBreakPointAndDoAction(int desireIndex, const std::function<void(float)>& cb) {
    if (currIndexBreakPoint < desireIndex && desireIndex < static_cast<int>(breakPoints.size())) {
        currIndexBreakPoint = desireIndex;
        if (cb) cb(breakPoints[static_cast<std::size_t>(desireIndex)]);
    }
}
