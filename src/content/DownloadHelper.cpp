#include "content/DownloadHelper.hpp"

#include <memory>
#include <set>
#include <utility>

#include "catalogue/SongDataModel.hpp"
#include "engine/Files.hpp"
#include "engine/Log.hpp"
#include "engine/Settings.hpp"
#include "engine/WebRequest.hpp"
#include "engine/WebRequestPump.hpp"
#include "services/Helpers.hpp"

using engine::Files;

namespace {

// The temporary name a download streams to: the file's name + ".part", or ".2.part" and on while
// another download of the same file is in flight, so that two never write into one file.
class PartName {
public:
    explicit PartName(const std::string& finalPath) : path_(finalPath + ".part") {
        for (int n = 2; !inUse().insert(path_).second; ++n) path_ = finalPath + "." + std::to_string(n) + ".part";
    }
    ~PartName() { inUse().erase(path_); }
    PartName(const PartName&) = delete;
    PartName& operator=(const PartName&) = delete;

    const std::string& path() const { return path_; }

private:
    // Downloads run on the main thread only.
    static std::set<std::string>& inUse() {
        static std::set<std::string> names;
        return names;
    }
    std::string path_;
};

// A stored file longer than a download may be was kept by an older game that took any body; reading
// it could fill the memory, so it is deleted and fetched again.
void forgetOversized(const std::string& path) {
    const auto size = Files::size(path);
    if (!size || *size <= engine::Settings::instance().byteCap(engine::Settings::DOWNLOAD_MAX_BYTES)) return;
    engine::Log::warn(path + " is longer than a download may be; fetching it again");
    Files::remove(path);
}

} // namespace

void DownloadHelper::doDownload(SongDataModel& song, StartCallback onStart, ProgressCallback onProgress,
                                FailedCallback onFailed, SongCallback onSuccess) {
    const std::string path = Files::persistentDataPath() + "/" + song.eventID;
    if (!song.isLocal) forgetOversized(path);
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
    forgetOversized(path);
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
    startRoutine(downloadFile(song.songUrl, song.eventID, DownloadChecks::openableBundle, std::move(onStart),
                              std::move(onProgress), std::move(onFailed), std::move(onSuccess)));
}

void DownloadHelper::downloadTrailer(const SongDataModel& song, StartCallback onStart, ProgressCallback onProgress,
                                     FailedCallback onFailed, PathCallback onSuccess) {
    startRoutine(downloadFile(song.songTrailerUrl, song.eventID + TRAILER_SUFFIX, DownloadChecks::playableMp3,
                              std::move(onStart), std::move(onProgress), std::move(onFailed), std::move(onSuccess)));
}

engine::Routine DownloadHelper::downloadFile(std::string downloadUrl, std::string savedSongName,
                                             DownloadChecks::Check check, StartCallback onStart,
                                             ProgressCallback onProgress, FailedCallback onFailed,
                                             PathCallback onSuccess) {
    const std::uint64_t sequence = nextSequence_++;
    const std::string savePath = Files::persistentDataPath() + "/" + savedSongName;
    const PartName part(savePath);
    scene().service<engine::WebRequestPump>(); // the frames move the transfer
    // The body goes to the disk as it comes: a bundle can be tens of megabytes.
    std::unique_ptr<engine::WebRequest> request = engine::WebRequest::getToFile(downloadUrl, part.path());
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

    request.reset(); // the part file is complete and closed
    if (const std::string wrong = check ? check(part.path()) : std::string(); !wrong.empty()) {
        engine::Log::warn("download " + downloadUrl + " refused: " + wrong);
        Files::remove(part.path());
        startRoutine(onFailedDelay(onFailed));
        co_return;
    }
    if (!Files::moveIntoPlace(part.path(), savePath)) {
        // Storage full or folder unusable: report it like a failed transfer so the menu offers a
        // retry, instead of a success whose file the chart loader cannot find.
        Files::remove(part.path());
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
