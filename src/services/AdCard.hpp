#pragma once
// The simulated ad network's full-screen card: says it is an advertisement, counts a rewarded
// video down, and closes on a tap on its close control or the back key. Its objects have fixed
// names so scripted tests can find and tap them:
//   AdCard             the card's canvas, under the scene root, drawn above every other canvas
//   AdCard/Backdrop    covers the whole screen
//   AdCard/Title       "Advertisement"
//   AdCard/Message     what the player is looking at, and after a payout that it was earned
//   AdCard/Countdown   rewarded video only: whole seconds left, then "Reward earned"
//   AdCard/Progress    rewarded video only: a bar whose child Fill fills as the video plays
//   AdCard/Close       the close control (its Label reads "Close")
// The card only draws and reads input; what closing or paying means is its provider's business.
#include <cstdint>
#include <string>

namespace engine {
class Object;
class Scene;
class Text;
class UIImage;
} // namespace engine

class AdCard {
public:
    enum class Kind { Interstitial, RewardedVideo };

    static constexpr const char* NAME = "AdCard";
    static constexpr const char* CLOSE = "Close";
    static constexpr const char* COUNTDOWN = "Countdown";
    static constexpr const char* PROGRESS = "Progress";
    static constexpr const char* TITLE_TEXT = "Advertisement";
    static constexpr const char* EARNED_TEXT = "Reward earned";
    static constexpr int SORTING_ORDER = 30000; // above every canvas of the game

    // Builds the card under the scene root. `videoSeconds` is the rewarded video's length;
    // `testAd` marks the card as a test ad, as networks do for test devices.
    AdCard(engine::Scene& scene, Kind kind, float videoSeconds, bool testAd);
    // Takes the card's objects out of the scene (at the end of the frame).
    ~AdCard();
    AdCard(const AdCard&) = delete;
    AdCard& operator=(const AdCard&) = delete;

    struct Outcome {
        bool paid = false;   // the video ran out in this step
        bool closed = false; // the player closed the card, or its objects were destroyed
    };
    // Once per frame while the card is up: runs the countdown on the unscaled engine clock (a
    // paused game does not stop an ad) and reads the close control. Input of the frame in which
    // the card opened was meant for the game and is ignored.
    Outcome step();

    // Lets go of `object` if it is one of the card's own (someone destroyed it).
    void forget(const engine::Object& object);

private:
    void build(Kind kind, bool testAd);
    void showRemaining(double remaining);
    bool closeTapped() const;

    engine::Scene& scene_;
    Kind kind_;
    double videoSeconds_;      // seconds
    double openedAt_;          // unscaled engine time the card opened, seconds
    std::int64_t openedFrame_; // frame the card opened in
    bool earned_ = false;
    int shownSeconds_ = -1; // whole seconds on the countdown now

    engine::Object* root_ = nullptr;
    engine::Object* close_ = nullptr;
    engine::Text* message_ = nullptr;
    engine::Text* countdown_ = nullptr;
    engine::UIImage* progress_ = nullptr;
};
