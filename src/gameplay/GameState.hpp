#pragma once
// The play state of a run.
#include <cstdint>

enum class GameState : std::int32_t {
    PREPARE = 0,          // before the start, after a restart or a song change; nothing moves
    PAUSE = 1,            // paused by the play screen
    ISPLAYING = 2,        // the camera scrolls; misses, touches and hits are processed
    GAMEOVER = 3,         // the run is lost
    LEVELCOMPLETED = 4,   // the song has been completed
    MOVINGCAMERABACK = 5, // the short slide back right after the miss limit
};
