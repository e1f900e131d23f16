#pragma once
// Composes a catalogue song from its style profile: a drum groove, bass and chords over a chord
// progression, a lead melody in four-bar phrases with rests, and a second voice that answers each
// call of the lead (and at higher levels sometimes plays along with it). Pure and deterministic:
// the same style gives the same note list.
#include "compose/Composition.hpp"
#include "compose/SongCatalogue.hpp"
#include "compose/SongStyle.hpp"

namespace tools {

class Composer {
public:
    static constexpr int TUTORIAL_MAX_NOTES = 53; // chart events of the first song
    static constexpr double MIN_HOLD_SECONDS = 0.5;

    static Composition compose(const SongRow& row);
    static Composition compose(const SongStyle& style);
};

} // namespace tools
