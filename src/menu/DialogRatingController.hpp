#pragma once
// The rating prompt: five stars under a question. One to three stars thank the player inside the
// dialog; four or five close it and open the game's store page. Any choice is stored at once, so
// the automatic prompt (LevelSceneController::checkAndShowDialogRating) is never offered again.
// A component on the dialog's own object, which it hides to close itself.
#include <array>

#include "catalogue/GameManagers.hpp"
#include "engine/Component.hpp"
#include "engine/Math.hpp"
#include "engine/render/Shape.hpp"

namespace engine {
class Object;
class UIImage;
} // namespace engine

class DialogRatingController : public engine::Component {
public:
    static constexpr int STAR_COUNT = 5;
    // Seconds from a chosen star to the thank-you content or the store page.
    static constexpr float CHOICE_DELAY_SECONDS = 0.5f;

    // What a star image shows.
    struct StarPicture {
        engine::ShapeKind kind = engine::ShapeKind::Star;
        engine::Color color;
    };

    // --- wired by the scene's template ---
    std::array<engine::UIImage*, STAR_COUNT> stars{}; // left to right
    StarPicture starEmpty;                            // an unchosen star
    StarPicture starGreen;                            // a chosen star
    engine::Object* content1 = nullptr;               // the question and the stars
    engine::Object* content2 = nullptr;               // the thank-you
    GameManagers gameManagers;

    // Stars 0 .. starPos - 1 show starGreen, the others starEmpty.
    void rating(int starPos);
    // The stars' taps.
    void rate1();
    void rate2();
    void rate3();
    void rate4();
    void rate5();
    void delayShowContentTY();
    void delayGotoRatePage();
    void showContentTY();
    void showContentRating();
    // Closes the dialog and opens the store page.
    void rate();
    // No star chosen.
    void reset();
    // Hides the dialog, back on its rating content for the next time.
    void close();

private:
    // One to three stars: thanks; four or five: the store.
    void choose(int starCount);
};
