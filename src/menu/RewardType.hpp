#pragma once
// What the next rewarded video pays; its number is the order of the kinds.
enum class RewardType : int {
    MUSIC_NOTE = 0,    // 500 music notes
    DIAMOND = 1,       // 15 diamonds
    UNLOCK_SONG = 2,   // the selected song is unlocked
    DOUBLE_REWARD = 3, // the level's music-note reward once more
    RESUME_GAME = 4,   // the lost run continues
};

inline const char* rewardTypeName(RewardType t) {
    switch (t) {
    case RewardType::MUSIC_NOTE:
        return "MUSIC_NOTE";
    case RewardType::DIAMOND:
        return "DIAMOND";
    case RewardType::UNLOCK_SONG:
        return "UNLOCK_SONG";
    case RewardType::DOUBLE_REWARD:
        return "DOUBLE_REWARD";
    case RewardType::RESUME_GAME:
        return "RESUME_GAME";
    }
    return "UNKNOWN";
}
