// Note placement: the tile pool, the notes on the field, and the answer to every placement
// request of the music timeline (height from distance, lane-choosing rule, spawning).
#include <algorithm>

#include "catalogue/GameManagers.hpp"
#include "catalogue/SongDataModel.hpp"
#include "engine/Scene.hpp"
#include "engine/render/Camera.hpp"
#include "gameplay/InGameController.hpp"
#include "gameplay/ModeRules.hpp"
#include "gameplay/TileInfo.hpp"
#include "timeline/MusicGameController.hpp"

void InGameController::CreateTilePrefabAndPushToPool(float pitchRatio) {
    engine::Object& obj = scene().instantiate(tilePrefab, tileRoot, "Tile");
    TileInfo* tile = obj.get<TileInfo>();
    if (!tile) tile = &obj.add<TileInfo>();
    tile->setup(*tileRoot, pitchRatio, GameManagers::gameMode, isTablet);
    if (tileWidth == 0.0f) {
        tileWidth = tile->tileWidth;
        tileHeight = tile->height;
    }
    tilesPool.push_back(tile);
}

void InGameController::CreateTiles(float pitchRatio) {
    for (int i = 0; i < TILE_COUNT; ++i) CreateTilePrefabAndPushToPool(pitchRatio);
}

void InGameController::generateTilesPosition() {
    // The first call fills every free tile; the others only add notes for tiles freed meanwhile.
    for (int i = 0; i < 20; ++i) musicGameController->CheckSpawnNext();
}

float InGameController::extraDistanceToTile() const {
    // The conversion camera is centred to make up for this term at NORMAL's spacing, and the term
    // is a height on the field, the same in every mode: grown with the spacing, it put HARD and
    // EXPERT notes on the line 11 and 8 ms before their music.
    constexpr float LINE_TERM = ModeRules::of(GameMode::NORMAL).scaleDistance * -0.41f; // world units
    return extraY + (tileCamera->transform().localPosition.y + LINE_TERM);
}

void InGameController::computeYOfNextNotesAnd2PreviousNotes(float y, float y1, float y2) {
    yNext = convertDistance(scaleDistance * y);
    yPrevious1 = convertDistance(scaleDistance * y1);
    yPrevious2 = convertDistance(scaleDistance * y2);
    // A marker distance lands far below the field, where no closeness test of the lane rule holds.
    const float extra = extraDistanceToTile();
    yNext += extra;
    yPrevious1 += extra;
    yPrevious2 += extra;
}

InGameController::LaneChoice InGameController::computeTheBestPossibleX(float currentY, float tileHeightForRule) {
    const bool normal = songData && songData->threeModeInfo.currentMode == GameMode::NORMAL;
    const int lane =
        laneChooser.choose({yNext, yPrevious1, yPrevious2}, currentY, tileHeightForRule, scaleDistance, normal);
    return {static_cast<float>(lane), currentY};
}

void InGameController::InitilizeSimpleNote(float distance, float sample, int payload) {
    if (tilesPool.empty()) return;
    const float wy = convertDistance(scaleDistance * distance);
    TileInfo* tile = tilesPool.back();
    tilesPool.pop_back();
    tile->resetScale();
    tile->resetClickable();
    const float currentY = wy + extraDistanceToTile();
    const LaneChoice c = computeTheBestPossibleX(currentY, tile->height);
    const int direction = isTutorial ? directionTutorial[static_cast<std::size_t>(
                                           std::min<int>(indexDirectionTutorial, directionTutorial.size() - 1))]
                                     : -1;
    tile->setPosition(static_cast<int>(c.lane), c.y, payload, direction);
    tile->sample = sample;
    tile->nextTileYPos = yNext;
    addNotesToTrackList(tile);
    ++indexDirectionTutorial;
}

void InGameController::InitilizeLongNote(float distance, float scaleY, float sample, int payload) {
    if (tilesPool.empty()) return;
    const float wy = convertDistance(scaleDistance * distance);
    TileInfo* tile = tilesPool.back();
    tilesPool.pop_back();
    tile->resetLongNote();
    tile->resetClickable();
    const float currentY = wy + extraDistanceToTile();
    const LaneChoice c = computeTheBestPossibleX(currentY, tile->height * scaleY);
    tile->sample = sample;
    const int direction = isTutorial ? directionTutorial[static_cast<std::size_t>(
                                           std::min<int>(indexDirectionTutorial, directionTutorial.size() - 1))]
                                     : -1;
    tile->setPosition(static_cast<int>(c.lane), c.y, payload, direction);
    tile->setupLongNote(scaleY);
    addNotesToTrackList(tile);
    ++indexDirectionTutorial;
}

void InGameController::addNotesToTrackList(TileInfo* tile) { trackedNotes.push_back(tile); }

void InGameController::removeNotesFromTrackList(TileInfo* tile) {
    auto it = std::find(trackedNotes.begin(), trackedNotes.end(), tile);
    if (it != trackedNotes.end()) trackedNotes.erase(it);
}

void InGameController::resetTile(TileInfo* tile) {
    removeNotesFromTrackList(tile);
    tile->Reset();
    tilesPool.push_back(tile);
    spawnNextNote();
}

void InGameController::spawnNextNote() {
    MusicGameController& music = *musicGameController;
    if (songData->endTime == 0.0f || countNotePressed + countNoteMissed < music.totalNoteCount) {
        music.CheckSpawnNext();
        return;
    }
    const float t = music.getAudioTime();
    const float m = MusicGameController::TIME_FADEOUT_ANIMATION;
    if (t > songData->endTime - m && flagGameState != GameState::LEVELCOMPLETED) {
        music.fadeout([this] {
            if (flagGameState == GameState::ISPLAYING && rootController)
                rootController->animateOpenDecorsLevelComplete();
        });
    } else if (t < songData->endTime - m && flagGameState != GameState::LEVELCOMPLETED) {
        music.CheckSpawnNext();
    }
}
