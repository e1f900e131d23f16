#pragma once
// What a note's chart event says about it. Its payload: 1, 2 and 3 are the player's notes, shown
// and to be hit (2 and 3 also move the opponent); 0 and -1 are the opponent's, never shown, taken
// by themselves and never a miss. Its length: more than HOLD_MIN_SAMPLES makes it a hold.
#include <cstdint>

inline bool isPlayerNote(int payload) { return payload != 0 && payload != -1; }

inline constexpr std::int64_t HOLD_MIN_SAMPLES = 10; // samples; up to this long is a tap

inline bool isHold(std::int64_t lengthSamples) { return lengthSamples > HOLD_MIN_SAMPLES; }
