#include "app/TrailerPrefetcher.hpp"

#include <memory>

#include "catalogue/GameManagers.hpp"
#include "catalogue/SongDataModel.hpp"
#include "content/DownloadHelper.hpp"
#include "engine/Log.hpp"
#include "engine/Object.hpp"
#include "engine/Settings.hpp"
#include "engine/Time.hpp"

using engine::Log;

void TrailerPrefetcher::start() {
    helper_ = object().get<DownloadHelper>();
    if (!helper_) {
        Log::warn("trailer prefetch: no DownloadHelper on " + object().name);
        return;
    }
    if (rowsFrom && !rowsFrom->levels.empty()) {
        catalogue_ = *rowsFrom;
        for (auto& row : catalogue_.levels) row = std::make_shared<SongDataModel>(*row);
    } else {
        GameManagers gameManagers;
        catalogue_.build(gameManagers);
    }
    fetchNext();
}

void TrailerPrefetcher::fetchNext() {
    // A trailer already in place is reported from inside doDownloadTrailer; walk those in a loop
    // rather than recursing through the callbacks.
    while (!gaveUp_ && !finished_) {
        if (next_ >= catalogue_.levels.size()) {
            finished_ = true;
            Log::info("trailers ready: " + std::to_string(ready_) + " of " + std::to_string(catalogue_.levels.size()));
            return;
        }
        SongDataModel& song = *catalogue_.levels[next_++];
        const std::uint64_t attempt = ++attempt_;
        answeredInCall_ = false;
        inCall_ = true;
        lastProgressFrame_ = -1;
        helper_->doDownloadTrailer(
            song, nullptr,
            [this, attempt](float) {
                if (attempt == attempt_) lastProgressFrame_ = time().frameCount;
            },
            [this, attempt, &song](bool failed) {
                if (failed) onFailed(attempt, song);
            },
            [this, attempt](SongDataModel& s) { onReady(attempt, s); });
        inCall_ = false;
        if (!answeredInCall_) return; // a request is running; its report moves us on
    }
}

void TrailerPrefetcher::onReady(std::uint64_t attempt, SongDataModel& song) {
    // A fetch given up on after a stall may still land; its file is as good as any.
    ++ready_;
    Log::debug("trailer ready " + song.localTrailerPath);
    if (attempt != attempt_) return;
    if (inCall_) {
        answeredInCall_ = true;
        return;
    }
    reached_ = true;
    fetchNext();
}

void TrailerPrefetcher::onFailed(std::uint64_t attempt, SongDataModel& song) {
    if (attempt != attempt_ || gaveUp_ || finished_) return;
    // A running request reports progress every frame; one that did so this frame or the last has
    // only stalled. An ended one went quiet at least a frame before its failure timer started.
    if (lastProgressFrame_ >= 0 && time().frameCount - lastProgressFrame_ <= 1) return;
    if (!reached_) {
        // Nothing has come back from the server yet: every other trailer lives there too.
        gaveUp_ = true;
        Log::warn("content server not reachable at " + engine::Settings::instance().getString("contentBaseUrl") +
                  "; trailers are not prefetched");
        return;
    }
    Log::debug("trailer prefetch skips " + song.eventID);
    fetchNext();
}
