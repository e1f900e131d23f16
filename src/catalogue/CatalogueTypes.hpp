#pragma once
// The enumerations of a song record. They live together because every user of one uses the
// others, and their integer values are part of the stored mode record, so they must not move.

// How a difficulty mode (or a song) is unlocked.
enum class LockMode : int {
    FREE = 0,       // open without payment
    NOTE = 1,       // pay conditionUnlock music notes
    DIAMOND = 2,    // pay conditionUnlock diamonds
    WATCHVIDEO = 3, // watch a rewarded video
};

// Index of a character skeleton in the gameplay screen's fixed list.
enum class Character_Type : int {
    Garrow = 0,
    Pellam = 1,
    Kestrine = 2,
    Tolvar = 3,
    Vessik = 4,
    Norrin = 5,
    Merrow = 6,
    MerrowGarrow = 7,
    Brannock = 8,
    Zephrel = 9,
    Hulkett = 10,
    Quaddrel = 11,
};
// How many there are: Character_Type runs from 0 to its last dancer.
constexpr int CHARACTER_TYPES = static_cast<int>(Character_Type::Quaddrel) + 1;

// Difficulty of a run; also names the slot of a mode record.
enum class GameMode : int {
    NORMAL = 0,
    HARD = 1,
    EXPERT = 2,
};
