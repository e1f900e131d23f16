#include "timeline/MusicGameController.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>

#include "catalogue/SongDataModel.hpp"
#include "content/Encryption.hpp"
#include "engine/ContentBundle.hpp"
#include "engine/Log.hpp"
#include "engine/Object.hpp"
#include "engine/Resources.hpp"
#include "engine/Scene.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/timeline/MusicPlayer.hpp"
#include "engine/timeline/TimelineService.hpp"
#include "timeline/NotePayload.hpp"
#include "timeline/NotePlacementTarget.hpp"

using engine::Log;

void MusicGameController::start() {
    pendingEventIdx = 0;
    audioCom = object().get<engine::AudioSource>();
    player = object().get<engine::MusicPlayer>();
}

engine::TimelineService& MusicGameController::timeline() const { return scene().service<engine::TimelineService>(); }

// ---------------------------------------------------------------------------------------------
// Loading

void MusicGameController::Setup(const SongDataModel& songInfo, Callback callback) {
    savedPitch = songInfo.pitch;
    Restart();
    UnloadOldChart();
    LoadSong(songInfo, std::move(callback));
}

void MusicGameController::LoadSong(const SongDataModel& songInfo, Callback callback) {
    eventID = songInfo.eventID;
    startRoutine(loadSequence(songInfo, std::move(callback)));
}

engine::Routine MusicGameController::loadSequence(SongDataModel songInfo, Callback callback) {
    co_await engine::nextFrame();
    std::shared_ptr<engine::Chart> chart = LoadPlayableChart(songInfo);
    if (!chart) {
        // Nothing to play: no chart is installed and the caller is not called back. The reason is
        // already in the log; whoever shows the failure writes its own line.
        const std::string message = "The song " + songInfo.name + " could not be loaded.";
        if (onLoadFailed)
            onLoadFailed(message);
        else
            Log::warn(message);
        co_return;
    }
    // This controller owns what it loads: it keeps the chart itself rather than asking the timeline,
    // which other screens' charts may share.
    if (player)
        player->loadChart(chart, 0, false);
    else
        timeline().loadChart(chart);
    playingChart = std::move(chart);
    InitializeChart();
    savedPitch = songInfo.pitch;
    StartSongFirstTime(std::move(callback));
}

std::shared_ptr<engine::Chart> MusicGameController::LoadPlayableChart(const SongDataModel& songInfo) {
    std::shared_ptr<engine::Chart> chart;
    try {
        chart = songInfo.isLocal ? engine::Resources::loadChart(songInfo.editorUrl) : LoadChartBundle(songInfo);
    } catch (const std::bad_alloc&) {
        // A damaged file can ask for more memory than there is: that song fails, the game goes on.
        Log::error("song " + songInfo.name + ": out of memory while loading it");
        return nullptr;
    }
    // A clip that has ended before the countdown is over would leave a silent level that nothing
    // times (the chart's own check already refuses notes past the audio's end).
    if (chart && chart->audioClip() && chart->audioClip()->length() < MIN_SONG_SECONDS) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.3g", chart->audioClip()->length());
        Log::warn("song " + songInfo.name + ": its audio lasts " + seconds + " s, too short to be played");
        return nullptr;
    }
    return chart;
}

std::shared_ptr<engine::Chart> MusicGameController::LoadChartBundle(const SongDataModel& songInfo) {
    Encryption::Result plain = Encryption::Decrypt(songInfo.localPath);
    if (!plain.ok()) {
        Log::warn("bundle failed to load " + songInfo.localPath + ": " + plain.error);
        return nullptr;
    }
    auto bundle = engine::ContentBundle::loadFromMemory(std::move(plain.bytes), songInfo.localPath);
    if (!bundle) {
        Log::warn("bundle failed to load " + songInfo.localPath);
        return nullptr;
    }
    return bundle->loadChart(songInfo.songAssetName);
}

void MusicGameController::onDestroy() { UnloadOldChart(); }

void MusicGameController::UnloadOldChart() {
    if (player && player->chart() == playingChart) player->loadChart(nullptr);
    timeline().unloadChart(playingChart.get());
    engine::ContentBundle::unloadAllBundles(true);
    playingChart.reset();
    events.clear();
    // Kept equal to the list it counts, so no spawn can index past a failed load.
    eventsCount = 0;
}

void MusicGameController::InitializeChart() {
    InitializeLeadIn();
    if (!playingChart) {
        Log::warn("no chart loaded to install");
        return;
    }
    if (audioCom) audioCom->setClip(playingChart->audioClip());
    if (const engine::Track* track = playingChart->track(eventID)) {
        events.insert(events.end(), track->events().begin(), track->events().end());
    } else {
        // Played like a track without events: the song runs to its end and nothing spawns.
        Log::warn("chart " + playingChart->name() + " has no track " + eventID);
    }
    eventsCount = static_cast<int>(events.size());
}

void MusicGameController::InitializeLeadIn() {
    if (leadInTime > 0) {
        leadInTimeLeft = leadInTime;
    } else if (audioCom) {
        audioCom->setTime(-leadInTime);
        audioCom->play();
    }
}

// ---------------------------------------------------------------------------------------------
// Section and note count

void MusicGameController::setLeadInTime(float start, float end) {
    leadInTime = -start;
    leadInTimeLeft = -start;
    const float pitch = audioCom ? audioCom->pitch() : 1.0f;
    const float sampleAtStart = pitch * start * static_cast<float>(SampleRate());
    while (pendingEventIdx < eventsCount && static_cast<double>(events[pendingEventIdx].startSample) < sampleAtStart)
        ++pendingEventIdx;
    defaultEventIdx = pendingEventIdx;
    computeTotalNoteCount(pendingEventIdx, sampleAtStart, start, end);
    if (audioCom) audioCom->setTime(-leadInTime);
    startTime = start;
    endTime = end;
}

void MusicGameController::computeTotalNoteCount(int startIdx, float sampleAtStartTime, float start, float end) {
    if (start == 0 && end == 0) {
        totalNoteCount = eventsCount;
        return;
    }
    const float pitch = audioCom ? audioCom->pitch() : 1.0f;
    // A section without an end runs to an end far beyond any song.
    const float limit = (end != 0 ? end : 1000.0f) * pitch * static_cast<float>(SampleRate());
    for (int i = startIdx; i < eventsCount; ++i) {
        const auto s = static_cast<double>(events[i].startSample);
        if (!(sampleAtStartTime <= s && s <= limit)) break;
        ++totalNoteCount;
    }
}

int MusicGameController::playerNoteCount() const {
    int n = 0;
    const int end = std::min(defaultEventIdx + totalNoteCount, static_cast<int>(events.size()));
    for (int i = defaultEventIdx; i < end; ++i)
        if (isPlayerNote(events[static_cast<std::size_t>(i)].intPayload())) ++n;
    return n;
}

int MusicGameController::SampleRate() const { return playingChart ? playingChart->sampleRate() : 0; }

std::int64_t MusicGameController::DelayedSampleTime() const {
    if (!playingChart) return 0;
    const float pitch = audioCom ? audioCom->pitch() : 1.0f;
    return playingChart->latestProcessedSample() -
           static_cast<std::int64_t>(pitch * leadInTimeLeft * static_cast<float>(SampleRate()));
}

float MusicGameController::getAudioTime() const { return audioCom ? audioCom->time() : 0.0f; }

void MusicGameController::setAudioTime(float seconds) {
    if (audioCom) audioCom->setTime(seconds);
}

// ---------------------------------------------------------------------------------------------
// Spawning

void MusicGameController::CheckSpawnNext() {
    if (pendingEventIdx < defaultEventIdx + totalNoteCount) CheckSpawnNext(NOTE_SPEED);
}

void MusicGameController::CheckSpawnNext(float noteSpeed) {
    if (pendingEventIdx >= eventsCount || !inGameController) return;
    while (inGameController->CanCreateEvent()) {
        // A copy: placing a note may reach code that reloads the chart.
        const engine::ChartEvent evt = events[pendingEventIdx];
        const std::int64_t delay = DelayedSampleTime();
        ComputeFutureNote(noteSpeed, delay);
        CalculateNotePos(evt, noteSpeed, delay);
        ++pendingEventIdx;
        if (pendingEventIdx >= eventsCount) break;
    }
}

float MusicGameController::distanceOf(std::int64_t delay, std::int64_t sample, float noteSpeed) const {
    // The difference in 64 bits, then single precision with the divisor formed first, so
    // placements match across builds.
    const float samplesPerUnit = static_cast<float>(SampleRate()) / noteSpeed;
    return static_cast<float>(sample - delay) / samplesPerUnit;
}

void MusicGameController::ComputeFutureNote(float noteSpeed, std::int64_t delaySample) {
    if (!inGameController) return;
    const int i = pendingEventIdx;
    if (i <= defaultEventIdx + 2 || i + 1 >= eventsCount) {
        inGameController->computeYOfNextNotesAnd2PreviousNotes(NO_NEIGHBOUR, NO_NEIGHBOUR, NO_NEIGHBOUR);
        return;
    }
    inGameController->computeYOfNextNotesAnd2PreviousNotes(
        distanceOf(delaySample, events[i + 1].startSample, noteSpeed),
        distanceOf(delaySample, events[i - 1].startSample, noteSpeed),
        distanceOf(delaySample, events[i - 2].startSample, noteSpeed));
}

void MusicGameController::CalculateNotePos(const engine::ChartEvent& evt, float noteLengh, std::int64_t delaySample) {
    if (!inGameController) return;
    const std::int64_t s = evt.startSample;
    const std::int64_t length = evt.endSample - s; // the reader keeps 0 <= start <= end
    const int payload = evt.intPayload();
    const float distance = distanceOf(delaySample, s, noteLengh);
    if (isHold(length)) {
        const float scaleY =
            static_cast<float>(4.0 * static_cast<double>(length)) / (static_cast<float>(SampleRate()) / noteLengh);
        inGameController->InitilizeLongNote(distance, scaleY, static_cast<float>(s), payload);
    } else {
        inGameController->InitilizeSimpleNote(distance, static_cast<float>(s), payload);
    }
}

// ---------------------------------------------------------------------------------------------
// Progress and rewinding

float MusicGameController::getPercentagePlaying() const {
    if (!audioCom || !audioCom->clip()) return 0.0f;
    const float t = audioCom->time();
    if (endTime != 0) return (t - startTime) / (endTime - startTime);
    return (t - startTime) / (audioCom->clip()->length() - startTime);
}

bool MusicGameController::IsEnd() const {
    if (!audioCom || audioCom->isPlaying()) return false;
    // A clip that played to its end is back at time 0, the start of a whole-song section.
    return audioCom->time() == startTime;
}

void MusicGameController::Restart() {
    if (!playingChart) return;
    if (audioCom) {
        audioCom->stop();
        audioCom->setPitch(1.0f);
        audioCom->setTime(-leadInTime);
    }
    pendingEventIdx = defaultEventIdx;
    timeline().dropDelayedEvents(playingChart.get());
    playingChart->resetTiming();
}

void MusicGameController::Reset() {
    pendingEventIdx = 0;
    defaultEventIdx = 0;
    totalNoteCount = 0;
    timeline().dropDelayedEvents(playingChart.get());
}

// ---------------------------------------------------------------------------------------------
// Playback

void MusicGameController::StartSongFirstTime(Callback callback) { startRoutine(primeSequence(std::move(callback))); }

engine::Routine MusicGameController::primeSequence(Callback callback) {
    // Plays the clip silently for a second so its audio is ready before the run needs it.
    Mute();
    if (audioCom) audioCom->play();
    co_await engine::seconds(1.0f);
    if (audioCom) audioCom->pause();
    Unmute();
    if (audioCom) audioCom->setTime(0.0f);
    if (playingChart) playingChart->resetTiming();
    if (callback) callback();
}

void MusicGameController::StartPlaying() {
    if (audioCom) {
        audioCom->setTime(-leadInTime);
        audioCom->setPitch(savedPitch);
    }
    playDelay1Seconds();
}

void MusicGameController::playDelay1Seconds() { delayedStart_ = startRoutine(playDelay(1.0f)); }

void MusicGameController::ResumeAfter(float seconds) { delayedStart_ = startRoutine(playDelay(seconds)); }

engine::Routine MusicGameController::playDelay(float seconds) {
    // The field scrolls from now on and the notes on it are laid out for music heard from then
    // on, however late the frame that plays it comes and however long the output takes.
    double due = time().unscaledTime + seconds;
    const double held0 = inGameController ? inGameController->heldSeconds() : 0.0;
    const auto held = [&] { return inGameController ? inGameController->heldSeconds() - held0 : 0.0; };
    co_await engine::seconds(seconds);
    // A pause during the wait held the field still: the music waits as long (and for the end of a
    // pause still on), so it starts where the field has scrolled to, not early by the pause.
    while (inGameController && (inGameController->isPaused() || (held() > 0 && time().unscaledTime < due + held())))
        co_await engine::nextFrame();
    due += held();
    // Play may have been lost during the wait.
    if (inGameController && inGameController->isPlaying() && audioCom && !audioCom->isPlaying())
        audioCom->playOnSchedule(due);
}

void MusicGameController::Pause() {
    if (audioCom) audioCom->pause();
    Log::debug("pause music");
}

void MusicGameController::ForcePause() {
    if (audioCom) audioCom->pause();
}

void MusicGameController::Resume() {
    // A start still due plays the music itself, on its schedule.
    if (delayedStart_ && isRoutineRunning(*delayedStart_)) return;
    if (audioCom && !audioCom->isPlaying()) audioCom->play();
}

void MusicGameController::stop() {
    if (audioCom) audioCom->stop();
    RestoreToCurrVolume();
}

void MusicGameController::fadeout(Callback callback) {
    if (isVolumeFadingOut) return;
    isVolumeFadingOut = true;
    startRoutine(fadeSequence(audioCom, TIME_FADEOUT_ANIMATION, std::move(callback)));
}

engine::Routine MusicGameController::fadeSequence(engine::AudioSource* source, float duration, Callback callback) {
    const float startVolume = source ? source->volume() : 0.0f;
    while (source && source->volume() > 0) {
        source->setVolume(source->volume() - startVolume * time().deltaTime / duration);
        co_await engine::nextFrame();
    }
    if (source) source->stop();
    if (audioCom) audioCom->setTime(0.0f);
    if (source) source->setVolume(startVolume);
    isVolumeFadingOut = false;
    if (callback) callback();
}

void MusicGameController::Mute() {
    if (audioCom) audioCom->setMute(true);
}

void MusicGameController::Unmute() {
    if (audioCom) audioCom->setMute(false);
}

void MusicGameController::SetMinVolumeIfNeeded() {
    if (!audioCom || !audioCom->isPlaying()) return;
    const float volume = audioCom->volume();
    if (static_cast<int>(volume) != 0) {
        currVolume = volume;
        audioCom->setVolume(0.0f);
    }
}

void MusicGameController::RestoreToCurrVolume() {
    if (audioCom && audioCom->volume() != currVolume && currVolume != -1.0f) audioCom->setVolume(currVolume);
}

void MusicGameController::setPitch(float pitchRatio) { savedPitch = pitchRatio; }

void MusicGameController::ResetToOrginalSpeed() {
    savedPitch = 1.0f;
    if (audioCom) audioCom->setPitch(1.0f);
}

void MusicGameController::UnloadSoundFile() {
    if (!audioCom || !audioCom->clip()) return;
    audioCom->clip()->unloadAudioData();
    audioCom->setClip(nullptr);
    Log::debug("Unload sound file");
}
