#pragma once
// The music clock of the gameplay screen. Loads a song's chart and audio, decides which chart
// events form the playable section, turns the next event into a placement request whenever the
// gameplay controller has a free tile, and controls the music (priming, delayed start, pause,
// fade-out, volume, pitch). Lives next to the AudioSource and the MusicPlayer on one object.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.hpp"
#include "engine/timeline/Chart.hpp"
#include "engine/timeline/ChartEvent.hpp"
#include "timeline/NotePlacementTarget.hpp"

namespace engine {
class AudioSource;
class MusicPlayer;
class TimelineService;
} // namespace engine

struct SongDataModel;

class MusicGameController : public engine::Component {
public:
    using Callback = std::function<void()>;

    // Length of the end-of-section fade-out, seconds; also the margin before the section end at
    // which note placement starts it.
    static inline float TIME_FADEOUT_ANIMATION = 0.1f;
    // Spawn distances are in units of audio seconds times this.
    static constexpr float NOTE_SPEED = 2.0f;
    static constexpr float NO_NEIGHBOUR = NotePlacementTarget::NO_NEIGHBOUR;
    // The shortest audio a song may have, seconds: the music is primed for a second before the
    // countdown, and a clip that has ended by then leaves a level with nothing to time its notes.
    static constexpr float MIN_SONG_SECONDS = 1.0f;

    engine::AudioSource* audioCom = nullptr; // the music
    float leadInTime = 0.0f;                 // seconds; minus the section start
    std::string eventID;                     // track that holds the current song's notes
    std::vector<engine::ChartEvent> events;  // the song's note events, chart order
    std::shared_ptr<engine::Chart> playingChart;
    float leadInTimeLeft = 0.0f; // seconds still taken off the scheduling clock
    int pendingEventIdx = 0;     // next event to spawn
    float savedPitch = 1.0f;     // pitch the music starts with
    int defaultEventIdx = 0;     // first event of the section; spawning restarts here
    engine::MusicPlayer* player = nullptr;
    int eventsCount = 0;
    float startTime = 0.0f; // seconds of audio; section start
    float endTime = 0.0f;   // seconds of audio; section end, 0 = end of clip
    int totalNoteCount = 0; // events in the section
    NotePlacementTarget* inGameController = nullptr;
    // Told why, when a song's chart or audio cannot be loaded (nothing will play then).
    std::function<void(const std::string&)> onLoadFailed;
    bool isVolumeFadingOut = false;
    float currVolume = -1.0f; // volume saved by SetMinVolumeIfNeeded; -1 = nothing saved

    // The gameplay controller, read and written as one property.
    NotePlacementTarget* InGameController() const { return inGameController; }
    void InGameController(NotePlacementTarget* value) { inGameController = value; }

    void start() override;
    void onDestroy() override;

    // Loading and scheduling.
    void Setup(const SongDataModel& songInfo, Callback callback);
    void LoadSong(const SongDataModel& songInfo, Callback callback);
    [[nodiscard]] std::shared_ptr<engine::Chart> LoadChartBundle(const SongDataModel& songInfo);
    // The song's chart, built in or from its bundle; nullptr, with one log line saying why, when it
    // cannot be loaded, memory runs out, or its audio is too short to be played.
    [[nodiscard]] std::shared_ptr<engine::Chart> LoadPlayableChart(const SongDataModel& songInfo);
    void UnloadOldChart();
    void InitializeChart();
    void InitializeLeadIn();
    void setLeadInTime(float start, float end);
    void computeTotalNoteCount(int startIdx, float sampleAtStartTime, float start, float end);
    int getTotalNote() const { return totalNoteCount; }
    // The player's notes among the section's events (the rest are the opponent's).
    int playerNoteCount() const;
    int SampleRate() const;
    // The scheduling clock: the processed audio position less the lead-in still to run, samples.
    std::int64_t DelayedSampleTime() const;
    float getAudioTime() const;
    // Puts the music at `seconds` of its clip (takes effect at the next play when paused).
    void setAudioTime(float seconds);
    void CheckSpawnNext();
    void CheckSpawnNext(float noteSpeed);
    void ComputeFutureNote(float noteSpeed, std::int64_t delaySample);
    void CalculateNotePos(const engine::ChartEvent& evt, float noteLengh, std::int64_t delaySample);
    float getPercentagePlaying() const;
    bool IsEnd() const;
    void Restart();
    void Reset();

    // Playback control.
    void StartSongFirstTime(Callback callback);
    void StartPlaying();
    void playDelay1Seconds();
    // Plays the music, paused or stopped, `seconds` from now as though on time.
    void ResumeAfter(float seconds);
    void Pause();
    void ForcePause();
    void Resume();
    void stop();
    void fadeout(Callback callback);
    void Mute();
    void Unmute();
    void SetMinVolumeIfNeeded();
    void RestoreToCurrVolume();
    void setPitch(float pitchRatio);
    void ResetToOrginalSpeed();
    void UnloadSoundFile();

private:
    // The load sequence takes its own copy of the record: the caller's row may change meanwhile.
    engine::Routine loadSequence(SongDataModel songInfo, Callback callback);
    engine::Routine primeSequence(Callback callback);
    engine::Routine playDelay(float seconds);
    std::optional<engine::RoutineId> delayedStart_; // the last playDelay begun
    engine::Routine fadeSequence(engine::AudioSource* source, float duration, Callback callback);

    engine::TimelineService& timeline() const;
    // Distance of sample position `sample` from the clock `delay`, in the gameplay's units.
    float distanceOf(std::int64_t delay, std::int64_t sample, float noteSpeed) const;
};
