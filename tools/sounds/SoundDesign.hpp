#pragma once
// A short game sound as the synth plays it: instruments, notes in seconds, and how the file ends.
#include <string>
#include <vector>

namespace tools {

// An instrument of a sound, on a MIDI channel of its own.
struct SoundPart {
    bool drums = false; // the General MIDI drum kit (program = kit preset); at most one per sound
    int program = 0;    // General MIDI program, 0-based
    int volume = 100;   // CC 7
    int pan = 64;       // CC 10
    int reverb = 40;    // CC 91
    int chorus = 0;     // CC 93
};

struct SoundNote {
    int part = 0;       // index into SoundDesign::parts
    double at = 0;      // seconds from the start
    double seconds = 0; // until the note-off
    int key = 60;       // MIDI key (a drum for the kit)
    int velocity = 100;
};

struct SoundDesign {
    std::string name;     // file stem: Sounds/<name>.mp3
    double seconds = 0.5; // length of the file; for a loop, one period
    // A loop is rendered on past its end and that tail (ringing notes, reverb) is mixed back onto
    // its head, so playing it over and over sounds like one continuous performance.
    bool loop = false;
    double fadeSeconds = 0.08; // a one-shot fades out over its last part, so a ringing note ends softly
    float peak = 0.891f;       // peak after normalisation, linear full scale (0.891: -1 dBFS)
    std::vector<SoundPart> parts;
    std::vector<SoundNote> notes;
};

} // namespace tools
