#include "sounds/GameSounds.hpp"

#include <array>

namespace tools {
namespace {

// General MIDI programs (0-based) and drum keys used here.
enum Program {
    CELESTA = 8,
    GLOCKENSPIEL = 9,
    MUSIC_BOX = 10,
    VIBRAPHONE = 11,
    MARIMBA = 12,
    ELECTRIC_PIANO = 4,
    ACOUSTIC_BASS = 32,
    TIMPANI = 47,
    TRUMPET = 56,
    BRASS_SECTION = 61,
    SQUARE_LEAD = 80,
    WARM_PAD = 89,
    STANDARD_KIT = 0,
};
enum Drum { KICK = 36, CRASH = 49, SHAKER = 70, HI_WOOD_BLOCK = 76, OPEN_TRIANGLE = 81 };

// MIDI keys by name: C4 is 60.
constexpr int D2 = 38, E2 = 40, F2 = 41, G2 = 43, A2 = 45, B2 = 47, C3 = 48, D3 = 50, E3 = 52, F3 = 53, G3 = 55,
              A3 = 57, B3 = 59, C4 = 60, D4 = 62, E4 = 64, F4 = 65, G4 = 67, A4 = 69, B4 = 71, C5 = 72, D5 = 74,
              E5 = 76, F5 = 77, G5 = 79, A5 = 81, B5 = 83, C6 = 84, E6 = 88, G6 = 91, B6 = 95, C7 = 96, E7 = 100,
              G7 = 103, C8 = 108, E8 = 112, G8 = 115;

// Writes one design: parts first, then notes on them.
class Sketch {
public:
    Sketch(const char* name, double seconds) {
        d_.name = name;
        d_.seconds = seconds;
    }

    int part(int program, int volume = 100, int reverb = 40, int pan = 64, int chorus = 0) {
        d_.parts.push_back({false, program, volume, pan, reverb, chorus});
        return static_cast<int>(d_.parts.size()) - 1;
    }
    int drums(int volume = 100, int reverb = 30) {
        d_.parts.push_back({true, STANDARD_KIT, volume, 64, reverb, 0});
        return static_cast<int>(d_.parts.size()) - 1;
    }
    Sketch& note(int part, double at, double seconds, int key, int velocity) {
        d_.notes.push_back({part, at, seconds, key, velocity});
        return *this;
    }
    Sketch& fade(double seconds) {
        d_.fadeSeconds = seconds;
        return *this;
    }
    Sketch& peak(float level) {
        d_.peak = level;
        return *this;
    }
    Sketch& loop() {
        d_.loop = true;
        return *this;
    }
    SoundDesign done() const { return d_; }

private:
    SoundDesign d_;
};

// A dry wooden tick with a faint high glint on top, so it reads as a UI click rather than a drum.
SoundDesign click() {
    Sketch s("click", 0.16);
    const int kit = s.drums(110, 10);
    const int glint = s.part(MUSIC_BOX, 90, 20);
    s.note(kit, 0, 0.1, HI_WOOD_BLOCK, 96).note(glint, 0, 0.05, E7, 80);
    return s.fade(0.06).done();
}

// A rising fourth on the vibraphone, the top doubled two octaves up by the glockenspiel.
SoundDesign confirm() {
    Sketch s("confirm", 0.9);
    const int vib = s.part(VIBRAPHONE, 110, 50);
    const int bell = s.part(GLOCKENSPIEL, 70, 60);
    s.note(vib, 0, 0.1, G5, 96).note(vib, 0.09, 0.6, C6, 110).note(vib, 0.09, 0.6, E5, 70);
    s.note(bell, 0.09, 0.4, C7, 80);
    return s.fade(0.3).done();
}

// A coin landing: a quick bright pick-up into a ringing high note, then the coin's little
// bounces, quicker and softer each time.
SoundDesign coin() {
    Sketch s("coin", 1.0);
    const int bell = s.part(GLOCKENSPIEL, 115, 45, 70);
    const int box = s.part(MUSIC_BOX, 80, 45, 58);
    s.note(bell, 0, 0.06, B6, 100).note(bell, 0.065, 0.45, E7, 118);
    s.note(box, 0, 0.06, B5, 70).note(box, 0.065, 0.45, E6, 84);
    const std::array<std::pair<double, int>, 4> bounces = {{{0.34, 62}, {0.47, 48}, {0.56, 38}, {0.62, 30}}};
    for (const auto& [at, velocity] : bounces) s.note(bell, at, 0.08, E7, velocity);
    return s.fade(0.3).done();
}

// Countdown steps climb the C major triad (C, E, G) and the start lands on the octave: marimba
// for the attack, a soft square lead for the beep's pitch.
SoundDesign count(const char* name, int key) {
    Sketch s(name, 0.5);
    const int marimba = s.part(MARIMBA, 110, 30);
    const int beep = s.part(SQUARE_LEAD, 58, 30);
    s.note(marimba, 0, 0.2, key, 110).note(beep, 0, 0.18, key, 90);
    return s.fade(0.15).done();
}

SoundDesign go() {
    Sketch s("go", 1.2);
    const int marimba = s.part(MARIMBA, 110, 40);
    const int beep = s.part(SQUARE_LEAD, 58, 40);
    const int brass = s.part(BRASS_SECTION, 96, 50);
    const int kit = s.drums(90, 40);
    s.note(marimba, 0, 0.3, C6, 118).note(beep, 0, 0.35, C6, 96);
    for (int k : {C5, E5, G5, C6}) s.note(brass, 0, 0.4, k, 100);
    s.note(kit, 0, 0.1, KICK, 100).note(kit, 0, 0.6, CRASH, 72);
    return s.fade(0.45).done();
}

// Ta-ta-ta-taaa: a trumpet climbs the C major arpeggio over a timpani pick-up, and the last note
// is held over the brass section's chord, a cymbal and a glockenspiel sparkle.
SoundDesign success() {
    Sketch s("success", 1.45);
    const int trumpet = s.part(TRUMPET, 118, 45);
    const int brass = s.part(BRASS_SECTION, 90, 55);
    const int timpani = s.part(TIMPANI, 100, 40);
    const int bell = s.part(GLOCKENSPIEL, 60, 60);
    const int kit = s.drums(80, 50);
    constexpr double STEP = 0.11; // seconds per pick-up note
    const int climb[3] = {C5, E5, G5};
    for (int i = 0; i < 3; ++i) s.note(trumpet, i * STEP, STEP * 0.9, climb[i], 100 + 6 * i);
    s.note(trumpet, 3 * STEP, 0.8, C6, 120);
    for (int k : {C4, E4, G4, C5}) s.note(brass, 3 * STEP, 0.8, k, 96);
    s.note(timpani, 2 * STEP, 0.1, G2, 90).note(timpani, 3 * STEP, 0.6, C3, 118);
    s.note(kit, 3 * STEP, 0.8, CRASH, 84);
    s.note(bell, 3 * STEP, 0.5, C7, 90).note(bell, 3 * STEP + 0.1, 0.5, G7, 70);
    return s.fade(0.35).done();
}

// Star reveals: a celesta and glockenspiel chime per star up the C major triad (G, C, E); more
// stars ring longer and gain a music box octave, a triangle and at three a shimmer to the top.
SoundDesign star(int stars) {
    static const char* NAMES[3] = {"star1", "star2", "star3"};
    static constexpr double SECONDS[3] = {0.7, 1.0, 1.45};
    constexpr double STEP = 0.13; // seconds between chimes
    Sketch s(NAMES[stars - 1], SECONDS[stars - 1]);
    const int celesta = s.part(CELESTA, 110, 60, 52);
    const int bell = s.part(GLOCKENSPIEL, 90, 70, 76);
    const int box = s.part(MUSIC_BOX, 80, 70);
    const int kit = s.drums(70, 70);
    const int chimes[3] = {G6, C7, E7};
    for (int i = 0; i < stars; ++i) {
        const double at = i * STEP;
        const double ring = SECONDS[stars - 1] - at;
        s.note(celesta, at, ring, chimes[i] - 12, 100 + 6 * i).note(bell, at, ring, chimes[i], 92 + 8 * i);
        if (stars >= 2) s.note(box, at, ring, chimes[i] + 12, 60 + 8 * i);
    }
    if (stars >= 2) s.note(kit, (stars - 1) * STEP, 0.5, OPEN_TRIANGLE, 50 + 15 * stars);
    if (stars == 3) {
        const int shimmer[4] = {G7, C8, E8, G8};
        for (int i = 0; i < 4; ++i) s.note(bell, 3 * STEP + 0.05 * i, 0.7, shimmer[i], 84 + 8 * i);
        s.note(box, 3 * STEP + 0.2, 0.7, C8, 96);
    }
    return s.fade(0.3).done();
}

// The menu's background: eight bars at 75 BPM (25.6 s) of electric piano arpeggios over a warm
// pad, a walking acoustic bass, a soft shaker and a vibraphone tune. The last bar is the
// dominant, so the loop resolves into its own start. At this tempo the period is a whole number
// of the synth's 64-sample blocks, so every period's notes fall on the same sample positions.
SoundDesign menuLoop() {
    constexpr double BPM = 75;
    constexpr double BEAT = 60.0 / BPM; // seconds
    constexpr int BARS = 8;
    Sketch s("menu-loop", BARS * 4 * BEAT);
    s.loop().peak(0.7f); // -3 dBFS: it sits under the UI sounds
    const int piano = s.part(ELECTRIC_PIANO, 84, 60, 48, 30);
    const int pad = s.part(WARM_PAD, 62, 80, 80, 40);
    const int bass = s.part(ACOUSTIC_BASS, 96, 20);
    const int vib = s.part(VIBRAPHONE, 88, 70, 70, 10);
    const int kit = s.drums(56, 40);

    // Four chord tones per bar, low to high: Cmaj7 Am7 Fmaj7 G6 | Cmaj7 Em7 Dm7 G7.
    const int chords[BARS][4] = {{C4, E4, G4, B4}, {A3, C4, E4, G4}, {F3, A3, C4, E4}, {G3, B3, D4, E4},
                                 {C4, E4, G4, B4}, {E3, G3, B3, D4}, {D4, F4, A4, C5}, {G3, B3, D4, F4}};
    const int roots[BARS] = {C3, A2, F2, G2, C3, E2, D2, G2};
    const int fifths[BARS] = {G2, E2, C3, D3, G2, B2, A2, D3};
    const int arpeggio[8] = {0, 1, 2, 3, 2, 1, 2, 1};
    for (int bar = 0; bar < BARS; ++bar) {
        const double t = bar * 4 * BEAT;
        for (int i = 0; i < 8; ++i)
            s.note(piano, t + i * BEAT / 2, BEAT * 0.9, chords[bar][arpeggio[i]], i % 2 == 0 ? 62 : 50);
        for (int k : chords[bar]) s.note(pad, t, 4 * BEAT - 0.05, k, 46);
        s.note(bass, t, 1.8 * BEAT, roots[bar], 92);
        s.note(bass, t + 2 * BEAT, 0.9 * BEAT, fifths[bar], 78);
        s.note(bass, t + 3 * BEAT, 0.9 * BEAT, roots[bar], 72);
        for (int i = 0; i < 8; ++i) s.note(kit, t + i * BEAT / 2, BEAT / 4, SHAKER, i % 2 == 0 ? 40 : 26);
    }

    // The tune: bar, beat, length in beats, key.
    struct Step {
        int bar;
        double beat, beats;
        int key;
    };
    const Step tune[] = {
        {0, 0, 1.5, E5},  {0, 1.5, 0.5, D5}, {0, 2, 1, E5},   {0, 3, 1, G5},    {1, 0, 2, A5},
        {1, 2, 1, G5},    {1, 3, 1, E5},     {2, 0, 1.5, F5}, {2, 1.5, .5, E5}, {2, 2, 1, F5},
        {2, 3, 1, A5},    {3, 0, 3, G5},     {4, 0, 1, E5},   {4, 1, 1, G5},    {4, 2, 1.5, C6},
        {4, 3.5, .5, B5}, {5, 0, 2, B5},     {5, 2, 2, G5},   {6, 0, 1, A5},    {6, 1, 1, F5},
        {6, 2, 1, A5},    {6, 3, 1, C6},     {7, 0, 1.5, B5}, {7, 1.5, .5, A5}, {7, 2, 2, G5},
    };
    for (const Step& n : tune)
        s.note(vib, (n.bar * 4 + n.beat) * BEAT, n.beats * BEAT * 0.95, n.key, n.beat == 0 ? 84 : 74);
    return s.done();
}

} // namespace

const std::vector<SoundDesign>& GameSounds::all() {
    static const std::vector<SoundDesign> sounds = {
        click(), confirm(), coin(),  count("count1", C5), count("count2", E5), count("count3", G5), go(), success(),
        star(1), star(2),   star(3), menuLoop(),
    };
    return sounds;
}

} // namespace tools
