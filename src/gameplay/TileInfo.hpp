#pragma once
// One note on the play field: a pooled tile showing one of four arrows, optionally with a hold
// tail that shrinks while the crosshair climbs it. Tiles never move by themselves: each use
// places the tile once in the tile layer, and the tile camera scrolls over it.
#include <array>
#include <functional>
#include <memory>

#include "catalogue/CatalogueTypes.hpp"
#include "engine/Component.hpp"
#include "engine/Math.hpp"
#include "engine/Object.hpp"
#include "gameplay/BreakPointLongNote.hpp"
#include "timeline/NotePayload.hpp"

namespace engine {
class Animator;
class BoxCollider2D;
class Camera;
class Sequence;
class Sprite;
class Transform;
class Tween;
} // namespace engine

class TileInfo : public engine::Component {
public:
    static constexpr int DIRECTIONS = 4;
    static constexpr float PRESS_FADE_SECONDS = 0.1f; // arrow fade-out on a hit
    static constexpr std::size_t RESERVED_BREAKPOINTS = 256;

    engine::BoxCollider2D* box = nullptr;             // scene: the tile's collider
    engine::Sprite* longTail = nullptr;               // tail sprite of the direction in use
    engine::Sprite* sprite = nullptr;                 // arrow of the direction in use
    std::array<engine::Sprite*, DIRECTIONS> arrows{}; // scene: arrows by direction
    engine::Transform* tf = nullptr;
    engine::Transform* root = nullptr; // the tile layer
    float alpha = 1.0f;                // arrow alpha at set-up
    bool isClickable = true;
    float height = 0.0f; // world units
    engine::Vec2 colliderOffset{0.0f, 0.0f};
    float defaultTopY = 31.6f; // world units: rest height of a pooled tile
    float tileWidth = 1.1f;    // world units
    float savedPitchRatio = 1.0f;
    engine::Vec3 defaultScale{1.0f, 1.0f, 1.0f};
    int randomX = 0;                      // direction and lane, 0..3
    float heightTotalNote = 0.0f;         // world units, hold notes
    float finalLongNoteY = 0.0f;          // tile-layer height of a hold's top end
    std::array<float, DIRECTIONS> posX{}; // lane x positions in the tile layer
    float nextTileYPos = 0.0f;            // height of the next note when placed
    float sample = 0.0f;                  // chart sample of the note
    std::unique_ptr<BreakPointLongNote> breakpoints;
    engine::Vec2 longTailPos{0.0f, 0.0f}; // rest local position of a tail
    bool hasLongNote = false;
    int payload = 1;                                             // 1..3 player notes, 0 and -1 opponent notes
    std::array<engine::Animator*, DIRECTIONS> longTilesEffect{}; // scene: hold-tail effects

    void setup(engine::Object& rootObject, float pitchRatio, GameMode gameMode, bool isTablet);
    void initTileWidthHeight(GameMode gameMode, bool isTablet);
    void initScaleAndLocalPos();
    void setBoxColliderSize(float pitchRatio, float colliderX, float heightBxCollider);
    void setPosition(int randX, float newY, int notePayload, int direction);
    void setupLongNote(float scaleY);
    void resetScale();
    void resetClickable() { isClickable = true; }
    void resetLongNote();
    bool isLongNote() const { return hasLongNote; }
    bool isPlayerNote() const { return ::isPlayerNote(payload); }
    bool IsClickable() const { return isClickable; }
    bool isHiddenUnderCamera(const engine::Camera& cam) const;
    // hitY: the crosshair's height in the tile layer. False once the hold is used up.
    bool drawTail(float hitY, const std::function<void(float)>& callback, const std::function<void()>& complete);
    void hightlightLongNote();
    void Press();
    void markAsTouched() { isClickable = false; }
    void Flashing();
    void Reset();

    // The tail sprite carried by a hold-tail effect.
    static engine::Sprite* tailOf(engine::Animator* effect);

protected:
    virtual void EffectWhenFinish();

private:
    std::shared_ptr<engine::Sequence> flashSeq_;
    // The press fade of each direction's arrow, made on first use and replayed after that, so a
    // hit allocates nothing.
    std::array<std::shared_ptr<engine::Tween>, DIRECTIONS> pressFades_;
};
