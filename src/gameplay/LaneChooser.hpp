#pragma once
// The lane-choosing rule of note placement, with its memories: the lanes of the last two notes
// (written alternately) and how many choices were made. Notes close to their neighbours keep the
// lane or jump across, others avoid the last lanes (NORMAL) or step to a neighbour lane (HARD and
// EXPERT). Random draws come from the engine's seeded generator.
#include "gameplay/StageNames.hpp"
#include "timeline/NotePlacementTarget.hpp"

struct LaneNeighbours {
    float yNext, yPrevious1, yPrevious2; // heights of the next and the two previous notes, or NO_NEIGHBOUR
};

class LaneChooser {
public:
    static constexpr int LANES = stage::LANES;
    static constexpr float NO_NEIGHBOUR = NotePlacementTarget::NO_NEIGHBOUR;

    int savedLastPosX1 = 0;    // lane memory written on odd choices
    int saveLastPosX2 = -1;    // lane memory written on even choices
    int flagCountBestPosX = 0; // choices made so far

    // The lane (0..3) of a note at height `currentY` whose rule height is `tileHeightForRule`
    // (a hold counts its whole length), remembered for the next choices.
    int choose(const LaneNeighbours& n, float currentY, float tileHeightForRule, float scaleDistance, bool normal);

    // A neighbour of lane `oldP0s`, inside the field: 0 -> 1, 3 -> 2, else one side at random.
    static int findTheBestX(int oldP0s);
};
