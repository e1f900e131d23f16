#include "compose/SongStyle.hpp"

#include <algorithm>
#include <cmath>

#include "compose/Rng.hpp"

namespace tools {
namespace {

struct Scale {
    const char* name;
    std::vector<int> steps;
};

const std::vector<Scale>& scales() {
    static const std::vector<Scale> S = {
        {"major", {0, 2, 4, 5, 7, 9, 11}},          {"natural minor", {0, 2, 3, 5, 7, 8, 10}},
        {"dorian", {0, 2, 3, 5, 7, 9, 10}},         {"mixolydian", {0, 2, 4, 5, 7, 9, 10}},
        {"harmonic minor", {0, 2, 3, 5, 7, 8, 11}}, {"lydian", {0, 2, 4, 6, 7, 9, 11}},
    };
    return S;
}

// Four-bar progressions in scale degrees; they work in any of the modes above.
const std::vector<std::vector<int>>& progressions() {
    static const std::vector<std::vector<int>> P = {
        {0, 4, 5, 3}, {5, 3, 0, 4}, {0, 5, 3, 4}, {0, 3, 4, 0}, {1, 4, 0, 5},
        {0, 3, 0, 4}, {3, 0, 4, 5}, {0, 6, 5, 4}, {0, 2, 3, 4}, {5, 4, 3, 4},
    };
    return P;
}

// Instrument pools (General MIDI, 0-based), one lead and one answer per song, never shared. Leads
// have a crisp attack so the player hears every note; the answer may be softer.
const std::vector<int> LEADS = {0, 1, 4, 6, 7, 10, 11, 24, 25, 27, 56, 62, 64, 65, 80, 81, 105, 108};
const std::vector<int> ANSWERS = {8, 9, 12, 13, 22, 26, 41, 46, 57, 60, 61, 66, 69, 70, 71, 78, 82, 87};
const std::vector<int> CHORDS = {48, 89, 88, 16, 19, 0, 24, 5, 50, 52, 95, 18, 2};
const std::vector<int> BASSES = {32, 33, 34, 35, 38, 39, 36};
const std::vector<int> KITS = {0, 8, 16, 24, 25, 32, 40};

// A fixed shuffle of a pool, so neighbouring songs get different instruments while each song still
// depends only on its own row.
int poolPick(const std::vector<int>& pool, std::uint64_t salt, int level) {
    std::vector<int> order = pool;
    Rng rng(salt);
    rng.shuffle(order);
    return order[static_cast<std::size_t>(level - 1) % order.size()];
}

} // namespace

double SongStyle::minGapForLevel(int level) {
    const double t = std::clamp((level - 1) / 17.0, 0.0, 1.0);
    return 0.2 - 0.08 * t;
}

std::uint64_t SongStyle::seedFor(const SongRow& row) {
    return Rng::hash(row.stem) ^ (0x5eed0000ULL + static_cast<std::uint64_t>(row.level));
}

SongStyle SongStyle::forRow(const SongRow& row) {
    SongStyle s;
    s.level = row.level;
    s.seed = seedFor(row);
    Rng rng(s.seed);
    const double t = std::clamp((row.level - 1) / 17.0, 0.0, 1.0);
    const bool tutorial = row.level == SongCatalogue::TUTORIAL_LEVEL;

    s.bpm = std::round(90.0 + 80.0 * t);
    s.minGapSeconds = minGapForLevel(row.level);

    const auto& scale =
        scales()[static_cast<std::size_t>(tutorial ? 0 : rng.range(0, static_cast<int>(scales().size()) - 1))];
    s.scaleName = scale.name;
    s.scale = scale.steps;
    s.tonic = 60 + (tutorial ? 0 : rng.range(-3, 7));

    s.progressionA = tutorial ? std::vector<int>{0, 3, 4, 0} : rng.pick(progressions());
    do {
        s.progressionB = rng.pick(progressions());
    } while (s.progressionB == s.progressionA);

    s.leadProgram = tutorial ? 0 : poolPick(LEADS, 0x1eadULL, row.level);
    s.answerProgram = tutorial ? 12 : poolPick(ANSWERS, 0xa45eULL, row.level);
    s.chordProgram = tutorial ? 48 : poolPick(CHORDS, 0xc40dULL, row.level);
    s.bassProgram = tutorial ? 32 : poolPick(BASSES, 0xba55ULL, row.level);
    s.drumKit = tutorial ? 0 : poolPick(KITS, 0xd4f3ULL, row.level);
    // Bright answering instruments sit above the lead, the rest below it.
    const int a = s.answerProgram;
    s.answerTranspose = (a == 8 || a == 9 || a == 13 || a == 78 || a == 82) ? 12 : -12;

    if (tutorial) {
        s.groove = DrumGroove::Basic;
        s.chordStyle = ChordStyle::Pad;
        s.bassStyle = BassStyle::Roots;
    } else {
        // Busier grooves become likelier as the songs get harder.
        s.groove = static_cast<DrumGroove>(rng.weighted({1.0, 0.4 + t, 0.8 - 0.4 * t, 0.3 + t, 0.6, 0.3 + 0.5 * t}));
        s.chordStyle = static_cast<ChordStyle>(rng.weighted({1.0, 0.6 + t, 0.5 + 0.5 * t, 0.7}));
        s.bassStyle = static_cast<BassStyle>(rng.weighted({1.0 - 0.5 * t, 1.0, 0.3 + t, 0.3 + t}));
    }

    s.density = tutorial ? 0.8 : 0.5 + 0.4 * t;
    s.holdShare = tutorial ? 0.5 : 0.25 + 0.45 * t;
    s.togetherShare = row.level <= 2 ? 0.0 : 0.08 + 0.27 * t;
    s.gridSlots = tutorial ? 2 : 1;
    s.targetSeconds = tutorial ? 40.0 : 64.0 + rng.range(0, 28);
    return s;
}

} // namespace tools
