/*
 * Shows a tapped star count on the row of stars, then after a short pause either swaps the
 * question for the thank-you or closes the dialog and opens the store page. Each tap handler
 * passes its count to choose, which repaints through rating and queues one of the two follow-ups.
 * Closing also puts the question back, so the next opening never starts on the thank-you.
 */
#include "menu/DialogRatingController.hpp"

#include "engine/Object.hpp"
#include "engine/ui/UIImage.hpp"
#include "services/AndroidUtils.hpp"

namespace {
// The fewest stars that send the player to the store rather than thank them in the dialog.
constexpr int STORE_FROM_STARS = 4;
} // namespace

void DialogRatingController::rating(int starPos) {
    for (int i = 0; i < STAR_COUNT; ++i) {
        engine::UIImage* star = stars[static_cast<std::size_t>(i)];
        if (!star) continue;
        const StarPicture& picture = i < starPos ? starGreen : starEmpty;
        star->shape.kind = picture.kind;
        star->color = picture.color;
    }
}

void DialogRatingController::choose(int starCount) {
    rating(starCount);
    if (starCount < STORE_FROM_STARS)
        delayShowContentTY();
    else
        delayGotoRatePage();
    // Stored at the tap, not after the delay, so the choice counts even if the dialog is closed
    // meanwhile.
    gameManagers.setDidShowDialogRating();
}

void DialogRatingController::rate1() { choose(1); }
void DialogRatingController::rate2() { choose(2); }
void DialogRatingController::rate3() { choose(3); }
void DialogRatingController::rate4() { choose(4); }
void DialogRatingController::rate5() { choose(5); }

void DialogRatingController::delayShowContentTY() {
    // A dialog closed in the meantime stays on its rating content, as closing promises.
    invokeFn(
        [this] {
            if (object().activeSelf()) showContentTY();
        },
        CHOICE_DELAY_SECONDS);
}

void DialogRatingController::delayGotoRatePage() { invoke(&DialogRatingController::rate, CHOICE_DELAY_SECONDS); }

void DialogRatingController::showContentTY() {
    if (content2) content2->setActive(true);
    if (content1) content1->setActive(false);
}

void DialogRatingController::showContentRating() {
    if (content1) content1->setActive(true);
    if (content2) content2->setActive(false);
}

void DialogRatingController::rate() {
    // Closing first leaves the dialog hidden and back on its question before the store is asked
    // for.
    close();
    AndroidUtils::rate();
}

// No index is below -1, so all the wired stars get starEmpty.
void DialogRatingController::reset() { rating(-1); }

void DialogRatingController::close() {
    object().setActive(false);
    showContentRating();
}
