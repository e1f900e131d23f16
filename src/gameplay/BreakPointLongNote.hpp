#pragma once
// Evenly spaced points along a hold note; a callback fires each time the drawn part of the tail
// reaches a point beyond the last one reported.
#include <functional>
#include <vector>

class BreakPointLongNote {
public:
    std::vector<float> breakPoints; // heights in the tile layer, ascending
    int currIndexBreakPoint = 0;    // last point whose callback fired

    void initBreakPoint(int ratio, float startPoint, float height);
    void compareBreakPointAndDoAction(int desireIndex, const std::function<void(float)>& cb);
    void resetCurrIndexBreakPoint() { currIndexBreakPoint = 0; }
};
