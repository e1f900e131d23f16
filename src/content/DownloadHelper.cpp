#include "content/DownloadHelper.hpp"

#include <memory>
#include <utility>

#include "catalogue/SongDataModel.hpp"
#include "engine/Files.hpp"
#include "engine/Log.hpp"
#include "engine/WebRequest.hpp"
#include "engine/WebRequestPump.hpp"
#include "services/Helpers.hpp"

using engine::Files;

void DownloadHelper::doDownload(SongDataModel& song, StartCallback onStart, ProgressCallback onProgress,
                                FailedCallback onFailed, SongCallback onSuccess) {
    const std::string path = Files::persistentDataPath() + "/" + song.eventID;
    if (needDownload(song, path)) {
        SongDataModel* record = &song;
        downloadMainSong(song, std::move(onStart), std::move(onProgress), std::move(onFailed),
                         [record, onSuccess = std::move(onSuccess)](const std::string& p) {
                             record->localPath = p;
                             Helpers::CallbackWithValue(onSuccess, *record);
                         });
        return;
    }
    song.localPath = path;
    Helpers::CallbackWithValue(onSuccess, song);
}

void DownloadHelper::doDownloadTrailer(SongDataModel& song, StartCallback onStart, ProgressCallback onProgress,
                                       FailedCallback onFailed, SongCallback onSuccess) {
    const std::string path = Files::persistentDataPath() + "/" + song.eventID + TRAILER_SUFFIX;
    engine::Log::debug("do download trailer " + path);
    if (needDownloadTrailer(path)) {
        SongDataModel* record = &song;
        downloadTrailer(song, std::move(onStart), std::move(onProgress), std::move(onFailed),
                        [record, onSuccess = std::move(onSuccess)](const std::string& p) {
                            record->localTrailerPath = p;
                            Helpers::CallbackWithValue(onSuccess, *record);
                        });
        return;
    }
    song.localTrailerPath = path;
    Helpers::CallbackWithValue(onSuccess, song);
}

bool DownloadHelper::needDownload(const SongDataModel& si, const std::string& localPath) const {
    if (si.isLocal) return false;
    return !Files::exists(localPath);
}

bool DownloadHelper::needDownloadTrailer(const std::string& localPath) const { return !Files::exists(localPath); }

void DownloadHelper::downloadMainSong(const SongDataModel& song, StartCallback onStart, ProgressCallback onProgress,
                                      FailedCallback onFailed, PathCallback onSuccess) {
    startRoutine(downloadFile(song.songUrl, song.eventID, std::move(onStart), std::move(onProgress),
                              std::move(onFailed), std::move(onSuccess)));
}

void DownloadHelper::downloadTrailer(const SongDataModel& song, StartCallback onStart, ProgressCallback onProgress,
                                     FailedCallback onFailed, PathCallback onSuccess) {
    startRoutine(downloadFile(song.songTrailerUrl, song.eventID + TRAILER_SUFFIX, std::move(onStart),
                              std::move(onProgress), std::move(onFailed), std::move(onSuccess)));
}

engine::Routine DownloadHelper::downloadFile(std::string downloadUrl, std::string savedSongName, StartCallback onStart,
                                             ProgressCallback onProgress, FailedCallback onFailed,
                                             PathCallback onSuccess) {
    const std::uint64_t sequence = nextSequence_++;
    scene().service<engine::WebRequestPump>(); // the frames move the transfer
    std::unique_ptr<engine::WebRequest> request = engine::WebRequest::get(downloadUrl);
    Helpers::Callback(onStart);
    float lastProgress = 0.0f;

    while (!request->isDone()) {
        const float progress = request->progress();
        Helpers::CallbackWithValue(onProgress, progress);
        if (progress == lastProgress && !onFailedCoroutine) {
            onFailedCoroutine = startRoutine(onFailedDelay(onFailed));
            stallTimerOwner_ = sequence;
        } else if (progress != lastProgress && onFailedCoroutine) {
            stopRoutine(*onFailedCoroutine);
            onFailedCoroutine.reset();
            Helpers::CallbackWithValue(onFailed, false);
        }
        lastProgress = progress;
        co_await engine::nextFrame();
    }

    // A stall timer this download started must not outlive it, or its onFailed(true) would land
    // after onSuccess (or double the error report below).
    releaseStallTimer(sequence);

    if (!request->error().empty()) {
        startRoutine(onFailedDelay(onFailed));
        co_return;
    }

    const std::string savePath = Files::persistentDataPath() + "/" + savedSongName;
    // Written under a temporary name and renamed into place, so a download killed mid-write never
    // leaves a truncated bundle that the next start would take as present.
    const bool written = Files::writeAllAtomic(savePath, request->data());
    request.reset(); // the body can be tens of megabytes; do not hold it through the wait
    if (!written) {
        // Storage full or folder unusable: report it like a failed transfer so the menu offers a
        // retry, instead of a success whose file the chart loader cannot find.
        startRoutine(onFailedDelay(onFailed));
        co_return;
    }
    Helpers::CallbackWithValue(onSuccess, savePath);
    co_await engine::seconds(LOG_DELAY);
    engine::Log::debug("MenuWrapper " + savePath);
}

engine::Routine DownloadHelper::onFailedDelay(FailedCallback onFailed) {
    co_await engine::seconds(FAILED_DELAY);
    Helpers::CallbackWithValue(onFailed, true);
}

void DownloadHelper::releaseStallTimer(std::uint64_t sequence) {
    if (!onFailedCoroutine || stallTimerOwner_ != sequence) return;
    stopRoutine(*onFailedCoroutine);
    onFailedCoroutine.reset();
    stallTimerOwner_ = 0;
}
