#pragma once
// What a run did, for `--report json`: the counters at the end, and how well the notes kept time.
// For every player note it records the audio time at which the crosshair line reached the note
// (interpolated between the two frames around the crossing) minus the note's own time.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/Component.hpp"

class GameController;
class InGameController;
class LevelSceneController;
class MusicGameController;
class TileInfo;

namespace app {

// Where an audio output is, from what it reported at each frame: its position stands still between
// two mixes and lags while a mix comes late, so the highest report of the last READING_WINDOW,
// carried forward at the playing rate, bounds it best. Now and then OpenAL's null output reports
// one position several milliseconds ahead and the next frame is back on the line: a report that
// far ahead of the others counts only once the next one bears it out.
class OutputLead {
public:
    static constexpr double READING_WINDOW = 0.25; // engine seconds
    static constexpr double SEEK_BACK = 0.05;      // clip seconds
    static constexpr double SPIKE = 0.003;         // clip seconds
    // The lead at engine time `now` after a report of `reported` clip seconds, the output playing
    // `rate` clip seconds per engine second. A report SEEK_BACK or more behind the last (a seek)
    // starts over; less, it is the output's latency estimate moving.
    double add(double now, double reported, double rate);
    void reset() {
        reports_.clear();
        pending_.reset();
    }

private:
    using Report = std::pair<double, double>; // (engine seconds, clip seconds)
    std::deque<Report> reports_;
    std::optional<Report> pending_; // SPIKE or more ahead of the lead, until the next report
};

class RunReport : public engine::Component {
public:
    InGameController* controller = nullptr;
    GameController* screen = nullptr; // for the results
    // When set, the report lets go of its screen once the menu no longer shows it (a scenario
    // may go on to other screens), keeping what the run came to.
    LevelSceneController* menu = nullptr;
    int level = 0;
    std::string title;
    std::string mode; // "normal", "hard" or "expert"

    void update() override;

    int playerNotes() const;
    const std::vector<double>& syncErrors() const { return errors_; } // seconds, one per crossed note
    double syncMeanMs() const;
    double syncMaxAbsMs() const;
    const std::vector<double>& resumedSyncErrors() const { return errorsResumed_; }
    // The same crossings as syncErrors(), against where the audio output's own reports put it
    // (see OutputLead) rather than the smoothed clock the field follows: headless the two agree to
    // a few microseconds.
    const std::vector<double>& outputSyncErrors() const { return errorsOutput_; }
    static double meanMs(const std::vector<double>& errors);
    static double maxAbsMs(const std::vector<double>& errors);

    // The whole report as one line of JSON.
    std::string json(std::int64_t frames, double seconds) const;

    static const char* stateName(int state);

private:
    // What the run came to, taken every frame while its screen is up.
    struct Snapshot {
        int totalNoteCount = 0, playerNotes = 0, countNotePressed = 0, countNoteMissed = 0, score = 0;
        int perfect = 0, bad = 0, state = 0, resumes = 0;
        int resultsOpened = 0, stars = 0, reward = 0, diamonds = 0, bestBefore = 0, bestAfter = 0;
    };
    Snapshot snapshot() const;
    Snapshot last_;
    // The section whose player notes were last counted, and their count.
    struct Section {
        const MusicGameController* music = nullptr;
        int events = 0, first = 0, notes = 0;
        bool operator==(const Section&) const = default;
    };
    int playerNotesOf(const MusicGameController& m) const;
    mutable Section countedSection_;
    mutable int countedPlayerNotes_ = 0;
    std::vector<double> errors_;        // before any resume
    std::vector<double> errorsResumed_; // after a resume (the put-back notes are measured again)
    std::vector<double> errorsOutput_;  // before any resume, against the output's own position
    int resumesSeen_ = 0;
    std::unordered_set<std::int64_t> crossed_; // chart samples of the notes already measured
    // Every note placement seen on the field, hashed in the order the notes were laid out: the
    // golden runs pin it, so a change to the placement rules cannot pass unseen.
    void notePlacements();
    std::vector<const TileInfo*> seenTiles_;                // tiles on the field at the last look
    std::vector<float> seenSamples_;                        // the note each of them carried then
    std::uint64_t placementHash_ = 14695981039346656037ull; // FNV-1a
    int placements_ = 0;
    float prevLine_ = 0.0f;
    float prevAudio_ = 0.0f;
    OutputLead outputLead_;
    double prevOutput_ = 0.0; // seconds of the clip, the output's lead at the previous frame
    bool havePrev_ = false;
};

} // namespace app
