#include "app/Autoplay.hpp"

#include <algorithm>
#include <cmath>

#include "engine/Input.hpp"
#include "engine/Scene.hpp"
#include "engine/render/Camera.hpp"
#include "engine/ui/RectTransform.hpp"
#include "gameplay/InGameController.hpp"
#include "gameplay/TileInfo.hpp"
#include "menu/LevelSceneController.hpp"
#include "screens/GameController.hpp"

namespace app {

const TileInfo* Autoplay::nextPlayerNote(const InGameController& c) {
    for (const TileInfo* t : c.trackedNotes)
        if (t->isClickable && t->isPlayerNote()) return t;
    return nullptr;
}

float Autoplay::stepAsideFromHold(const InGameController& c, const TileInfo& next, float wanted) {
    const float line = c.crossHairFieldPosition().y;
    const float reach = c.tileWidth * c.deltaWidthComparation * InGameController::WIDTH_TOLERANCE_FACTOR;
    // Far enough from the next note that the bot can come back (a re-grip included) in time.
    const float comeBack = c.speed * LOOKAHEAD_SECONDS;
    if (next.transform().localPosition.y - line < comeBack) return wanted;
    for (const TileInfo* t : c.trackedNotes) {
        if (t->isClickable || !t->hasLongNote || !t->isPlayerNote()) continue;
        const engine::Vec3 p = t->transform().localPosition;
        if (line < p.y - 2.0f * c.tileHeight || std::fabs(p.x - wanted) >= reach) continue;
        // Two lanes away is out of reach of the hold in every mode.
        const int lane = t->randomX >= 2 ? t->randomX - 2 : t->randomX + 2;
        return c.clampCrossHairX(t->posX[static_cast<std::size_t>(lane)]);
    }
    return wanted;
}

bool Autoplay::tapDetailPanel() {
    engine::Input& input = scene().input();
    if (tapping_) {
        input.touchUp(FINGER, finger_);
        tapping_ = false;
        return true;
    }
    engine::Object* panel = screen ? screen->decorWaitScreen : nullptr;
    if (!panel || !panel->activeInHierarchy() || down_) return false;
    const auto placement = engine::RectTransform::placementOf(*panel);
    finger_ = placement.toPixels.apply(placement.rect.center());
    input.touchDown(FINGER, finger_);
    tapping_ = true;
    return true;
}

void Autoplay::update() {
    if (menu) {
        screen = menu->playScreen();
        controller = screen ? screen->inGameController : nullptr;
    }
    if (tapDetailPanel()) return;
    // Between runs the finger comes off the screen, so the player's taps on the results meet no
    // held finger of the bot.
    if (down_ && controller && controller->flagGameState != GameState::ISPLAYING) {
        scene().input().touchUp(FINGER, finger_);
        down_ = false;
        return;
    }
    if (!controller || controller->flagGameState != GameState::ISPLAYING || !controller->tileCamera) return;
    engine::Input& input = scene().input();
    const float width = engine::Camera::screenWidth();
    const float height = engine::Camera::screenHeight();
    const float gain = controller->touchSensitive != 0.0f ? controller->touchSensitive : 1.0f;
    const float pixelsPerUnit = controller->tileCamera->pixelsPerUnit();
    const float now = controller->target->transform.localPosition.x;
    // Where the finger stands for the crosshair's place when the whole crosshair range is laid
    // out across the screen from its middle: gripped there, the finger reaches every lane without
    // a re-grip, which costs frames the notes do not wait for when frames run long.
    const float home = width * 0.5f + now / gain * pixelsPerUnit;
    if (!down_) {
        const float x = regripX_ >= 0.0f ? regripX_ : home;
        finger_ = {std::clamp(x, width * EDGE_MARGIN, width * (1.0f - EDGE_MARGIN)), height * 0.25f};
        regripX_ = -1.0f;
        input.touchDown(FINGER, finger_);
        down_ = true;
        // The gameplay tracks a new finger from its next frame, and that frame's step only takes
        // the drag start: moving earlier would be lost.
        settle_ = 2;
        return;
    }
    if (settle_ > 0) {
        --settle_;
        return;
    }
    // Travel during the shake would be lost while the finger still went that far, and the finger
    // would wander off its place towards an edge and a re-grip.
    if (controller->crossHairShaking()) return;
    const TileInfo* note = nextPlayerNote(*controller);
    float wanted = note ? controller->clampCrossHairX(note->transform().localPosition.x) : now;
    if (note) wanted = stepAsideFromHold(*controller, *note, wanted);
    // The crosshair follows the finger's sideways travel times the sensitivity.
    const float travelPixels = (wanted - now) / gain * pixelsPerUnit;
    if (std::fabs(travelPixels) < 0.5f) {
        // A finger that wandered from its place is put back while no note is near.
        const bool noteNear = note && note->transform().localPosition.y - controller->crossHairFieldPosition().y <
                                          controller->speed * LOOKAHEAD_SECONDS;
        if (!noteNear && std::fabs(finger_.x - home) > width * MIDDLE_BAND) {
            input.touchUp(FINGER, finger_);
            down_ = false;
        }
        return;
    }
    const float x = finger_.x + travelPixels;
    if (x < width * EDGE_MARGIN || x > width * (1.0f - EDGE_MARGIN)) {
        // Re-grip where the whole travel fits: lifting forgets the drag, the next touch starts anew.
        input.touchUp(FINGER, finger_);
        down_ = false;
        const float homeTravelEnd = home + travelPixels;
        const bool fitsFromHome = homeTravelEnd >= width * EDGE_MARGIN && homeTravelEnd <= width * (1.0f - EDGE_MARGIN);
        regripX_ = fitsFromHome ? home : width * 0.5f - travelPixels * 0.5f;
        return;
    }
    finger_.x = x;
    input.touchMove(FINGER, finger_);
}

} // namespace app
