#pragma once
// The game's short sounds (UI, countdown, results) and the menu loop: one design per file in
// resources/Sounds/, written as notes for General MIDI instruments, all in C major so they sit
// together over the menu music.
#include <vector>

#include "sounds/SoundDesign.hpp"

namespace tools {

class GameSounds {
public:
    static constexpr const char* FOLDER = "Sounds";

    static const std::vector<SoundDesign>& all();
};

} // namespace tools
