#pragma once
// Misses and lives: a run has MAXIMUM_NOTE_MISSED lives; at the last one the run is lost, and
// the first losses of a run offer the resume countdown, the rest go straight to the results.
enum class MissOutcome { KeepPlaying, OfferResume, RunLost };

struct MissRule {
    static constexpr int MAXIMUM_NOTE_MISSED = 3;
    static constexpr int RESUMES_OFFERED = 3; // losses per run that offer the countdown

    // After a miss that brought the count to `countNoteMissed`, with `countFailed` losses of
    // this run already offered the countdown.
    static constexpr MissOutcome afterMiss(int countNoteMissed, int countFailed) {
        if (countNoteMissed < MAXIMUM_NOTE_MISSED) return MissOutcome::KeepPlaying;
        return countFailed < RESUMES_OFFERED ? MissOutcome::OfferResume : MissOutcome::RunLost;
    }
    static constexpr int livesLeft(int countNoteMissed) { return MAXIMUM_NOTE_MISSED - countNoteMissed; }
};
