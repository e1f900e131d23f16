/*
 * Composes a whole song from a style: an intro, four-bar phrases in which a lead calls and a
 * second voice answers, and an outro. A Writer does one piece: run() walks the bars in order and
 * its helpers append notes through add(). The lead's last degree, the tick at which it is free
 * again and the remembered rhythms carry over between bars, so the order of bars and of random
 * draws decides the result. For the tutorial level, compose() writes again with a thinner style
 * while the chart is over its budget.
 */
#include "compose/Composer.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "compose/ChartBuilder.hpp"
#include "compose/Rng.hpp"

namespace tools {
namespace {

constexpr int SLOT = Composition::SLOT_TICKS;
constexpr int BAR = Composition::TICKS_PER_BAR;
// The drum, chord and bass patterns below use slots 0 to 7 as literals, so they fit only a bar of
// eight slots.
constexpr int SLOTS_PER_BAR = BAR / SLOT;

// GM percussion keys.
constexpr int KICK = 36, SIDE_STICK = 37, SNARE = 38, CLAP = 39, CLOSED_HAT = 42, OPEN_HAT = 46, CRASH = 49, RIDE = 51,
              SHAKER = 70, TOM_LOW = 45, TOM_LOW_MID = 47, TOM_HI_MID = 48, TOM_HIGH = 50;

// Rounds toward minus infinity, where plain division rounds toward zero; b must be positive.
// Degree -3 over 7 gives -((3 + 6) / 7) = -1, so key() reads index 4 of the octave below and not a
// negative index.
int floorDiv(int a, int b) { return (a >= 0) ? a / b : -((-a + b - 1) / b); }

// One melodic note before it becomes a Note: position in slots of its bar, scale degree.
struct Figure {
    int slot = 0;
    int lengthSlots = 1;
    int degree = 0;
    bool sustained = false;
};

enum class Section { A, B };

// Writes one composition and is then spent, since run() moves the notes out. Its random choices
// come from one generator seeded from the style alone: the same style gives the same song, and a
// draw added, removed or moved shifts the draws after it.
class Writer {
public:
    explicit Writer(const SongStyle& style) : s_(style), rng_(style.seed * 0x2545f4914f6cdd1dULL + 17) {}

    Composition run();

private:
    int key(int degree) const {
        const int oct = floorDiv(degree, 7);
        const int idx = degree - 7 * oct;
        return s_.tonic + s_.scale[static_cast<std::size_t>(idx)] + 12 * oct;
    }
    // The answering voice sits an octave off the lead, kept where its instrument sounds well.
    int answerKey(int degree) const {
        int k = key(degree) + s_.answerTranspose;
        while (k < 48) k += 12;
        while (k > 88) k -= 12;
        return k;
    }
    double t() const { return std::clamp((s_.level - 1) / 17.0, 0.0, 1.0); }
    bool tutorial() const { return s_.level == SongCatalogue::TUTORIAL_LEVEL; }
    double secondsPerTick() const { return 60.0 / (s_.bpm * Composition::TICKS_PER_BEAT); }

    // Notes are appended in writing order, not time order; run() sorts them at the end.
    // Out-of-range keys and velocities are clamped, and a length is at least one tick.
    void add(Voice v, int keyValue, int velocity, int start, int length, bool sustained = false) {
        Note n;
        n.voice = v;
        n.key = std::clamp(keyValue, 0, 127);
        n.velocity = std::clamp(velocity, 1, 127);
        n.startTick = start;
        n.lengthTicks = std::max(1, length);
        n.sustained = sustained;
        notes_.push_back(n);
    }

    // Chord tones are the root and the second and fourth degrees above it, in any octave, so one
    // is always within the span searched. The scan runs upward and a tie keeps the lower degree:
    // target 3 over root 0 gives 2, not 4.
    int nearestChordTone(int target, int root) const {
        int best = target;
        int bestDist = 1000;
        for (int d = target - 4; d <= target + 4; ++d) {
            const int rel = ((d - root) % 7 + 7) % 7;
            if (rel == 0 || rel == 2 || rel == 4) {
                const int dist = std::abs(d - target);
                if (dist < bestDist) {
                    bestDist = dist;
                    best = d;
                }
            }
        }
        return best;
    }

    // A step that would leave -3 to 9 is replaced by two degrees the other way: from 8, a step of
    // 3 gives 6, not 11. The clamp is still needed because prev may itself lie outside the range,
    // as a mirrored answer can.
    int nextDegree(int prev, bool strong, int chordRoot) {
        static const std::vector<int> STEPS = {-4, -3, -2, -1, 0, 1, 2, 3, 4};
        const std::vector<double> weights = {0.03, 0.05, 0.15, 0.28, 0.04, 0.28, 0.15, 0.05, 0.03};
        int d = prev + STEPS[static_cast<std::size_t>(rng_.weighted(weights))];
        if (d < -3) d = prev + 2;
        if (d > 9) d = prev - 2;
        if (strong) d = nearestChordTone(d, chordRoot);
        return std::clamp(d, -3, 9);
    }

    std::vector<Figure> callRhythm(double density, int step);
    void pitchCall(std::vector<Figure>& figs, int chordRoot);
    void writeCall(int barTick, std::vector<Figure>& figs, Section section, bool harmony);
    void writeAnswer(int barTick, const std::vector<Figure>& call, int chordRoot);
    void writeChords(int barTick, int root, bool pad);
    void writeBass(int barTick, int root);
    void writeDrums(int barTick, int barInPhrase, bool fill, bool crash);
    void writeCountIn(int barTick);

    // The shortest allowed hold at this tempo with a 0.02 s margin, but no less than two beats,
    // rounded up to whole slots because the caller stores the length in slots. Four times in ten
    // it grows by two slots.
    int holdTicks() {
        const int minTicks = static_cast<int>(std::ceil((Composer::MIN_HOLD_SECONDS + 0.02) / secondsPerTick()));
        int ticks = std::max(2 * Composition::TICKS_PER_BEAT, minTicks);
        ticks = (ticks + SLOT - 1) / SLOT * SLOT;
        if (rng_.chance(0.4)) ticks += 2 * SLOT;
        return ticks;
    }

    // A reference, so the style must outlive the writer.
    const SongStyle& s_;
    Rng rng_;
    std::vector<Note> notes_;
    int leadDegree_ = 2;
    int lastLeadEnd_ = 0; // earliest tick for the next lead onset
    int answerDegree_ = 0;
    std::optional<std::vector<Figure>> motif_[2]; // remembered call rhythms per section
};

// Slot 0 always gets a note, so the result is never empty. At each later free slot a note comes
// with chance density, else the walk moves on by step. With a step of 2: a note of 4 slots at 0, a
// miss at 4, then a drawn length of 4 at slot 6, cut to 2 to end with the bar.
std::vector<Figure> Writer::callRhythm(double density, int step) {
    std::vector<Figure> figs;
    const double tt = t();
    std::vector<int> lengths = step == 1 ? std::vector<int>{1, 2, 3, 4} : std::vector<int>{2, 4};
    std::vector<double> weights =
        step == 1 ? std::vector<double>{0.25 + 0.6 * tt, 0.5, 0.12, 0.18 - 0.08 * tt} : std::vector<double>{0.85, 0.15};
    int slot = 0;
    while (slot < SLOTS_PER_BAR) {
        if (slot == 0 || rng_.chance(density)) {
            Figure f;
            f.slot = slot;
            f.lengthSlots = std::min(lengths[static_cast<std::size_t>(rng_.weighted(weights))], SLOTS_PER_BAR - slot);
            figs.push_back(f);
            slot += f.lengthSlots;
        } else {
            slot += step;
        }
    }
    return figs;
}

void Writer::pitchCall(std::vector<Figure>& figs, int chordRoot) {
    for (std::size_t i = 0; i < figs.size(); ++i) {
        const bool strong = figs[i].slot % 4 == 0 || i + 1 == figs.size();
        leadDegree_ = nextDegree(leadDegree_, strong, chordRoot);
        figs[i].degree = leadDegree_;
    }
}

void Writer::writeCall(int barTick, std::vector<Figure>& figs, Section section, bool harmony) {
    for (auto& f : figs) {
        const int start = barTick + f.slot * SLOT;
        if (start < lastLeadEnd_) continue; // keep a breath after a held note
        const bool accent = f.slot % 4 == 0;
        const int vel = (accent ? 106 : 94) + rng_.range(-6, 6);
        int length = 0;
        if (f.sustained) {
            length = f.lengthSlots * SLOT;
        } else {
            // Short notes are articulated, so only deliberate holds ring on.
            length = std::min(f.lengthSlots, 2) * SLOT - 1;
        }
        add(Voice::Lead, key(f.degree), vel, start, length, f.sustained);
        // A hold also blocks the slot after it. One of four slots from slot 0 frees the lead at
        // slot 5, so a figure at slot 4 is dropped by the check above. ChartBuilder counts on
        // this: no lead onset may fall inside a hold.
        lastLeadEnd_ = start + length + (f.sustained ? SLOT : 0);
        if (harmony) {
            const double share = s_.togetherShare * (section == Section::B ? 1.5 : 1.0);
            // The answering voice doubles the lead two degrees lower at the same tick, which the
            // chart turns into a combined note. Holds are left single.
            if (!f.sustained && rng_.chance(share)) {
                add(Voice::Answer, answerKey(f.degree - 2), 84 + rng_.range(-5, 5), start,
                    std::min(f.lengthSlots, 2) * SLOT - 1);
            }
        }
    }
}

// Replies with the call's rhythm and shifted pitches, with the same mirrored around its first
// note, or with a fresh line. The tutorial always takes the first, without a draw. No answer is
// sustained, and lengths stop at three slots.
void Writer::writeAnswer(int barTick, const std::vector<Figure>& call, int chordRoot) {
    std::vector<Figure> figs;
    const int mode = tutorial() ? 0 : rng_.weighted({0.45, 0.25, 0.30});
    if (mode == 2 || call.empty()) {
        figs = callRhythm(std::max(0.25, s_.density * 0.8), s_.gridSlots);
        int d = nearestChordTone(answerDegree_, chordRoot);
        for (std::size_t i = 0; i < figs.size(); ++i) {
            d = nextDegree(d, figs[i].slot % 4 == 0, chordRoot);
            figs[i].degree = d;
        }
    } else {
        const int shift = rng_.pick(std::vector<int>{0, -2, 2, -1});
        const int first = call.front().degree;
        for (const auto& c : call) {
            Figure f = c;
            f.sustained = false;
            // Mirrored around a first degree of 4 with no shift, a call note on 6 becomes 2: what
            // rose now falls.
            f.degree = mode == 0 ? c.degree + shift : 2 * first - c.degree + shift;
            figs.push_back(f);
        }
        // The last note of a response lands on a chord tone, like a cadence.
        figs.back().degree = nearestChordTone(figs.back().degree, chordRoot);
    }
    for (const auto& f : figs) {
        const int start = barTick + f.slot * SLOT;
        const int vel = (f.slot % 4 == 0 ? 94 : 84) + rng_.range(-5, 5);
        add(Voice::Answer, answerKey(f.degree), vel, start, std::min(f.lengthSlots, 3) * SLOT - 1);
        answerDegree_ = f.degree;
    }
}

// The triad is folded note by note into 50 to 64 and sorted, so chords share one register: keys
// 60, 64 and 67 become 55, 60 and 64. Setting pad overrides the song's own chord style.
void Writer::writeChords(int barTick, int root, bool pad) {
    std::vector<int> keys;
    for (int k : {root, root + 2, root + 4}) {
        int kk = key(k);
        while (kk > 64) kk -= 12;
        while (kk < 50) kk += 12;
        keys.push_back(kk);
    }
    std::sort(keys.begin(), keys.end());
    const ChordStyle style = pad ? ChordStyle::Pad : s_.chordStyle;
    switch (style) {
    case ChordStyle::Pad:
        for (int k : keys) add(Voice::Chords, k, 54, barTick, BAR - 2);
        break;
    case ChordStyle::Stabs:
        for (int slot : {1, 3, 5, 7})
            for (int k : keys) add(Voice::Chords, k, 60, barTick + slot * SLOT, SLOT / 2);
        for (int k : keys) add(Voice::Chords, k - 12, 36, barTick, BAR - 2);
        break;
    case ChordStyle::Arpeggio: {
        const int pattern[8] = {0, 1, 2, 1, 0, 1, 2, 1};
        for (int slot = 0; slot < SLOTS_PER_BAR; ++slot) {
            const int k = keys[static_cast<std::size_t>(pattern[slot])] + (slot == 2 || slot == 6 ? 12 : 0);
            add(Voice::Chords, k, slot % 2 == 0 ? 54 : 46, barTick + slot * SLOT, SLOT - 1);
        }
        break;
    }
    case ChordStyle::Blocks:
        for (int slot : {0, 2, 4, 6})
            for (int k : keys) add(Voice::Chords, k, slot == 0 ? 60 : 52, barTick + slot * SLOT, SLOT * 2 - 2);
        break;
    }
}

void Writer::writeBass(int barTick, int root) {
    int k = key(root);
    while (k > 47) k -= 12;
    while (k < 36) k += 12;
    // The root has exactly one place in the octave from 36 to 47. The fifth is measured in the
    // scale and set above it, so it may pass 47: root 45 plus seven semitones gives 52.
    const int fifth = key(root + 4) - key(root) + k;
    switch (s_.bassStyle) {
    case BassStyle::Roots:
        for (int slot : {0, 2, 4, 6}) add(Voice::Bass, k, slot == 0 ? 100 : 88, barTick + slot * SLOT, 2 * SLOT - 2);
        break;
    case BassStyle::RootFifth:
        for (int slot : {0, 2, 4, 6})
            add(Voice::Bass, slot % 4 == 0 ? k : fifth, slot == 0 ? 100 : 88, barTick + slot * SLOT, 2 * SLOT - 2);
        break;
    case BassStyle::Octaves:
        for (int slot = 0; slot < SLOTS_PER_BAR; ++slot)
            add(Voice::Bass, slot % 2 == 0 ? k : k + 12, slot % 2 == 0 ? 98 : 80, barTick + slot * SLOT, SLOT - 1);
        break;
    case BassStyle::Syncopated: {
        const int slots[5] = {0, 3, 4, 6, 7};
        const int keys[5] = {k, fifth, k, k + 12, fifth};
        for (int i = 0; i < 5; ++i) add(Voice::Bass, keys[i], i == 0 ? 100 : 86, barTick + slots[i] * SLOT, SLOT - 1);
        break;
    }
    }
}

void Writer::writeDrums(int barTick, int barInPhrase, bool fill, bool crash) {
    auto hit = [&](int slot, int drum, int vel) {
        if (fill && slot >= 4) return; // the fill owns the second half of the bar
        add(Voice::Drums, drum, vel, barTick + slot * SLOT, SLOT / 2);
    };
    // True from level 8 up, as 7 / 17 is about 0.41 and 6 / 17 about 0.35.
    const bool busy = t() > 0.4;
    switch (s_.groove) {
    case DrumGroove::Basic:
        hit(0, KICK, 110);
        hit(4, KICK, 104);
        if (busy && barInPhrase % 2 == 1) hit(5, KICK, 90);
        hit(2, SNARE, 100);
        hit(6, SNARE, 100);
        for (int i = 0; i < 8; ++i) hit(i, CLOSED_HAT, i % 2 == 0 ? 76 : 52);
        break;
    case DrumGroove::FourOnFloor:
        for (int i : {0, 2, 4, 6}) hit(i, KICK, 108);
        hit(2, CLAP, 92);
        hit(6, CLAP, 92);
        for (int i : {1, 3, 5, 7}) hit(i, OPEN_HAT, 64);
        break;
    case DrumGroove::HalfTime:
        hit(0, KICK, 110);
        if (busy) hit(3, KICK, 90);
        hit(4, SNARE, 104);
        for (int i = 0; i < 8; ++i) hit(i, i % 2 == 0 ? RIDE : CLOSED_HAT, i % 2 == 0 ? 70 : 50);
        break;
    case DrumGroove::Breakbeat:
        hit(0, KICK, 110);
        hit(3, KICK, 96);
        hit(5, KICK, 92);
        hit(2, SNARE, 102);
        hit(6, SNARE, 102);
        for (int i = 0; i < 7; ++i) hit(i, CLOSED_HAT, i % 2 == 0 ? 74 : 50);
        hit(7, OPEN_HAT, 66);
        break;
    case DrumGroove::Bossa:
        for (int i : {0, 3, 4, 7}) hit(i, KICK, i % 4 == 0 ? 100 : 80);
        if (barInPhrase % 2 == 0) {
            for (int i : {0, 3, 6}) hit(i, SIDE_STICK, 88);
        } else {
            for (int i : {2, 4}) hit(i, SIDE_STICK, 88);
        }
        for (int i = 0; i < 8; ++i) hit(i, SHAKER, i % 2 == 0 ? 66 : 48);
        break;
    case DrumGroove::March:
        hit(0, KICK, 108);
        hit(4, KICK, 104);
        for (int i = 0; i < 8; ++i) hit(i, SNARE, i % 4 == 0 ? 98 : (i % 2 == 0 ? 70 : 52));
        for (int i : {0, 2, 4, 6}) hit(i, RIDE, 62);
        break;
    }
    if (crash) add(Voice::Drums, CRASH, 96, barTick, SLOT);
    if (fill) {
        const int toms[4] = {TOM_HIGH, TOM_HI_MID, TOM_LOW_MID, TOM_LOW};
        // The fill goes straight to add(), because hit() drops everything from slot 4 on in a fill
        // bar. Its toms step down in pitch while velocity climbs from 92 to 104.
        add(Voice::Drums, KICK, 100, barTick + 4 * SLOT, SLOT / 2);
        for (int i = 0; i < 4; ++i) add(Voice::Drums, toms[i], 92 + 4 * i, barTick + (4 + i) * SLOT, SLOT / 2);
    }
}

void Writer::writeCountIn(int barTick) {
    for (int beat = 0; beat < 4; ++beat) {
        add(Voice::Drums, SIDE_STICK, beat == 0 ? 100 : 84, barTick + beat * 2 * SLOT, SLOT / 2);
        add(Voice::Drums, CLOSED_HAT, 60, barTick + beat * 2 * SLOT, SLOT / 2);
    }
}

Composition Writer::run() {
    const double secPerBar = 4.0 * 60.0 / s_.bpm;
    constexpr int INTRO_BARS = 2;
    const int outroBars = tutorial() ? 1 : 2;
    int phrases = 3;
    if (!tutorial()) {
        auto length = [&](int p) { return (INTRO_BARS + 4 * p + outroBars) * secPerBar + Composition::TAIL_SECONDS; };
        // Rounds to the nearest whole phrase. At 120 bpm a bar lasts 2 s and a phrase 8 s, so a
        // target 80 s above the length without phrases asks for 10. The loops then move the total
        // toward 62 to 98 s.
        phrases = std::max(3, static_cast<int>(std::lround((s_.targetSeconds - length(0)) / (4 * secPerBar))));
        while (length(phrases) > 98.0) --phrases;
        while (length(phrases) < 62.0) ++phrases;
    }

    // Intro: a count-in bar, then the groove on the tonic.
    writeCountIn(0);
    writeChords(0, 0, true);
    writeDrums(BAR, 3, false, false);
    writeChords(BAR, 0, false);
    writeBass(BAR, 0);

    int bar = INTRO_BARS;
    lastLeadEnd_ = -BAR;
    for (int p = 0; p < phrases; ++p) {
        const bool last = p + 1 == phrases;
        // Sections change every two phrases and the last phrase returns to A: eight phrases run A
        // A B B A A B A. The tutorial stays in A.
        const Section section = (tutorial() || (p / 2) % 2 == 0 || last) ? Section::A : Section::B;
        const auto& prog = section == Section::A ? s_.progressionA : s_.progressionB;
        double density = s_.density;
        if (tutorial()) density = s_.density * (0.5 + 0.5 * p); // the first song starts slow and simple
        if (section == Section::B) density = std::min(0.9, density + 0.1);

        std::vector<Figure> lastCall;
        for (int b = 0; b < 4; ++b) {
            const int barTick = (bar + b) * BAR;
            const int root = prog[static_cast<std::size_t>(b)];
            const bool callBar = b % 2 == 0;
            if (callBar) {
                auto& memory = motif_[section == Section::A ? 0 : 1];
                std::vector<Figure> figs;
                if (memory && b == 0 && !tutorial() && rng_.chance(0.7)) {
                    // A copy, so the pitches and holds given to it below leave the remembered
                    // rhythm as it was.
                    figs = *memory; // the section's motif comes back, with new pitches
                } else {
                    figs = callRhythm(density, s_.gridSlots);
                    if (tutorial() && p == 0) {
                        figs = {{0, 2, 0, false}, {4, 4, 0, false}};
                    }
                    if (b == 0 && !memory) memory = figs;
                }
                for (auto& f : figs) f.sustained = false;
                pitchCall(figs, root);
                // A phrase half ends on a long note now and then; those become holds in the chart.
                const bool wantHold = (tutorial() && p == 2 && b == 2) || (!tutorial() && rng_.chance(s_.holdShare));
                if (wantHold && !figs.empty()) {
                    Figure& end = figs.back();
                    const int ticks = holdTicks();
                    // A hold may ring into the answer bar up to its slot 6; with the blocked slot
                    // after it, the lead is free again by slot 7, before the next call. From slot
                    // 4 that allows 8 + 6 - 4 = 10 slots. A longer hold is given up, not cut.
                    const int maxTicks = BAR + (SLOTS_PER_BAR - 2) * SLOT - end.slot * SLOT;
                    if (ticks <= maxTicks) {
                        end.lengthSlots = ticks / SLOT;
                        end.sustained = true;
                        end.degree = nearestChordTone(end.degree, root);
                    }
                }
                // Long notes inside a bar may be held too, more often on harder songs.
                for (auto& f : figs) {
                    // The chance comes last, so a draw is spent only on notes long enough to hold;
                    // moving it forward would change the songs.
                    if (!f.sustained && f.lengthSlots >= 4 && !(tutorial() && p == 0) &&
                        f.lengthSlots * SLOT * secondsPerTick() >= Composer::MIN_HOLD_SECONDS + 0.02 &&
                        rng_.chance(s_.holdShare * 0.6))
                        f.sustained = true;
                }
                if (last && b == 2 && !figs.empty()) {
                    // Degree 7 is the tonic an octave up; the one nearer to where the melody
                    // stands is taken.
                    figs.back().degree = leadDegree_ > 3 ? 7 : 0; // the song ends on the tonic
                }
                // Without harmony the tutorial's two voices start only in bars of their own, so
                // its chart has no combined notes.
                writeCall(barTick, figs, section, !tutorial());
                lastCall = figs;
            } else {
                writeAnswer(barTick, lastCall, root);
                // On harder songs the lead interjects in the answer's gaps and picks up into the next call.
                if (!tutorial() && !last) {
                    // The slots the answer has just taken, found among all notes so far because
                    // notes_ is not yet sorted. Skipping them keeps an interjection from starting
                    // together with an answer note.
                    std::vector<int> answered;
                    for (const auto& n : notes_)
                        if (n.voice == Voice::Answer && n.startTick >= barTick && n.startTick < barTick + BAR)
                            answered.push_back((n.startTick - barTick) / SLOT);
                    int added = 0;
                    for (int slot = 3; slot < SLOTS_PER_BAR && added < 2; ++slot) {
                        const int start = barTick + slot * SLOT;
                        if (std::find(answered.begin(), answered.end(), slot) != answered.end()) continue;
                        // The first test keeps the lead out while a hold rings. The chance is nil
                        // at level 1; at level 18 with density 0.6 it is 0.27 a slot.
                        if (start < lastLeadEnd_ || !rng_.chance(0.45 * t() * s_.density)) continue;
                        leadDegree_ = nextDegree(leadDegree_, false, root);
                        add(Voice::Lead, key(leadDegree_), 90, start, SLOT - 1);
                        lastLeadEnd_ = start + SLOT - 1;
                        ++added;
                    }
                }
            }
            writeChords(barTick, root, false);
            writeBass(barTick, root);
            const bool fill = b == 3 && p % 2 == 1 && !last;
            writeDrums(barTick, b, fill, b == 0 && (p % 2 == 0 || section == Section::B));
        }
        bar += 4;
    }

    // Outro: the tonic rings out over a crash.
    const int outroTick = bar * BAR;
    for (int k : {key(0) - 12, key(2) - 12, key(4) - 12}) add(Voice::Chords, k, 60, outroTick, outroBars * BAR - 4);
    {
        int k = key(0);
        while (k > 47) k -= 12;
        add(Voice::Bass, k, 100, outroTick, outroBars * BAR - 6);
    }
    add(Voice::Drums, CRASH, 100, outroTick, SLOT);
    add(Voice::Drums, KICK, 110, outroTick, SLOT / 2);

    Composition c;
    c.style = s_;
    c.notes = std::move(notes_);
    // Being stable, the sort leaves notes of the same tick and voice in the order written, so the
    // result is fully determined.
    std::stable_sort(c.notes.begin(), c.notes.end(), [](const Note& a, const Note& b) {
        if (a.startTick != b.startTick) return a.startTick < b.startTick;
        return static_cast<int>(a.voice) < static_cast<int>(b.voice);
    });
    c.endTick = outroTick + outroBars * BAR;
    for (const auto& n : c.notes) c.endTick = std::max(c.endTick, n.startTick + n.lengthTicks);
    return c;
}

} // namespace

Composition Composer::compose(const SongRow& row) { return compose(SongStyle::forRow(row)); }

Composition Composer::compose(const SongStyle& style) {
    Composition c = Writer(style).run();
    if (style.level == SongCatalogue::TUTORIAL_LEVEL) {
        // Thin the first song until it fits its note budget; each retry is as deterministic as the first.
        SongStyle thinner = style;
        // The budget counts chart events, not composed notes, so the chart is built anew for each
        // try. A new Writer starts from scratch each time. The loop also ends once density is no
        // longer above 0.05, and the last try is returned as it is.
        while (ChartBuilder::build(c).size() > static_cast<std::size_t>(TUTORIAL_MAX_NOTES) && thinner.density > 0.05) {
            thinner.density -= 0.05;
            thinner.seed += 1;
            c = Writer(thinner).run();
        }
    }
    return c;
}

} // namespace tools
