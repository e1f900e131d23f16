// Trailer previews on the song list: one plays at a time, the cell that started it shows its
// pause control and a spinning disc, and starting another pauses the first.
#include <algorithm>

#include "catalogue/SongDataModel.hpp"
#include "engine/Files.hpp"
#include "engine/Log.hpp"
#include "engine/Object.hpp"
#include "engine/audio/AudioClip.hpp"
#include "engine/audio/AudioSource.hpp"
#include "menu/LevelSceneController.hpp"

void LevelSceneController::pauseTrailerMusic() {
    if (audioSourceTrailer && audioSourceTrailer->isPlaying()) audioSourceTrailer->pause();
    indexPLayingTrailer = -1;
    playClickSound();
}

void LevelSceneController::pauseOldTrailer() {
    if (indexPLayingTrailer == -1) return;
    pauseTrailerMusic();
    rebindVisibleCells();
}

void LevelSceneController::rebindVisibleCells() {
    if (onRebindVisibleCells) onRebindVisibleCells();
}

void LevelSceneController::playLocalAudio(const std::string& pathTrailer, Callback onLoaded, Callback onFailed) {
    startRoutine(loadAndPlayTrailer(pathTrailer, std::move(onLoaded), std::move(onFailed)));
}

engine::Routine LevelSceneController::loadAndPlayTrailer(std::string pathTrailer, Callback onLoaded,
                                                         Callback onFailed) {
    const std::string address = "file://" + pathTrailer;
    engine::Log::debug("temp path " + address);
    co_await engine::nextFrame();
    std::shared_ptr<engine::AudioClip> clip = engine::AudioClip::loadMp3File(pathTrailer);
    if (!clip || clip->samples() == 0) {
        // Not played as a silent clip with a spinning disc: the cell gets its play control back.
        engine::Log::warn("trailer " + pathTrailer + " cannot be played");
        if (onFailed) onFailed();
        co_return;
    }
    if (!audioSourceTrailer) co_return;
    audioSourceTrailer->setClip(clip);
    audioSourceTrailer->play();
    if (onLoaded) onLoaded();
}

bool LevelSceneController::trailerCouldNotPlay(SongDataModel& song) {
    if (song.localTrailerPath.empty()) return false;
    if (std::find(refetchedTrailers_.begin(), refetchedTrailers_.end(), song.eventID) != refetchedTrailers_.end())
        return false;
    refetchedTrailers_.push_back(song.eventID);
    engine::Log::warn("the stored trailer of " + song.name + " is damaged; fetching it again");
    engine::Files::remove(song.localTrailerPath);
    song.localTrailerPath.clear();
    return true;
}
