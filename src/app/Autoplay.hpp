#pragma once
// A bot that plays a run the way a person would: one finger (id 0) on the screen, dragged
// sideways so that the crosshair stands in the lane of the next player note. It only feeds
// touches into the engine's input; the crosshair moves through the game's own touch path.
#include "engine/Component.hpp"
#include "engine/Math.hpp"

class GameController;
class InGameController;
class LevelSceneController;
class TileInfo;

namespace app {

class Autoplay : public engine::Component {
public:
    InGameController* controller = nullptr;
    GameController* screen = nullptr; // its detail panel is tapped to start the run
    // When set, the bot plays whatever play screen the menu has up, read each frame (screens come
    // and go with retries, the next song and home), instead of the two pointers above.
    LevelSceneController* menu = nullptr;
    static constexpr int FINGER = 0;
    // The finger goes down where it stands for the crosshair's place (see update), is lifted and
    // put down again before it would leave the screen, and also while no note is near if it has
    // wandered from that place.
    static constexpr float EDGE_MARGIN = 0.05f; // fraction of the screen width
    static constexpr float MIDDLE_BAND = 0.2f;  // fraction of the screen width it may wander from it

    static constexpr float LOOKAHEAD_SECONDS = 0.25f;

    void update() override;
    // Taps the song's detail panel while it is up, the way a player starts the run.
    bool tapDetailPanel();

    // A hold that was already judged keeps matching the hit test while the crosshair stays over
    // it, and the lowest match wins: notes above it (the opponent's among them) would pass
    // untaken. Once scored, the bot lets go of it until the next note comes near.
    static float stepAsideFromHold(const InGameController& c, const TileInfo& next, float wanted);

    // The note the bot aims at: the lowest player note still to be hit; nullptr when none.
    static const TileInfo* nextPlayerNote(const InGameController& c);

private:
    engine::Vec2 finger_;
    bool down_ = false;
    float regripX_ = -1.0f; // where the finger goes down next; < 0: the centre
    int settle_ = 0;        // frames to hold still after a touch-down, while the drag start is taken
    bool tapping_ = false;  // the finger is down on the detail panel
};

} // namespace app
