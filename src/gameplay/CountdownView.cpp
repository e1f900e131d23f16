/*
 * Runs the count as two nested timelines: the inner one lowers the number once per step and
 * repeats, the outer one hides the view and runs the completion after the last step. First counts,
 * restarts and resumes all end in the three-argument DoCountDown, which stops a running count
 * first. StopCountdown leaves currentCountdown as it is, and resumeCount() goes on from there.
 */
#include "gameplay/CountdownView.hpp"

#include <cmath>
#include <string>

#include "engine/Object.hpp"
#include "engine/anim/SkeletonAnimation.hpp"
#include "engine/render/Text.hpp"
#include "engine/tween/Tweens.hpp"

void CountdownView::showNumber(float value) {
    if (!lbCountdown) return;
    // The shortest decimal form: whole numbers without a fraction (4, 3, 2, 1, 0).
    const float whole = std::round(value);
    // Repeated subtraction can leave a tiny error, so nearly whole numbers are shown as whole.
    if (std::fabs(value - whole) < 1e-4f) {
        lbCountdown->text = std::to_string(static_cast<int>(whole));
    } else {
        // std::to_string writes six decimals: 2.5 becomes "2.500000" and is trimmed to "2.5".
        std::string s = std::to_string(value);
        while (!s.empty() && s.back() == '0') s.pop_back();
        lbCountdown->text = s;
    }
}

void CountdownView::DoCountDown(OnComplete onComplete) {
    DoCountDown(duration, 1.0f, onComplete);
    // Moved only after the count has its own copy; the other way round, the count would get a
    // moved-from function.
    savedCallbackOnComplete = std::move(onComplete);
}

void CountdownView::DoCountDown(float from, float timePerStep, OnComplete onComplete) {
    StopCountdown();
    currentCountdown = from;
    object().setActive(true);
    // Every count shows the offer itself, whatever layout the last one was left in.
    toggleView(false);
    if (character) character->setAnimation(CHARACTER_TRACK, DEFEAT_ANIMATION, false);
    if (lbCountdown && !lbCountdown->object().activeSelf()) lbCountdown->object().setActive(true);
    showNumber(from);

    // The small offset keeps a quotient just above 4 from adding a fifth step; 2.5 still rounds up
    // to 3.
    const int steps = static_cast<int>(std::ceil(from / timePerStep - 1e-4f));
    auto inner = engine::Sequence::create(object());
    inner->appendInterval(timePerStep).appendCallback([this, timePerStep] {
        currentCountdown -= timePerStep;
        showNumber(currentCountdown);
    });
    inner->setLoops(steps > 0 ? steps : 1);
    auto outer = engine::Sequence::create(object());
    outer->append(inner).onComplete([this, onComplete = std::move(onComplete)] {
        if (character) character->clearTracks();
        hideCountDownView();
        if (onComplete) onComplete();
    });
    outer->setAutoKill(false);
    tween = outer;
}

void CountdownView::StopCountdown() {
    // A finished timeline is not playing, so it stays held until the next count replaces it.
    if (tween && tween->isPlaying()) {
        tween->kill(false);
        tween.reset();
    }
}

void CountdownView::hideCountDownView() {
    if (lbCountdown) {
        if (lbCountdown->object().activeSelf()) lbCountdown->object().setActive(false);
        // Resets only the label's text for the next showing; currentCountdown keeps its value.
        showNumber(duration);
    }
    object().setActive(false);
}

void CountdownView::stop() {
    StopCountdown();
    hideCountDownView();
    if (savedCallbackOnComplete) savedCallbackOnComplete();
}

void CountdownView::restart() {
    StopCountdown();
    if (savedCallbackOnComplete) DoCountDown(duration, 1.0f, savedCallbackOnComplete);
}

void CountdownView::resumeCount() {
    StopCountdown();
    // A count that had reached 0 starts again from the full duration.
    if (savedCallbackOnComplete)
        DoCountDown(currentCountdown > 0.0f ? currentCountdown : duration, 1.0f, savedCallbackOnComplete);
}

void CountdownView::toggleView(bool showVideoAdsDisplay) {
    if (display1) display1->setActive(!showVideoAdsDisplay);
    if (display2) display2->setActive(showVideoAdsDisplay);
}
