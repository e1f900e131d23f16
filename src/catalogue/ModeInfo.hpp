#pragma once
// One difficulty mode of a song: how it unlocks, its price and the player's best in it.
#include <nlohmann/json.hpp>

#include "catalogue/CatalogueTypes.hpp"

struct ModeInfo {
    LockMode mode = LockMode::FREE;
    int starGet = 0;         // best stars reached in this mode, 0..3
    int conditionUnlock = 0; // price, in music notes (NOTE) or diamonds (DIAMOND)
    bool isUnlock = false;   // the player has unlocked this mode
    int bestScore = 0;       // best score in this mode; 0 = never finished

    ModeInfo() = default;
    ModeInfo(LockMode mode, int conditionUnlock) : mode(mode), conditionUnlock(conditionUnlock) {}

    // Unlocked by the player, or free to begin with.
    bool isPlayable() const { return isUnlock || mode == LockMode::FREE; }

    // The stored form: keys in field order, the lock kind as its integer.
    nlohmann::ordered_json toJsonObject() const;
    // Reads the keys present in `j` over the defaults; a key of the wrong type keeps its default.
    static ModeInfo fromJsonObject(const nlohmann::ordered_json& j);

    bool operator==(const ModeInfo&) const = default;
};
