#pragma once
// Fetches a song's bundle and its preview trailer from the content server into the persistent data
// folder, skipping files that are already there (but one longer than a download may be, which an
// older game could have kept), and records the local path in the song record.
// Sits on the menu's object; the menu asks it for a song about to be played, the song list cell
// for a trailer to preview.
//
// Each download is a timed sequence that polls its web request once per frame and reports through
// optional callbacks: onStart once, onProgress every frame while running, onFailed(true) after 4 s
// of game time without progress (the request keeps running) or 4 s after an error, onFailed(false)
// when progress moves while a stall timer is pending or has fired, and onSuccess once the file is
// in place. There is no retry here; a retry is a new call.
//
// The body streams to a temporary name beside the file and is renamed into place only after its
// check (DownloadChecks: a bundle must decipher and open, a trailer must decode), so the final name
// never holds part of a body or the wrong kind of file; a body that fails is deleted and reported
// like a failed transfer.
//
// The song records passed in are the catalogue's own rows and must outlive the download: the
// success callbacks write localPath / localTrailerPath into them.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "content/DownloadChecks.hpp"
#include "engine/Component.hpp"
#include "engine/Routine.hpp"

struct SongDataModel;

class DownloadHelper : public engine::Component {
public:
    using StartCallback = std::function<void()>;
    using ProgressCallback = std::function<void(float)>; // 0..1
    using FailedCallback = std::function<void(bool)>;    // true: failed or stalled; false: moving again
    using PathCallback = std::function<void(const std::string&)>;
    using SongCallback = std::function<void(SongDataModel&)>;

    static constexpr float FAILED_DELAY = 4.0f; // seconds of game time without progress
    static constexpr float LOG_DELAY = 1.0f;    // seconds between success and the "MenuWrapper " line
    static constexpr const char* TRAILER_SUFFIX = "_trailer.mp3";

    // The stall timer shared by every download in flight; a fired timer stays here until the next
    // progress change (or the end of the download that started it) clears it.
    std::optional<engine::RoutineId> onFailedCoroutine;

    // Makes the bundle local (data folder + "/" + eventID), then reports the song with localPath set.
    void doDownload(SongDataModel& song, StartCallback onStart, ProgressCallback onProgress, FailedCallback onFailed,
                    SongCallback onSuccess);
    // Makes the trailer local (data folder + "/" + eventID + "_trailer.mp3"), then reports the song
    // with localTrailerPath set.
    void doDownloadTrailer(SongDataModel& song, StartCallback onStart, ProgressCallback onProgress,
                           FailedCallback onFailed, SongCallback onSuccess);

    // False for a song built into the game; otherwise true exactly when nothing is at localPath.
    bool needDownload(const SongDataModel& si, const std::string& localPath) const;
    // True exactly when nothing is at localPath.
    bool needDownloadTrailer(const std::string& localPath) const;

    // Start downloadFile for the bundle or the trailer; onSuccess receives the saved path.
    void downloadMainSong(const SongDataModel& song, StartCallback onStart, ProgressCallback onProgress,
                          FailedCallback onFailed, PathCallback onSuccess);
    void downloadTrailer(const SongDataModel& song, StartCallback onStart, ProgressCallback onProgress,
                         FailedCallback onFailed, PathCallback onSuccess);

    // The download sequence: GET downloadUrl, then keep the body as data folder + "/" +
    // savedSongName when `check` passes it. Started by the caller: startRoutine(downloadFile(...)).
    engine::Routine downloadFile(std::string downloadUrl, std::string savedSongName, DownloadChecks::Check check,
                                 StartCallback onStart, ProgressCallback onProgress, FailedCallback onFailed,
                                 PathCallback onSuccess);

    // Waits 4 s of game time, then reports onFailed(true).
    engine::Routine onFailedDelay(FailedCallback onFailed);

private:
    // Stops and forgets the shared stall timer when `sequence` started it.
    void releaseStallTimer(std::uint64_t sequence);

    std::uint64_t nextSequence_ = 1;    // numbers the download sequences
    std::uint64_t stallTimerOwner_ = 0; // sequence that started onFailedCoroutine
};
