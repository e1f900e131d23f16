#pragma once
// The resume offer's countdown over the play screen: a label counting 4, 3, 2, 1 one second each
// while a character plays its defeat, then a completion (the run ends) unless the player takes
// the video offer first, which freezes the count. Two layouts: the offer itself (display1) and
// the one shown while the video is asked for (display2).
#include <functional>
#include <memory>

#include "engine/Component.hpp"

namespace engine {
class Object;
class Sequence;
class SkeletonAnimation;
class Text;
} // namespace engine

class CountdownView : public engine::Component {
public:
    using OnComplete = std::function<void()>;

    static constexpr float duration = 4.0f; // seconds; also the first number shown
    static constexpr int CHARACTER_TRACK = 6;
    static constexpr const char* DEFEAT_ANIMATION = "dies";

    engine::Object* display1 = nullptr; // the offer
    engine::Object* display2 = nullptr; // waiting for the video
    engine::Text* lbCountdown = nullptr;
    float currentCountdown = duration;       // the number on the label
    std::shared_ptr<engine::Sequence> tween; // the count's timeline while one is held
    OnComplete savedCallbackOnComplete;
    engine::SkeletonAnimation* character = nullptr; // a UI skeleton with a "dies" animation

    // Counts from 4 in steps of one second, then runs `onComplete`, which is kept for restart().
    void DoCountDown(OnComplete onComplete);
    void DoCountDown(float from, float timePerStep, OnComplete onComplete);
    // Freezes the count where it is; the view stays.
    void StopCountdown();
    void hideCountDownView();
    // Hides the view and runs the saved completion now. The count stops too, so the completion
    // runs once (left running, it would end the run a second time when it ran out).
    void stop();
    // Counts again from 4 with the saved completion.
    void restart();
    // Counts on from the frozen number with the saved completion: how the player gets back to
    // the offer when no video could be shown.
    void resumeCount();
    void toggleView(bool showVideoAdsDisplay);
    // True while a count timeline is held (running, or finished and not yet replaced).
    bool isPause() const { return tween != nullptr; }

private:
    void showNumber(float value);
};
