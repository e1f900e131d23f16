// Steering and hits: finger tracking, the crosshair's sideways move, the hit test against the
// four oldest notes, scoring, the resume point and the vibration on a hit.
#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>

#include "engine/Input.hpp"
#include "engine/Scene.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Text.hpp"
#include "engine/tween/Tweens.hpp"
#include "gameplay/InGameController.hpp"
#include "gameplay/TileInfo.hpp"
#include "services/Vibration.hpp"
#include "timeline/MusicGameController.hpp"

using engine::Vec2;
using engine::Vec3;

// Steers first and tests for hits afterwards, so ProcessControlTouch sees this frame's crosshair
// position; the test runs even with no finger down.
void InGameController::handleTouch() {
    const engine::Input& input = scene().input();
    for (const engine::Touch& touch : input.touches()) {
        if (TouchCover* tracked = dictTouch.find(touch.fingerId)) {
            tracked->position = {touch.position.x, touch.position.y, 0.0f};
            tracked->phase = touch.phase;
            moveCrossHair(tracked);
            // One finger steers per frame. moveCrossHair may have cleared dictTouch, so tracked
            // must not be used past this point.
            break;
        }
        // A finger seen for the first time steers nothing in this frame.
        dictTouch.emplace(TouchCover(touch.fingerId));
    }
    ProcessControlTouch();
    // Finger 0 is registered ahead of its touch, so its first frame already reaches moveCrossHair
    // and sets startPos.
    if (input.touchCount() == 0 && dictTouch.count(0) == 0) dictTouch.emplace(TouchCover(0));
}

// With camWidth 5 and halfWidthInWP 0.5 the range is -4.5 to 4.5, so -6 becomes -4.5.
float InGameController::clampCrossHairX(float x) const {
    if (x < 0.0f) return std::max(x, myTarget.halfWidthInWP - camWidth);
    return std::min(x, camWidth - myTarget.halfWidthInWP);
}

void InGameController::moveCrossHair(TouchCover* touch) {
    if (!touch || touch->phase == engine::TouchPhase::Ended || touch->phase == engine::TouchPhase::Canceled) {
        clearTouch();
        return;
    }
    const Vec3 w = tileCamera->screenToWorldPoint(touch->position);
    const Vec2 world{w.x, w.y};
    // Dragging is relative: with startPos.x at 1, the finger at 1.5 and touchSensitive 1.2, the
    // crosshair moves 0.6 to the right. The first call of a drag finds startPos at (0, 0) and only
    // records the finger, so the crosshair does not jump to it.
    if (startPos.x != 0.0f || startPos.y != 0.0f) {
        const float dx = startPos.x - world.x;
        Vec3& p = target->transform.localPosition;
        const float x = clampCrossHairX(p.x - dx * touchSensitive);
        p = {x, p.y, 0.0f};
    }
    startPos = world;
}

void InGameController::steerWithKeys() {
    const engine::Input& input = scene().input();
    const int dir =
        keySteering.update(input.keyHeld(engine::Key::Left), input.keyHeld(engine::Key::Right),
                           input.keyDown(engine::Key::Left), input.keyDown(engine::Key::Right), time().deltaTime);
    if (dir == 0 || (tilesPool.empty() && trackedNotes.empty())) return;
    // Every tile knows the lane centres; any one will do.
    const TileInfo* tile = !tilesPool.empty() ? tilesPool.front() : trackedNotes.front();
    Vec3& p = target->transform.localPosition;
    p.x = clampCrossHairX(KeySteering::stepFrom(tile->posX, p.x, dir));
}

// Zeroing startPos makes the next touch start a fresh drag; otherwise the crosshair would leap by
// the distance between the two touches.
void InGameController::clearTouch() {
    startPos = {0.0f, 0.0f};
    dictTouch.clear();
}

// A hold calls drawTail on every frame it is hit, while isClickable limits the scoring, the
// judgement and the new resume point to a note not hit yet.
void InGameController::ProcessControlTouch() {
    if (flagGameState != GameState::ISPLAYING) return;
    const Vec2 t = crossHairFieldPosition();
    TileInfo* n = FindObjHit(t);
    if (!n) {
        stopKeyHoldAndParticle();
        return;
    }
    const int lane = n->randomX;
    const float crossY = target->transform.localPosition.y;
    const Vec3 e{t.x, crossY, 0.0f};
    // Both positions share the crosshair's height, but particles appear at the crosshair's x and
    // key animations at the note's.
    const Vec3 k{n->transform().localPosition.x, crossY, 0.0f};
    const int payload = n->payload;
    const float noteX = n->transform().localPosition.x;
    if (n->isPlayerNote()) {
        if (n->hasLongNote) {
            // The tail is drawn before the isClickable check, because a hold already pressed must
            // go on following the crosshair. Lane and payload are captured by value, so the
            // callbacks do not read them from the tile.
            n->drawTail(
                t.y,
                [this, lane, payload](float) {
                    vibrate();
                    animateLoopUserCharacter(lane);
                    if (payload == 3)
                        animateLoopNPCCharacter2(lane);
                    else if (payload == 2)
                        animateLoopNPCCharacter(lane);
                },
                [this] { stopKeyHoldAndParticle(); });
            if (!n->isClickable) return;
            vibrate();
            n->Press();
            n->hightlightLongNote();
            ++countNotePressed;
            spawnParticle(e, lane, true);
            shakeCrossHair(0.05f);
            increaseScore();
            onObjHit(n);
            showKeyHoldAnimation(k, lane);
            calculatePerfectOrBadText(t.x, noteX);
        } else {
            if (!n->isClickable) return;
            n->Press();
            ++countNotePressed;
            vibrate();
            spawnParticle(e, lane, false);
            showKeyAnimation(k, lane);
            shakeCrossHair(shouldShakeStrong(n) ? 0.1f : 0.05f);
            increaseScore();
            onObjHit(n);
            animateUserCharacter(lane);
            // Payload 3 adds animateNPCCharacter2 and 2 adds animateNPCCharacter; with other
            // values the user character moves alone.
            if (payload == 3)
                animateNPCCharacter2(lane);
            else if (payload == 2)
                animateNPCCharacter(lane);
            calculatePerfectOrBadText(t.x, noteX);
        }
        return;
    }
    // Opponent notes bring no score, judgement or vibration, yet they count in countNotePressed
    // and move the resume point. Payload -1 picks the second NPC character, other values the
    // first.
    if (n->hasLongNote) {
        n->drawTail(
            t.y,
            [this, lane, payload](float) {
                if (payload == -1)
                    animateLoopNPCCharacter2(lane);
                else
                    animateLoopNPCCharacter(lane);
            },
            nullptr);
        if (n->isClickable) {
            n->markAsTouched();
            ++countNotePressed;
            onObjHit(n);
        }
    } else if (n->isClickable) {
        n->markAsTouched();
        ++countNotePressed;
        onObjHit(n);
        if (payload == -1)
            animateNPCCharacter2(lane);
        else
            animateNPCCharacter(lane);
    }
}

// boxes is filled from the front of trackedNotes, so the index that find returns fits both; with
// no tracked notes the count is 0 and the result is null.
TileInfo* InGameController::FindObjHit(Vec2 targetPos) {
    std::array<NoteBox, NOTES_EXAMINED> boxes;
    const std::size_t count = std::min(trackedNotes.size(), boxes.size());
    for (std::size_t i = 0; i < count; ++i) {
        const TileInfo* n = trackedNotes[i];
        const Vec3 p = n->transform().localPosition;
        boxes[i] = {{p.x, p.y}, n->isPlayerNote(), n->isClickable, n->hasLongNote};
    }
    const int hit = hitBand().find(std::span<const NoteBox>(boxes.data(), count), targetPos);
    return hit < 0 ? nullptr : trackedNotes[static_cast<std::size_t>(hit)];
}

void InGameController::onObjHit(TileInfo* ti) {
    const float t0 = savedCamPos->audioTime;
    savedCamPos->cameraPos =
        tileCamera->transform().localPosition - Vec3{0.0f, REWIND_SECONDS * speed * scaleDistance, 0.0f};
    savedCamPos->audioTime = musicGameController->getAudioTime() + ONE_HIT_LEAD_SECONDS;
    savedCamPos->tileSample = t0 > 1.0f ? ti->sample : 0.0f;
}

void InGameController::increaseScore() {
    score += SCORE_PER_HIT;
    if (!scoreText) return;
    scoreText->text = std::to_string(score);
    // One kept shake, replayed on every hit: a shake still running is finished first, so the text
    // always settles back where it was.
    if (scoreShake_ && scoreShake_->replay()) return;
    scoreShake_ = engine::Tween::shakePosition(scoreText->object(), 0.1f, 25.0f, 15, 90.0f, true);
    scoreShake_->setAutoKill(false);
}

void InGameController::shakeCrossHair(float duration) {
    // Kept and replayed like the score's shake; the duration (strong or light) is set per hit.
    if (crossHairShake_ && crossHairShake_->replay()) {
        // A replay would otherwise keep the duration of the previous hit: 0.1 for an isolated
        // note, 0.05 for others and for holds.
        crossHairShake_->setDuration(duration);
        return;
    }
    crossHairShake_ = engine::Tween::shakePosition(*target, duration, 0.15f, 20, 90.0f, false);
    crossHairShake_->setAutoKill(false);
}

bool InGameController::crossHairShaking() const { return crossHairShake_ && crossHairShake_->isPlaying(); }

// perfectCount and badCount only add up here, whereas the streak in totalPerfect is raised or
// zeroed by the animate calls.
void InGameController::calculatePerfectOrBadText(float x1, float x2) {
    if (HitBand::isPerfect(x1, x2)) {
        ++perfectCount;
        animatePerfectText();
    } else {
        ++badCount;
        animateBadText();
    }
}

// With a tile height of 2, a gap of more than 20 units to nextTileYPos shakes strongly; exactly 20
// does not.
bool InGameController::shouldShakeStrong(const TileInfo* ti) const {
    return std::fabs(ti->transform().localPosition.y - ti->nextTileYPos) > ISOLATED_NOTE_TILES * ti->height;
}

void InGameController::vibrate() {
    if (vibrates) Vibration::vibrate(VIBRATION_MS);
}
