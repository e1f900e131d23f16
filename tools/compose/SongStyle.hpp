#pragma once
// The style profile of one catalogue song: everything the composer decides before writing a note.
// Derived from the song's level (difficulty) and a seed taken from its stem, so it is reproducible.
#include <cstdint>
#include <string>
#include <vector>

#include "compose/SongCatalogue.hpp"

namespace tools {

enum class DrumGroove { Basic, FourOnFloor, HalfTime, Breakbeat, Bossa, March };
enum class ChordStyle { Pad, Stabs, Arpeggio, Blocks };
enum class BassStyle { Roots, RootFifth, Octaves, Syncopated };

struct SongStyle {
    int level = 1;
    std::uint64_t seed = 0;
    double bpm = 90; // beats per minute
    int tonic = 60;  // MIDI key of the lead's tonic
    std::string scaleName;
    std::vector<int> scale;        // semitones above the tonic of the 7 degrees
    std::vector<int> progressionA; // scale degree (0-based) of each bar's chord, verse
    std::vector<int> progressionB; // chorus
    int leadProgram = 0;           // General MIDI programs (0-based)
    int answerProgram = 0;
    int chordProgram = 0;
    int bassProgram = 0;
    int drumKit = 0;           // preset of bank 128
    int answerTranspose = -12; // semitones between the lead's and the answer's register
    DrumGroove groove = DrumGroove::Basic;
    ChordStyle chordStyle = ChordStyle::Pad;
    BassStyle bassStyle = BassStyle::Roots;
    double density = 0.4;       // chance that a free melody slot starts a note
    double holdShare = 0.2;     // chance that a phrase ending (or a long note) is sustained
    double togetherShare = 0.0; // chance that the answer plays along with a lead onset
    double targetSeconds = 80;  // wanted length; the form rounds it to whole phrases
    double minGapSeconds = 0.2; // smallest distance between two chart events
    int gridSlots = 1;          // smallest melodic step, in eighth notes

    static SongStyle forRow(const SongRow& row);
    // Playability floor for the chart: 0.2 s on the first song, tightening to 0.12 s on the last.
    static double minGapForLevel(int level);
    // Seed of a song, from its stem.
    static std::uint64_t seedFor(const SongRow& row);
};

} // namespace tools
