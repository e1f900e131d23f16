#pragma once
// The gameplay screen's template: the objects of a run and their wiring to InGameController.
// Layout (world units; the tile layer and the tile camera's parent sit at the world origin):
//   GameplayScreen [GameController]
//     Music [AudioSource, MusicPlayer, MusicGameController]
//     TileRoot                        the note field; the 30 tiles are made here at start
//     CameraRoot / TileCamera [Camera, size 6]   its local y is the scroll position
//         Stage, Lines (5), Lanes (4: guide and receptor), Characters (12 + host + shadow),
//         CrossHair (local y CROSSHAIR_Y),
//         ChildCamera: particles (4), keys (4), hold key, judgements and streak counter
//     ConvertCamera [Camera, size 3.85, disabled]   turns note distances into heights
//     Controller [InGameController]
//     Canvas: the heads-up display and every panel of the play screen (PlayScreenUi.hpp)
#include <memory>

#include "engine/Object.hpp"

class GameController;
class InGameController;
class MusicGameController;
struct SongDataModel;

namespace app {

struct GameplayScreen {
    static constexpr float TILE_CAMERA_SIZE = 6.0f;     // half the view height, world units
    static constexpr float CONVERT_CAMERA_SIZE = 3.85f; // one viewport unit spans 7.7 world units
    static constexpr float CROSSHAIR_Y = -3.6f;         // crosshair height in the camera, world units
    static constexpr float TILE_REST_HEIGHT = 31.6f;    // pooled tiles rest at this height
    static constexpr float PLACEMENT_TERM = 0.287f;     // 0.7 x 0.41, the NORMAL spacing's offset

    // Centre height of the conversion camera for a crosshair at local height `crosshairY`: with it,
    // a NORMAL note crosses the crosshair line exactly when its music plays.
    static constexpr float convertCameraY(float crosshairY) {
        return crosshairY + PLACEMENT_TERM + CONVERT_CAMERA_SIZE - TILE_REST_HEIGHT;
    }

    engine::Object* root = nullptr;
    GameController* gameController = nullptr;
    InGameController* controller = nullptr;
    MusicGameController* music = nullptr;
};

// Builds the screen under `root` for `song` (a catalogue row).
GameplayScreen buildGameplayScreen(engine::Object& root, std::shared_ptr<SongDataModel> song);
// The template form, for scene.instantiate; `out` (if given) receives the wiring.
engine::Template gameplayScreenTemplate(std::shared_ptr<SongDataModel> song, GameplayScreen* out = nullptr);

// Builds one note tile (the tile template): art, collider and TileInfo with its parts wired.
void buildTileTemplate(engine::Object& tile);

} // namespace app
