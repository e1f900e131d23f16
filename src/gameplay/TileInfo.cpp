/*
 * Runs one pooled note tile through its life on the field, as a simple note or a hold. setup
 * measures the art and prepares the collider, breakpoints and fades once; after that setPosition
 * chooses arrow, tail and column, and setupLongNote, which must follow it, stretches the tile into
 * a hold. drawTail then eats the tail away while the hold is played, and Reset parks the tile for
 * its next use. The chosen direction in randomX and the current sprite and longTail link these
 * steps.
 */
#include "gameplay/TileInfo.hpp"

#include <algorithm>

#include "engine/Scene.hpp"
#include "engine/anim/Animator.hpp"
#include "engine/anim/BoxCollider2D.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/tween/Tweens.hpp"
#include "gameplay/StageNames.hpp"

using engine::Vec2;
using engine::Vec3;

engine::Sprite* TileInfo::tailOf(engine::Animator* effect) {
    return effect ? effect->object().findInChildren<engine::Sprite>() : nullptr;
}

void TileInfo::setup(engine::Object& rootObject, float pitchRatio, GameMode gameMode, bool isTablet) {
    box = object().get<engine::BoxCollider2D>();
    sprite = arrows[0];
    // The first arrow's alpha becomes the rest value that Reset gives back to whichever arrow was
    // in use.
    alpha = sprite ? sprite->color.a : 1.0f;
    tf = &transform();
    root = &rootObject.transform;
    if (object().parent() != &rootObject) object().setParent(&rootObject, false);
    if (longTilesEffect[0]) {
        const Vec3 p = longTilesEffect[0]->transform().localPosition;
        longTailPos = {p.x, p.y};
    }
    // The order matters: the scale is worked out from the width and height set here, and the
    // collider below needs the height too.
    initTileWidthHeight(gameMode, isTablet);
    initScaleAndLocalPos();
    savedPitchRatio = pitchRatio;
    breakpoints = std::make_unique<BreakPointLongNote>();
    // Room for the points of a long hold, so arming a hold in play does not allocate.
    breakpoints->breakPoints.reserve(RESERVED_BREAKPOINTS);
    // Bound now rather than at the pooled tile's first reset in play, which would build the
    // bindings mid-song; nothing has touched the tails' alpha or scale yet, so the rest values match.
    for (engine::Animator* effect : longTilesEffect)
        if (effect) effect->rebind();
    // The press fades are made now, paused, and replayed on each press.
    for (std::size_t i = 0; i < arrows.size(); ++i)
        if (arrows[i] && !pressFades_[i]) {
            pressFades_[i] = engine::Tween::fade(object(), *arrows[i], 0.0f, PRESS_FADE_SECONDS);
            pressFades_[i]->setAutoKill(false).pause();
        }
    setBoxColliderSize(pitchRatio, tileWidth, height);
}

void TileInfo::initTileWidthHeight(GameMode, bool isTablet) {
    const float a = engine::Camera::screenWidth() * 12.0f / engine::Camera::screenHeight();
    const float b = a * 0.5f;
    const float c = isTablet ? a / 1.5f : a * 0.5f;
    tileWidth = 1.1f;
    const float step = (a - c - 0.25f) * 0.25f;
    static constexpr float k[DIRECTIONS] = {0.05f, 0.10f, 0.15f, 0.20f};
    // On a phone screen half as wide as it is tall, a is 6, c is 3 and step is 0.6875, so the lane
    // centres run from -0.9 to 1.3125, each 0.7375 from the next.
    for (int i = 0; i < DIRECTIONS; ++i)
        posX[static_cast<std::size_t>(i)] = (step * static_cast<float>(i) + k[i] - b + 0.55f) + c * 0.5f;
    const engine::Rect bounds = arrows[0]->worldBounds();
    // Keeps the proportions of the art: bounds 2 wide and 1 tall give a height of 0.55 at width
    // 1.1.
    height = tileWidth * bounds.height / bounds.width;
}

void TileInfo::initScaleAndLocalPos() {
    const engine::Rect bounds = arrows[0]->worldBounds();
    const float z = arrows[0]->transform().localScale.z;
    const Vec3 scale{tileWidth / bounds.width, height / bounds.height, z};
    for (engine::Sprite* arrow : arrows)
        if (arrow) arrow->transform().localScale = scale;
    defaultScale = scale;
    transform().localPosition = {-100.0f, defaultTopY, 0.0f};
}

void TileInfo::setBoxColliderSize(float pitchRatio, float colliderX, float heightBxCollider) {
    if (!box) return;
    // A faster pitch makes the box taller. At pitch 1.2 and height 1, extra is 0.2, the box is 1.7
    // tall and its offset rises by 0.05.
    const float extra = (pitchRatio - 1.0f) * heightBxCollider;
    box->size = {colliderX + 0.5f, extra + heightBxCollider + 0.5f};
    box->offset = colliderOffset + Vec2{0.0f, extra * 0.25f};
}

void TileInfo::setPosition(int randX, float newY, int notePayload, int direction) {
    // A direction of -1 lets the arrow follow the lane; another value replaces the lane
    // altogether, since the column is looked up from it as well.
    const int d = direction != -1 ? direction : randX;
    randomX = d;
    sprite = arrows[static_cast<std::size_t>(d)];
    longTail = tailOf(longTilesEffect[static_cast<std::size_t>(d)]);
    if (notePayload != 0 && notePayload != -1) {
        sprite->object().setActive(true);
    } else {
        // An opponent note scrolls with the others but is never drawn.
        sprite->object().setActive(false);
        if (longTail) longTail->object().setActive(false);
    }
    Vec3& p = transform().localPosition;
    // The height is added to the one the tile rests at, so the tile must be back at defaultTopY,
    // where setup and Reset leave it, or the heights would pile up.
    p = {posX[static_cast<std::size_t>(randomX)], p.y + newY, p.z};
    payload = notePayload;
    // Cleared for every note, which is why setupLongNote has to come after this call.
    hasLongNote = false;
}

void TileInfo::setupLongNote(float scaleY) {
    engine::Animator* effect = longTilesEffect[static_cast<std::size_t>(randomX)];
    const bool visible = isPlayerNote();
    if (effect) effect->object().setActive(visible);
    if (longTail) longTail->object().setActive(visible);
    hasLongNote = true;
    // With sprite and tile height 1, scaleY 4 and the tile at y 5, the total is 4, the tail 3
    // long, the end at 8, and 8 is passed as the breakpoint count.
    heightTotalNote = sprite->worldBounds().height * scaleY;
    if (longTail) longTail->size = {longTail->size.x, heightTotalNote - height};
    const float y = transform().localPosition.y;
    finalLongNoteY = heightTotalNote - height + y;
    breakpoints->initBreakPoint(static_cast<int>(2.0f * heightTotalNote / height), y, height);
    if (box) {
        const float extra = (savedPitchRatio - 1.0f) * height;
        box->size = {tileWidth, heightTotalNote + extra};
        box->offset = colliderOffset + Vec2{0.0f, heightTotalNote * 0.5f + extra * 0.25f};
    }
}

void TileInfo::resetScale() {
    if (sprite) sprite->transform().localScale = defaultScale;
    if (longTail) longTail->object().setActive(false);
}

void TileInfo::resetLongNote() {
    if (longTail) {
        Vec3& p = longTail->transform().localPosition;
        p = {longTailPos.x, longTailPos.y, p.z};
    }
    if (breakpoints) breakpoints->resetCurrIndexBreakPoint();
}

// Dividing by twice the orthographic size turns world heights into viewport fractions, where 0 is
// the bottom edge. A simple note of height 1 at size 6 is hidden once its centre is below about
// -0.042. A hold is measured from a point four tile heights short of its total length.
bool TileInfo::isHiddenUnderCamera(const engine::Camera& cam) const {
    const float vy = cam.worldToViewportPoint(transform().localPosition).y;
    const float s = cam.orthographicSize;
    if (hasLongNote) return vy + (heightTotalNote - 4.0f * height) / (2.0f * s) < 0.0f;
    return vy + (height / (2.0f * s)) * 0.5f < 0.0f;
}

bool TileInfo::drawTail(float hitY, const std::function<void(float)>& callback, const std::function<void()>& complete) {
    // The end is reached: complete runs on each call that gets here, so the caller should stop
    // once false is returned.
    if (hitY >= finalLongNoteY) {
        if (longTail) longTail->object().setActive(false);
        if (complete) complete();
        return false;
    }
    const float remaining = finalLongNoteY - hitY;
    if (longTail) {
        longTail->size = {longTail->size.x, remaining};
        Vec3& p = longTail->transform().localPosition;
        // The lower end follows hitY while the upper end stays put. For a hold at y 5 with height
        // 1, total 4 and end 8, a hitY of 6 leaves 2 of tail starting at local y 1, and the
        // breakpoint value below is 2.
        p = {p.x, hitY - transform().localPosition.y, p.z};
    }
    breakpoints->compareBreakPointAndDoAction(static_cast<int>((heightTotalNote - remaining) / height), callback);
    return true;
}

void TileInfo::hightlightLongNote() {
    if (engine::Animator* effect = longTilesEffect[static_cast<std::size_t>(randomX)])
        effect->setBool(stage::TAIL_GLOW_PARAMETER, true);
}

void TileInfo::Press() {
    if (isClickable) isClickable = false;
    EffectWhenFinish();
}

void TileInfo::EffectWhenFinish() {
    if (!sprite) return;
    // The position of the sprite among the arrows picks the fade prepared for it in setup.
    const auto arrow = std::find(arrows.begin(), arrows.end(), sprite);
    if (arrow == arrows.end()) {
        engine::Tween::fade(object(), *sprite, 0.0f, PRESS_FADE_SECONDS);
        return;
    }
    std::shared_ptr<engine::Tween>& fade = pressFades_[static_cast<std::size_t>(arrow - arrows.begin())];
    // When the stored fade cannot be replayed, a new one takes its place, with auto-kill off so
    // that later presses can replay it.
    if (fade && fade->replay()) return;
    fade = engine::Tween::fade(object(), *sprite, 0.0f, PRESS_FADE_SECONDS);
    fade->setAutoKill(false);
}

void TileInfo::Flashing() {
    if (!sprite) return;
    // A flash still running is stopped first, so two sequences do not pull at the same alpha.
    if (flashSeq_ && flashSeq_->isActive()) flashSeq_->kill();
    flashSeq_ = engine::Sequence::create(object());
    flashSeq_->append(engine::Tween::fade(object(), *sprite, 0.0f, 0.1f))
        .append(engine::Tween::fade(object(), *sprite, 1.0f, 0.2f))
        .setLoops(3);
}

void TileInfo::Reset() {
    if (object().parent() != &root->object()) object().setParent(&root->object(), false);
    transform().localScale = {1.0f, 1.0f, 1.0f};
    // Parked far to the left, at the height setPosition adds to.
    transform().localPosition = {-100.0f, defaultTopY, 0.0f};
    if (longTail)
        if (engine::Animator* effect = longTilesEffect[static_cast<std::size_t>(randomX)]) effect->rebind();
    isClickable = true;
    // A press fades the arrow to 0, so without this a reused tile would stay invisible.
    if (sprite) sprite->setAlpha(alpha);
    // Every direction is switched off, because setPosition turns on just the arrow it picks and
    // the next use may pick another.
    for (int i = 0; i < DIRECTIONS; ++i) {
        if (arrows[static_cast<std::size_t>(i)]) arrows[static_cast<std::size_t>(i)]->object().setActive(false);
        if (engine::Animator* effect = longTilesEffect[static_cast<std::size_t>(i)]) {
            effect->transform().localPosition = {0.0f, 0.0f, 0.0f};
            effect->object().setActive(false);
            effect->rebind();
        }
    }
}
