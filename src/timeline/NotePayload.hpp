#pragma once
// What a note's payload (the integer of its chart event) says about it: 1, 2 and 3 are the
// player's notes, shown and to be hit (2 and 3 also move the opponent); 0 and -1 are the
// opponent's, never shown, taken by themselves and never a miss.
inline bool isPlayerNote(int payload) { return payload != 0 && payload != -1; }
