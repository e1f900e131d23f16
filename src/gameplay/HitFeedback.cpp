// Hit feedback: particles at the crosshair, the lane's key animation, and the judgement images
// (perfect, bad, miss) with the perfect-streak counter.
#include <string>

#include "engine/Scene.hpp"
#include "engine/anim/Animator.hpp"
#include "engine/anim/ParticleSystem.hpp"
#include "engine/render/Text.hpp"
#include "engine/render/Tintable.hpp"
#include "engine/tween/Tweens.hpp"
#include "gameplay/InGameController.hpp"

namespace {

engine::Tintable* tintOf(engine::Object* o) { return o ? o->findInChildren<engine::Tintable>() : nullptr; }

void setAlpha(engine::Object* o, float a) {
    if (engine::Tintable* t = tintOf(o)) t->setAlpha(a);
}

} // namespace

// A one-shot burst goes to stopParticleLater, which ends it after 0.3 seconds; a loop is
// remembered in savedPsLoop and runs until stopLoopParticle. whichParticle indexes the array
// directly, so it must lie from 0 to LANES - 1.
void InGameController::spawnParticle(engine::Vec3 position, int whichParticle, bool isLoop) {
    engine::ParticleSystem* ps = particleNotes[static_cast<std::size_t>(whichParticle)];
    if (!ps) return;
    ps->object().setActive(true);
    ps->transform().localPosition = position;
    ps->play(true);
    if (isLoop)
        savedPsLoop = ps;
    else
        startRoutine(stopParticleLater(ps));
}

engine::Routine InGameController::stopParticleLater(engine::ParticleSystem* ps) {
    co_await engine::seconds(0.3f);
    ps->stop(true);
}

void InGameController::stopLoopParticle() {
    if (savedPsLoop) savedPsLoop->stop(true);
}

void InGameController::showKeyAnimation(engine::Vec3 position, int whichKey) {
    engine::Animator* a = keyAnimation[static_cast<std::size_t>(whichKey)];
    if (!a) return;
    a->transform().localPosition = position;
    a->rebind();
    a->Play(animationNames[static_cast<std::size_t>(whichKey)]);
}

// One hold animator serves all lanes, unlike the per-lane key animators, so it is moved to the
// given position and the lane only picks the state name.
void InGameController::showKeyHoldAnimation(engine::Vec3 position, int whichKey) {
    if (!keyHold) return;
    keyHold->transform().localPosition = position;
    keyHold->rebind();
    keyHold->Play(animationHoldNames[static_cast<std::size_t>(whichKey)]);
}

void InGameController::stopKeyHoldAndParticle() {
    // Called every frame without a hit: rebinding only when the hold animation is actually on keeps
    // that frame free of work.
    if (keyHold && keyHold->currentStateName() != keyHold->defaultStateName()) keyHold->rebind();
    stopLoopParticle();
}

// With y0 at 4, the mover goes to 3.6 while the image scales to 1 in 0.3 seconds; then the mover
// rises to 3.9 by 0.7 seconds while the image fades out and shrinks to 0.7 by 0.5 seconds. y0 is
// read once, so a sequence already built keeps its heights if textOrginalPos changes.
std::shared_ptr<engine::Sequence> InGameController::buildJudgement(engine::Object* mover, engine::Object* image,
                                                                   std::function<void()> onDone) {
    using engine::Tween;
    const float y0 = textOrginalPos.y;
    engine::Tintable* tint = tintOf(image);
    auto seq = engine::Sequence::create(object());
    seq->append(Tween::scale(*image, 1.0f, 0.3f));
    seq->join(Tween::localMoveY(*mover, y0 - 0.4f, 0.3f));
    seq->join(Tween::localMoveY(*mover, y0 - 0.1f, 0.4f)->setDelay(0.3f));
    if (tint) seq->join(Tween::fade(*image, *tint, 0.0f, 0.2f)->setDelay(0.3f));
    seq->join(Tween::scale(*image, 0.7f, 0.2f)->setDelay(0.3f));
    // Auto-kill is off because the callers keep the finished sequence and restart it for the next
    // judgement.
    seq->onComplete(std::move(onDone)).setAutoKill(false);
    return seq;
}

void InGameController::animatePerfectText() {
    ++totalPerfect;
    if (textBad) textBad->transform.localPosition = textHiddenPos;
    if (perfectParent) perfectParent->transform.localPosition = textOrginalPos;
    if (textMiss) textMiss->transform.localPosition = textHiddenPos;
    if (!textPerfect || !perfectParent) return;
    // The sequence is built on the first perfect and replayed afterwards; the call that builds it
    // returns without touching the counter.
    if (textPfSeq) {
        textPfSeq->restart();
        if (!textCountPerfect) return;
        // After a bad or a miss the streak restarts at 1, which clears the old number; the next
        // perfect makes it 2 and shows x2.
        if (totalPerfect < 2) {
            textCountPerfect->text.clear();
            return;
        }
        textCountPerfect->text = "x" + std::to_string(totalPerfect);
        engine::Object& counter = textCountPerfect->object();
        // A finished run leaves the counter faded out at full scale, so it is made opaque and
        // small again before it pops up.
        if (counter.activeSelf()) {
            textCountPerfect->setAlpha(1.0f);
            counter.transform.localScale = {0.1f, 0.1f, 0.1f};
        }
        if (totalPfSeq) {
            totalPfSeq->restart();
        } else {
            totalPfSeq = engine::Sequence::create(object());
            totalPfSeq->append(engine::Tween::scale(counter, 1.0f, 0.3f))
                .join(engine::Tween::fade(counter, *textCountPerfect, 0.0f, 0.4f)->setDelay(0.8f))
                .setAutoKill(false);
        }
        return;
    }
    setAlpha(textPerfect, 1.0f);
    // Saved before the sequence runs, because its steps end at scale 0.7 and the callback has to
    // put the starting scale back.
    savedPerfectScale_ = textPerfect->transform.localScale;
    textPfSeq =
        buildJudgement(perfectParent, textPerfect, [this] { textPerfect->transform.localScale = savedPerfectScale_; });
}

void InGameController::animateBadText() {
    totalPerfect = 0;
    if (textBad) textBad->transform.localPosition = textOrginalPos;
    if (perfectParent) perfectParent->transform.localPosition = textHiddenPos;
    if (textMiss) textMiss->transform.localPosition = textHiddenPos;
    if (!textBad) return;
    if (tAmazeSeq) {
        tAmazeSeq->restart();
        return;
    }
    setAlpha(textBad, 1.0f);
    // Mover and image are the same object here, so the position is restored as well as the scale.
    // It is read after the move to textOrginalPos, so the callback returns the image to the
    // display spot, not the hidden one.
    savedBadPos_ = textBad->transform.localPosition;
    savedBadScale_ = textBad->transform.localScale;
    tAmazeSeq = buildJudgement(textBad, textBad, [this] {
        textBad->transform.localPosition = savedBadPos_;
        textBad->transform.localScale = savedBadScale_;
    });
}

void InGameController::animateMissText() {
    totalPerfect = 0;
    if (textMiss) textMiss->transform.localPosition = textOrginalPos;
    if (textBad) textBad->transform.localPosition = textHiddenPos;
    if (perfectParent) perfectParent->transform.localPosition = textHiddenPos;
    if (!textMiss) return;
    if (tMissSeq) {
        tMissSeq->restart();
        return;
    }
    setAlpha(textMiss, 1.0f);
    savedMissScale_ = textMiss->transform.localScale;
    // Only the scale is put back; the height left by the sequence is overwritten with
    // textOrginalPos on the next miss.
    tMissSeq = buildJudgement(textMiss, textMiss, [this] { textMiss->transform.localScale = savedMissScale_; });
}
