// The run itself: scene start, song set-up and mode, the per-frame scroll, misses, game over,
// level completion and restarts.
#include <string>

#include "catalogue/GameManagers.hpp"
#include "catalogue/SongDataModel.hpp"
#include "engine/Log.hpp"
#include "engine/Scene.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/render/Text.hpp"
#include "gameplay/InGameController.hpp"
#include "gameplay/ModeRules.hpp"
#include "gameplay/TileInfo.hpp"
#include "services/DeviceTypeChecker.hpp"
#include "timeline/MusicGameController.hpp"

void InGameController::start() {
    trackedNotes.clear();
    trackedNotes.reserve(TILE_COUNT);
    trackedPosNotesMissed.clear();
    trackedPosNotesMissed.reserve(TILE_COUNT);
    tilesPool.clear();
    tilesPool.reserve(TILE_COUNT);
    dictTouch.clear();
    countNotePressed = 0;
    countNoteMissed = 0;
    savedTargetLocalPos = target->transform.localPosition;
    if (cameraConvertPoint)
        distanceToHeight = {cameraConvertPoint->transform().position().y, cameraConvertPoint->orthographicSize};
    isTablet = DeviceTypeChecker::isTablet();
    std::shared_ptr<SongDataModel> song = rootController ? rootController->levelSong() : songData;
    const float pitch = song ? song->pitch : 1.0f;
    CreateTiles(pitch);
    defaultSpeed = scaleDistance * CAMERA_SPEED_FACTOR;
    speed = defaultSpeed;
    startPos = {0.0f, 0.0f};
    if (musicGameController) {
        musicGameController->InGameController(this);
        musicGameController->onLoadFailed = [this](const std::string& message) {
            if (rootController) rootController->showLoadFailed(message);
        };
    }
    if (song) initSong(song, [this] { songDataInitSuccess(); });
    float halfWidth = 0.0f;
    if (auto* s = target->findInChildren<engine::Sprite>()) halfWidth = s->worldBounds().width * 0.5f;
    myTarget = Target(target, halfWidth);
    engine::Log::info("count note missed " + std::to_string(countNoteMissed));
    camWidth = tileCamera->orthographicSize * tileCamera->aspect();
    placeLaneArt();
    const ModeRules rules = ModeRules::of(GameManagers::gameMode);
    deltaWidthComparation = rules.deltaWidthComparation;
    deltaHeightComparation = rules.deltaHeightComparation;
    savedCamPos = std::make_unique<CameraPosition>(tileCamera->transform().localPosition, 0.0f, 0.0f);
    if (perfectParent) perfectParent->transform.localPosition = textHiddenPos;
    if (textBad) textBad->transform.localPosition = textHiddenPos;
    if (textMiss) textMiss->transform.localPosition = textHiddenPos;
}

void InGameController::placeLaneArt() {
    if (tilesPool.empty()) return;
    // The lanes are where the tiles put their notes; the art only follows them. The field's edges
    // lie halfway between neighbouring lanes and half a lane beyond the outer ones.
    const std::array<float, LANES>& centre = tilesPool.front()->posX;
    std::array<float, LANES + 1> edge{};
    for (std::size_t i = 1; i < LANES; ++i) edge[i] = (centre[i - 1] + centre[i]) * 0.5f;
    edge[0] = centre[0] - (centre[1] - centre[0]) * 0.5f;
    edge[LANES] = centre[LANES - 1] + (centre[LANES - 1] - centre[LANES - 2]) * 0.5f;
    for (std::size_t i = 0; i < lines.size() && i < edge.size(); ++i)
        if (lines[i]) lines[i]->transform.localPosition.x = edge[i];
    const float lineY = target->transform.localPosition.y;
    for (std::size_t i = 0; i < LANES; ++i)
        if (laneMarks[i]) laneMarks[i]->transform.localPosition = {centre[i], lineY, 0.0f};
}

void InGameController::initSong(std::shared_ptr<SongDataModel> data, Callback callback) {
    songData = std::move(data);
    songReady_ = false;
    initCharacter(*songData);
    updateDataFollowGameMode();
    // The camera speed follows the mode's note spacing: with one speed for every mode, the wider
    // spacing of HARD and EXPERT would bring notes to the crosshair seconds after their music.
    speed = CAMERA_SPEED_FACTOR * scaleDistance * songData->pitch;
    if (musicGameController) musicGameController->Setup(*songData, std::move(callback));
}

void InGameController::updateDataFollowGameMode() {
    const ModeRules rules = ModeRules::of(GameManagers::gameMode);
    songData->pitch = rules.pitch;
    countNoteMissed = rules.startingMisses;
    scaleDistance = rules.scaleDistance;
    if (!rootController) return;
    if (GameManagers::gameMode != GameMode::NORMAL)
        for (int pos = 0; pos < countNoteMissed; ++pos) rootController->updateHeartLivesVisible(pos);
    // The lives counter shows the mode's lives from the start (2/3 in HARD), like the hearts.
    rootController->updateTextNoteMissed();
}

void InGameController::songDataInitSuccess() {
    musicGameController->setLeadInTime(songData->startTime, songData->endTime);
    setupRetryTilesPositions();
    if (rootController) rootController->updateTextNotePressed();
    songReady_ = true;
}

void InGameController::setupRetryTilesPositions() {
    // The camera starts a second before the music, so the opening notes sit one second of travel higher.
    extraY = speed;
    generateTilesPosition();
    extraY = songData->startTime * speed;
}

void InGameController::reinitSong(std::shared_ptr<SongDataModel> data, Callback callback) {
    initSong(std::move(data), [this, callback = std::move(callback)] {
        resetForReinitSong();
        songDataInitSuccess();
        if (callback) callback();
        // The reset zeroed the misses the mode counts from the start, and the screen's callback
        // showed every heart: the mode is applied last, or HARD and EXPERT would play with three lives.
        updateDataFollowGameMode();
    });
}

void InGameController::resetRunAndField() {
    countNotePressed = 0;
    countNoteMissed = 0;
    score = 0;
    perfectCount = badCount = totalPerfect = 0;
    resumesTaken = 0;
    indexDirectionTutorial = 0;
    TracknotesReset();
    TracknotesMissedReset();
    if (rootController) rootController->updateTextNoteMissed();
    flagGameState = GameState::PREPARE;
    tileCamera->transform().localPosition = {0.0f, 0.0f, 0.0f};
}

void InGameController::resetForReinitSong() {
    resetRunAndField();
    musicGameController->Reset();
}

void InGameController::TracknotesReset() {
    for (TileInfo* t : trackedNotes) {
        t->Reset();
        tilesPool.push_back(t);
    }
    trackedNotes.clear();
}

void InGameController::TracknotesMissedReset() {
    for (TileInfo* t : trackedPosNotesMissed) {
        t->Reset();
        tilesPool.push_back(t);
    }
    trackedPosNotesMissed.clear();
}

void InGameController::startGame() {
    vibrates = rootController && rootController->isVibrate();
    musicGameController->StartPlaying();
    flagGameState = GameState::ISPLAYING;
}

void InGameController::pauseGame() {
    musicGameController->Pause();
    flagGameState = GameState::PAUSE;
}

void InGameController::resumeGame() {
    musicGameController->Resume();
    flagGameState = GameState::ISPLAYING;
}

void InGameController::update() {
    engine::Vec3& cam = tileCamera->transform().localPosition;
    switch (flagGameState) {
    case GameState::MOVINGCAMERABACK:
        cam.y -= CAMERA_BACK_SPEED * time().deltaTime;
        break;
    case GameState::ISPLAYING:
        scroll(cam);
        checkNotesVisibleInCamera();
        steerWithKeys();
        handleTouch();
        break;
    case GameState::PAUSE:
        heldSeconds_ += time().deltaTime;
        break;
    default:
        break;
    }
}

void InGameController::scroll(engine::Vec3& cam) {
    const engine::AudioSource* music = musicGameController ? musicGameController->audioCom : nullptr;
    if (!music || !music->isPlaying() || !songData || songData->pitch <= 0.0f) {
        followsMusic = false;
        cam.y += speed * time().deltaTime;
        return;
    }
    // While the music plays the field is where its clock says, not where the frame times add up
    // to: an output mixes late now and then and plays a pitch only nearly, and float sums drift.
    const double perMusicSecond = static_cast<double>(speed) / songData->pitch; // world units
    const double t = music->time();
    if (!followsMusic) {
        // Taken up where the frame's scroll would have brought it, at the music time the field was
        // laid out for: the schedule's. An output that starts a little late is then followed, where
        // taking up its own time would have moved every note that much early for the whole run.
        // Rounded as the music clock's own time is, so a song heard on time is taken up bit for bit.
        const auto scheduled = music->scheduledTime();
        const double laidOutFor = scheduled ? static_cast<double>(static_cast<float>(*scheduled)) : t;
        scrollOrigin = static_cast<double>(cam.y + speed * time().deltaTime) - perMusicSecond * laidOutFor;
        followsMusic = true;
    }
    cam.y = static_cast<float>(scrollOrigin + perMusicSecond * t);
}

void InGameController::checkNotesVisibleInCamera() {
    if (trackedNotes.empty()) {
        checkLevelCompleted();
        return;
    }
    TileInfo* n = trackedNotes.front();
    if (!n->isHiddenUnderCamera(*tileCamera)) return;
    if (isDeveloping) {
        ++countNotePressed;
        if (rootController) rootController->updateTextNotePressed();
        resetTile(n);
        return;
    }
    if (!n->isClickable || !n->isPlayerNote()) {
        resetTile(n);
        return;
    }
    ++countNoteMissed;
    if (rootController) rootController->updateTextNoteMissed();
    trackedPosNotesMissed.push_back(n);
    trackedNotes.erase(trackedNotes.begin());
    animateMissText();
    const MissOutcome outcome = MissRule::afterMiss(countNoteMissed, countFailed);
    if (outcome == MissOutcome::KeepPlaying) return;

    flagGameState = GameState::MOVINGCAMERABACK;
    if (outcome == MissOutcome::OfferResume) {
        musicGameController->Pause();
        stopKeyHoldAndParticle();
        invoke(&InGameController::delaySetGameOverState, 0.3f);
        invoke(&InGameController::showCountDownView, 0.6f);
        invoke(&InGameController::flashingMissingTile, 0.5f);
        ++countFailed;
    } else {
        musicGameController->stop();
        stopKeyHoldAndParticle();
        invoke(&InGameController::setGameOverState, 0.3f);
        invoke(&InGameController::flashingMissingTile, 0.5f);
    }
}

void InGameController::delaySetGameOverState() { flagGameState = GameState::GAMEOVER; }

void InGameController::flashingMissingTile() {
    if (!trackedPosNotesMissed.empty()) trackedPosNotesMissed.back()->Flashing();
}

void InGameController::setGameOverState() {
    engine::Log::info("set GameOver");
    flagGameState = GameState::GAMEOVER;
    startRoutine(showGameOverLater());
}

engine::Routine InGameController::showGameOverLater() {
    co_await engine::seconds(1.5f);
    if (flagGameState == GameState::GAMEOVER && rootController && !rootController->isGameOverScreenShow())
        showGameOver();
}

void InGameController::immediatelyShowGameOver() {
    flagGameState = GameState::GAMEOVER;
    if (rootController && !rootController->isGameOverScreenShow()) showGameOver();
}

void InGameController::showGameOver() {
    if (rootController) rootController->showGameOverScreen();
    TracknotesReset();
    TracknotesMissedReset();
}

void InGameController::checkLevelCompleted() {
    const double now = time().time;
    if (!(now - lastedCheckLevelCompleted > 1.0)) return;
    if (countNotePressed + 3 >= musicGameController->totalNoteCount && musicGameController->IsEnd() &&
        flagGameState != GameState::LEVELCOMPLETED) {
        lastedCheckLevelCompleted = now;
        flagGameState = GameState::LEVELCOMPLETED;
        invoke(&InGameController::levelCompleted, 1.0f);
    }
}

void InGameController::levelCompleted() {
    if (rootController) rootController->animateOpenDecorsLevelComplete();
}

void InGameController::Restart() {
    resetRunAndField();
    target->transform.localPosition = savedTargetLocalPos;
    updateDataFollowGameMode();
    musicGameController->Restart();
    setupRetryTilesPositions();
    if (scoreText) scoreText->text = "0";
    startPos = {0.0f, 0.0f};
    countFailed = 0;
    savedCamPos = std::make_unique<CameraPosition>(engine::Vec3{0.0f, 0.0f, 0.0f}, 0.0f, 0.0f);
}

engine::Vec2 InGameController::crossHairFieldPosition() const {
    const engine::Vec3 t = target->transform.localPosition;
    return {t.x, t.y + tileCamera->transform().localPosition.y};
}
