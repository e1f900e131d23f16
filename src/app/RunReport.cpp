/*
 * Measures a run frame by frame and turns it into a line of JSON. Each update() first copies the
 * counters, then hashes newly laid tiles, and while the game is playing looks for notes that the
 * line passed since the previous frame, storing one timing error for each. The line, audio and
 * output positions of the previous frame are the state that links one frame to the next, so a
 * break in play must drop them before measuring goes on. json() may be called after the screen has
 * gone, because the last snapshot is kept.
 */
#include "app/RunReport.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/audio/AudioSource.hpp"
#include "engine/render/Camera.hpp"
#include "gameplay/InGameController.hpp"
#include "gameplay/TileInfo.hpp"
#include "menu/LevelSceneController.hpp"
#include "screens/GameController.hpp"
#include "timeline/MusicGameController.hpp"
#include "timeline/NotePayload.hpp"

namespace app {

// With a rate of 1 and kept reports on the line, a report of 0.040 at time 0.032 lies 0.008 ahead,
// so it is held back and 0.032 is returned. If the next frame, at 0.048, reports 0.048, the held
// one would have carried to 0.056 and is dropped; a report of 0.056 would have confirmed it.
double OutputLead::add(double now, double reported, double rate) {
    if (!reports_.empty() && reported <= reports_.back().second - SEEK_BACK) reset();
    auto carried = [&](const Report& r) { return r.second + rate * (now - r.first); };
    if (pending_ && reported >= carried(*pending_) - SPIKE) reports_.push_back(*pending_);
    pending_.reset();
    while (!reports_.empty() && reports_.front().first < now - READING_WINDOW) reports_.pop_front();
    // Minus infinity stands for "no kept report": the final max then returns the new report as it
    // is. The spike test needs its own check for an empty queue, or the first report after a reset
    // would be held back with nothing to compare it to.
    double lead = -std::numeric_limits<double>::infinity();
    for (const Report& r : reports_) lead = std::max(lead, carried(r));
    if (!reports_.empty() && reported > lead + SPIKE) {
        pending_ = Report{now, reported};
        return lead;
    }
    reports_.emplace_back(now, reported);
    return std::max(lead, reported);
}

void RunReport::notePlacements() {
    // A tile is a new placement when it was not on the field at the last look, or carried another
    // note then. Tiles stay on the field for many frames, so one look per frame sees them all.
    auto addBytes = [this](const void* p, std::size_t n) {
        // FNV-1a: xor first, then multiply, wrapping at 64 bits. Both the order of the bytes and
        // the order of the calls change the result.
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) placementHash_ = (placementHash_ ^ b[i]) * 1099511628211ull;
    };
    const auto& tracked = controller->trackedNotes;
    // Most frames the field holds the same notes as at the last look: nothing new to hash.
    if (tracked.size() == seenTiles_.size() && std::equal(tracked.begin(), tracked.end(), seenTiles_.begin()) &&
        std::equal(tracked.begin(), tracked.end(), seenSamples_.begin(),
                   [](const TileInfo* t, float sample) { return t->sample == sample; }))
        return;
    for (const TileInfo* t : tracked) {
        bool seen = false;
        // The tile pointers from the last look are only compared here, never followed, so it does
        // not matter whether such a tile still exists.
        for (std::size_t i = 0; i < seenTiles_.size(); ++i)
            if (seenTiles_[i] == t && seenSamples_[i] == t->sample) seen = true;
        if (seen) continue;
        const engine::Vec3 p = t->transform().localPosition;
        const float values[] = {t->sample, p.x, p.y, t->heightTotalNote};
        addBytes(values, sizeof values);
        addBytes(&t->randomX, sizeof t->randomX);
        addBytes(&t->payload, sizeof t->payload);
        ++placements_;
    }
    // The lists are replaced, not added to: a tile that leaves the field and returns with the same
    // note counts as a new placement.
    seenTiles_.assign(tracked.begin(), tracked.end());
    seenSamples_.clear();
    for (const TileInfo* t : seenTiles_) seenSamples_.push_back(t->sample);
}

int RunReport::playerNotesOf(const MusicGameController& m) const {
    // Counting walks every note of the section, and the section stays as it is for a whole run.
    const Section section{&m, m.eventsCount, m.defaultEventIdx, m.totalNoteCount};
    // The remembered section starts with a null controller, so the first call is sure to count.
    // After that a change in any of the four fields forces a recount.
    if (section != countedSection_) {
        countedSection_ = section;
        countedPlayerNotes_ = m.playerNoteCount();
    }
    return countedPlayerNotes_;
}

RunReport::Snapshot RunReport::snapshot() const {
    // Once update() has let go of the controller, callers get the last frame's values. Without a
    // screen the result fields stay zero, which json() reads as no results.
    if (!controller) return last_;
    Snapshot s;
    const MusicGameController* m = controller->musicGameController;
    s.totalNoteCount = m ? m->totalNoteCount : 0;
    s.playerNotes = m ? playerNotesOf(*m) : 0;
    s.countNotePressed = controller->countNotePressed;
    s.countNoteMissed = controller->countNoteMissed;
    s.score = controller->score;
    s.perfect = controller->perfectCount;
    s.bad = controller->badCount;
    s.state = static_cast<int>(controller->flagGameState);
    s.resumes = controller->resumesTaken;
    if (screen) {
        s.resultsOpened = screen->resultsOpened;
        s.stars = screen->lastStars;
        s.reward = screen->myReward;
        s.diamonds = screen->diamondsPaid;
        s.bestBefore = screen->bestBefore;
        s.bestAfter = screen->bestAfter;
    }
    return s;
}

void RunReport::update() {
    // This comes before the snapshot, so neither pointer is followed again after the menu has
    // moved on.
    if (menu && screen && menu->playScreen() != screen) {
        // The screen is gone (or going): keep what the run came to and let go of it.
        controller = nullptr;
        screen = nullptr;
    }
    if (controller) last_ = snapshot();
    if (!controller || !controller->musicGameController || !controller->tileCamera) return;
    // Placements are hashed before the state check, so tiles laid out ahead of play are included.
    notePlacements();
    if (controller->flagGameState != GameState::ISPLAYING) {
        // The first playing frame after a break only stores its positions; otherwise a crossing
        // could be interpolated across the break.
        havePrev_ = false;
        return;
    }
    if (controller->resumesTaken != resumesSeen_) {
        // A resume rewinds the field: its notes cross the line again and are measured again.
        resumesSeen_ = controller->resumesTaken;
        crossed_.clear();
    }
    const MusicGameController& music = *controller->musicGameController;
    // The line itself, not the crosshair sprite, which shakes after every hit.
    const float line = controller->tileCamera->transform().localPosition.y + controller->savedTargetLocalPos.y;
    const float audio = music.getAudioTime();
    const engine::AudioSource* source = music.audioCom;
    // Without a playing source the output counts as equal to the music clock, and old reports are
    // cleared so that they are not carried over the gap.
    double output = audio;
    if (source && source->isPlaying())
        output = outputLead_.add(time().unscaledTime, source->reportedTime(), source->pitch());
    else
        outputLead_.reset();
    const int rate = music.SampleRate();
    // A line that stood still or moved back measures nothing, which also keeps the divisor below
    // above zero.
    if (havePrev_ && line > prevLine_ && rate > 0) {
        for (const TileInfo* t : controller->trackedNotes) {
            if (!t->isPlayerNote()) continue;
            const float y = t->transform().localPosition.y;
            // Open below and closed above: a note exactly on the line belongs to this frame and
            // not to the next as well.
            if (!(prevLine_ < y && y <= line)) continue;
            const auto sample = static_cast<std::int64_t>(t->sample);
            // Notes that share a sample are measured once.
            if (!crossed_.insert(sample).second) continue;
            // If the line goes from 10.0 to 10.4 and the note is at 10.1, f is 0.25. Audio going
            // from 2.000 to 2.016 then gives 2.004; a note at 2.000 has an error of +0.004,
            // positive meaning that the line came late.
            const double f = (static_cast<double>(y) - prevLine_) / (static_cast<double>(line) - prevLine_);
            const double at = prevAudio_ + f * (static_cast<double>(audio) - prevAudio_);
            (resumesSeen_ > 0 ? errorsResumed_ : errors_).push_back(at - static_cast<double>(t->sample) / rate);
            if (resumesSeen_ == 0)
                errorsOutput_.push_back(prevOutput_ + f * (output - prevOutput_) -
                                        static_cast<double>(t->sample) / rate);
        }
    }
    prevLine_ = line;
    prevAudio_ = audio;
    prevOutput_ = output;
    havePrev_ = true;
}

int RunReport::playerNotes() const { return snapshot().playerNotes; }

// The sign is kept, so early and late cancel out: +0.004 and -0.002 give 1 ms here but 4 ms in
// maxAbsMs(). Both give 0 for an empty list.
double RunReport::meanMs(const std::vector<double>& errors) {
    if (errors.empty()) return 0.0;
    double sum = 0.0;
    for (double e : errors) sum += e;
    return sum / static_cast<double>(errors.size()) * 1000.0;
}

double RunReport::maxAbsMs(const std::vector<double>& errors) {
    double m = 0.0;
    for (double e : errors) m = std::max(m, std::fabs(e));
    return m * 1000.0;
}

double RunReport::syncMeanMs() const { return meanMs(errors_); }

double RunReport::syncMaxAbsMs() const { return maxAbsMs(errors_); }

const char* RunReport::stateName(int state) {
    switch (static_cast<GameState>(state)) {
    case GameState::PREPARE:
        return "PREPARE";
    case GameState::PAUSE:
        return "PAUSE";
    case GameState::ISPLAYING:
        return "ISPLAYING";
    case GameState::GAMEOVER:
        return "GAMEOVER";
    case GameState::LEVELCOMPLETED:
        return "LEVELCOMPLETED";
    case GameState::MOVINGCAMERABACK:
        return "MOVINGCAMERABACK";
    }
    return "UNKNOWN";
}

std::string RunReport::json(std::int64_t frames, double seconds) const {
    nlohmann::ordered_json j;
    const Snapshot s = snapshot();
    // Rounded to the microsecond so the text is stable and readable.
    auto round3 = [](double v) { return std::round(v * 1000.0) / 1000.0; };
    j["song"] = level;
    j["title"] = title;
    j["mode"] = mode;
    j["totalNoteCount"] = s.totalNoteCount;
    j["playerNotes"] = s.playerNotes;
    j["countNotePressed"] = s.countNotePressed;
    j["countNoteMissed"] = s.countNoteMissed;
    j["score"] = s.score;
    j["perfect"] = s.perfect;
    j["bad"] = s.bad;
    j["state"] = stateName(s.state);
    j["frames"] = frames;
    j["seconds"] = round3(seconds);
    // Sixteen hex digits and the terminator. As text the hash keeps its 64 bits in readers that
    // hold numbers as doubles.
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(placementHash_));
    j["placements"] = {{"notes", placements_}, {"hash", hash}};
    j["sync"] = {{"notes", errors_.size()}, {"meanMs", round3(syncMeanMs())}, {"maxAbsMs", round3(syncMaxAbsMs())}};
    j["outputSync"] = {{"notes", errorsOutput_.size()},
                       {"meanMs", round3(meanMs(errorsOutput_))},
                       {"maxAbsMs", round3(maxAbsMs(errorsOutput_))}};
    // This key and "results" appear only when there is something to tell, so a reader must allow
    // for their absence.
    if (!errorsResumed_.empty())
        j["syncResumed"] = {{"notes", errorsResumed_.size()},
                            {"meanMs", round3(meanMs(errorsResumed_))},
                            {"maxAbsMs", round3(maxAbsMs(errorsResumed_))}};
    if (s.resultsOpened > 0)
        j["results"] = {{"stars", s.stars},           {"reward", s.reward},       {"diamonds", s.diamonds},
                        {"bestBefore", s.bestBefore}, {"bestAfter", s.bestAfter}, {"resumes", s.resumes}};
    return j.dump();
}

} // namespace app
