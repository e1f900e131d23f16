#pragma once
// Fetches every catalogue song's preview trailer in the background while the game runs, one after
// another, so the song list can play a preview without waiting. Works through the DownloadHelper on
// its own object: a trailer already in the data folder counts as ready without a request, a failed
// download (an answer that does not decode as MP3 among them) moves on to the next song, and when
// the content server cannot be reached at all it says so once and stops trying. A stall report is
// not a failure here: the request keeps running, and the web download's own timeouts turn a dead
// transfer into an error.
#include <cstddef>
#include <cstdint>

#include "catalogue/SongCatalogue.hpp"
#include "engine/Component.hpp"

class DownloadHelper;
struct SongDataModel;

class TrailerPrefetcher : public engine::Component {
public:
    // Rows already built this frame (the menu's): copied instead of read from the store again.
    // The copies are the prefetcher's own, so the rows it fills in are not the list's.
    const SongCatalogue* rowsFrom = nullptr;

    // Builds (or copies) the catalogue rows and starts the first fetch.
    void start() override;

    // The rows being fetched; each ready one has its localTrailerPath set.
    const SongCatalogue& catalogue() const { return catalogue_; }
    int readyCount() const { return ready_; }
    // Every row has been tried (fetched, found in place or failed).
    bool isFinished() const { return finished_; }
    // The server was never reached and the prefetch stopped.
    bool gaveUp() const { return gaveUp_; }

private:
    void fetchNext();
    void onReady(std::uint64_t attempt, SongDataModel& song);
    void onFailed(std::uint64_t attempt, SongDataModel& song);

    SongCatalogue catalogue_; // owns the rows the helper writes into
    DownloadHelper* helper_ = nullptr;
    std::size_t next_ = 0;      // index of the next row to fetch
    std::uint64_t attempt_ = 0; // numbers the fetches; reports of one already given up on are stale
    bool inCall_ = false;       // inside doDownloadTrailer: a report now means the file was in place
    bool answeredInCall_ = false;
    bool reached_ = false;                // some request has come back with a trailer
    std::int64_t lastProgressFrame_ = -1; // frame of the current fetch's latest progress report
    int ready_ = 0;
    bool finished_ = false;
    bool gaveUp_ = false;
};
