/*
 * Builds an advertisement card out of scene objects, then runs it by polling: the constructor lays
 * out the parts, and step() moves the countdown on, looks for a closing tap or the back key and
 * returns what happened in that frame. The pointers to the parts are shared by these methods and
 * do not own the objects. forget() clears them when the scene loses an object, so the code that
 * runs after construction tests a pointer before using it.
 */
#include "services/AdCard.hpp"

#include <algorithm>
#include <cmath>

#include "engine/Input.hpp"
#include "engine/Object.hpp"
#include "engine/Scene.hpp"
#include "engine/render/Text.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/UIImage.hpp"

using engine::Color;
using engine::ShapeKind;
using engine::Vec2;

namespace {

constexpr unsigned INK = 0xfff6ff;
constexpr unsigned SOFT_INK = 0xc9b8ff;
constexpr unsigned GOLD = 0xffd34d;
constexpr unsigned NIGHT = 0x0c0a1c;

engine::Object& element(engine::Object& parent, const char* name, Vec2 at, Vec2 size) {
    engine::Object& o = parent.createChild(name);
    o.add<engine::RectTransform>(size);
    o.transform.localPosition = {at.x, at.y, 0};
    return o;
}

engine::UIImage& image(engine::Object& parent, const char* name, ShapeKind kind, Vec2 at, Vec2 size, Color color) {
    return element(parent, name, at, size).add<engine::UIImage>(color, kind);
}

engine::Text& label(engine::Object& parent, const char* name, const std::string& s, float fontSize, Color color,
                    Vec2 at, Vec2 size) {
    return element(parent, name, at, size).add<engine::Text>(s, fontSize, color);
}

} // namespace

// A negative length is clamped to 0, in which case the first step() already pays out. The clock
// and frame number are taken here because step() measures from them, and build() runs last because
// the first countdown display needs videoSeconds_.
AdCard::AdCard(engine::Scene& scene, Kind kind, float videoSeconds, bool testAd)
    : scene_(scene), kind_(kind), videoSeconds_(std::max(0.0f, videoSeconds)), openedAt_(scene.time().unscaledTime),
      openedFrame_(scene.time().frameCount) {
    build(kind, testAd);
}

// root_ is null once forget() has seen the root destroyed, so the card does not ask the scene to
// destroy it a second time.
AdCard::~AdCard() {
    if (root_) scene_.destroy(*root_);
}

void AdCard::build(Kind kind, bool testAd) {
    root_ = &scene_.createObject(NAME);
    auto& canvas = root_->add<engine::Canvas>();
    canvas.sortingOrder = SORTING_ORDER;

    engine::Object& backdropObject = root_->createChild("Backdrop");
    backdropObject.add<engine::RectTransform>().stretch();
    auto& backdrop = backdropObject.add<engine::UIImage>(Color::rgb(0x07071a));
    // Taps on the card never reach the game's controls under it.
    backdropObject.add<engine::Button>();
    backdrop.gradient = true;
    backdrop.gradientTop = Color::rgb(0x2b1452);

    auto& panel = image(*root_, "Panel", ShapeKind::RoundedRect, {0, 0}, {920, 1320}, Color::rgb(0x1d1838));
    panel.shape.cornerRadius = 56.0f;

    // Networks mark their ads, and test ads louder still.
    const float badgeWidth = testAd ? 230.0f : 110.0f;
    // The x position is the badge's centre, so half the width is added to keep the left edge at
    // -400 for both sizes: 230 wide is centred at -285, 110 wide at -345.
    auto& badge = image(*root_, "Badge", ShapeKind::RoundedRect, {-400 + badgeWidth / 2, 590}, {badgeWidth, 64},
                        Color::rgb(GOLD));
    badge.shape.cornerRadius = 32.0f;
    label(badge.object(), "Label", testAd ? "TEST AD" : "AD", 34.0f, Color::rgb(NIGHT), {0, 0}, {badgeWidth, 64}).bold =
        true;

    auto& title = label(*root_, "Title", TITLE_TEXT, 84.0f, Color::rgb(INK), {0, 420}, {860, 120});
    title.bold = true;

    const bool video = kind == Kind::RewardedVideo;
    message_ =
        &label(*root_, "Message", video ? "Watch to the end to earn your reward" : "A short word from our sponsors",
               44.0f, Color::rgb(SOFT_INK), {0, 280}, {800, 140});
    message_->wrap = true;

    // Only a rewarded video gets a countdown and a bar; for an interstitial countdown_ and
    // progress_ stay null.
    if (video) {
        countdown_ = &label(*root_, COUNTDOWN, "", 160.0f, Color::rgb(INK), {0, 20}, {860, 220});
        countdown_->bold = true;
        engine::Object& bar = element(*root_, PROGRESS, {0, -180}, {720, 28});
        auto& track = bar.add<engine::UIImage>(Color::rgb(0xffffff, 0.15f), ShapeKind::RoundedRect);
        track.shape.cornerRadius = 14.0f;
        progress_ = &image(bar, "Fill", ShapeKind::RoundedRect, {0, 0}, {720, 28}, Color::rgb(GOLD));
        progress_->shape.cornerRadius = 14.0f;
        // Fills in the starting values now, so the card does not show an empty countdown before
        // its first step().
        showRemaining(videoSeconds_);
    } else {
        // The "sponsor": a star in a glow.
        image(*root_, "Glow", ShapeKind::Glow, {0, -20}, {520, 520}, Color::rgb(0x8a4dff, 0.45f));
        auto& star = image(*root_, "Star", ShapeKind::Star, {0, -20}, {300, 300}, Color::rgb(0xffb627));
        star.gradient = true;
        star.gradientTop = Color::rgb(0xfff07a);
    }

    // This plain element is the tap area that closeTapped() tests; the pill and its label are
    // children of the same size and only draw it.
    close_ = &element(*root_, CLOSE, {0, -500}, {420, 130});
    auto& pill = image(*close_, "Pill", ShapeKind::RoundedRect, {0, 0}, {420, 130}, Color::rgb(0x8a4dff));
    pill.shape.cornerRadius = 65.0f;
    label(*close_, "Label", "Close", 56.0f, Color::rgb(INK), {0, 0}, {420, 130}).bold = true;
}

AdCard::Outcome AdCard::step() {
    Outcome out;
    if (!root_) {
        out.closed = true;
        return out;
    }
    // earned_ latches the payout: paid is true in a single step, and later steps leave the "Reward
    // earned" text alone.
    if (kind_ == Kind::RewardedVideo && !earned_) {
        // Measured from the opening time rather than summed per frame, so uneven frames add no
        // drift. A 5 second video opened at 12.0 has 2.5 seconds left at 14.5.
        const double remaining = videoSeconds_ - (scene_.time().unscaledTime - openedAt_);
        if (remaining <= 0.0) {
            earned_ = out.paid = true;
            if (countdown_) {
                countdown_->text = EARNED_TEXT;
                countdown_->fontSize = 96.0f; // the seconds' size would not fit the words
                countdown_->color = Color::rgb(GOLD);
            }
            if (message_) message_->text = "Close the video to collect it";
            if (progress_) progress_->setFillAmount(1.0f);
        } else {
            showRemaining(remaining);
        }
    }
    // Closing does not depend on the countdown: a video closed early reports closed without paid,
    // and one step can report both.
    if (scene_.time().frameCount != openedFrame_) out.closed = scene_.input().backKeyDown() || closeTapped();
    return out;
}

// Takes seconds left, not seconds played. With 2.5 of 5 seconds left the bar is half full and the
// countdown reads 3, because the number is rounded up and so does not reach 0 while a video is
// still running.
void AdCard::showRemaining(double remaining) {
    // A zero length would divide by zero, so it counts as a full bar.
    if (progress_)
        progress_->setFillAmount(videoSeconds_ > 0 ? static_cast<float>(1.0 - remaining / videoSeconds_) : 1.0f);
    const int whole = static_cast<int>(std::ceil(remaining));
    // The text is rewritten only when the whole second changes; shownSeconds_ starts at -1 so that
    // the first call writes it.
    if (countdown_ && whole != shownSeconds_) {
        shownSeconds_ = whole;
        countdown_->text = std::to_string(whole);
    }
}

// Only a touch that begins on the control counts, so a finger already down that slides onto it
// does not close the card.
bool AdCard::closeTapped() const {
    const auto* rt = close_ ? close_->get<engine::RectTransform>() : nullptr;
    if (!rt) return false;
    for (const engine::Touch& t : scene_.input().touches())
        if (t.phase == engine::TouchPhase::Began && rt->containsScreenPoint(t.position)) return true;
    return false;
}

// Losing the root drops every pointer at once, and the next step() then reports the card closed.
// Losing a single part clears only that pointer and the card carries on; without close_, for
// example, the back key still closes it. The comparisons call object() on the stored components,
// so this must run while those components still exist.
void AdCard::forget(const engine::Object& object) {
    if (&object == root_) {
        root_ = close_ = nullptr;
        message_ = countdown_ = nullptr;
        progress_ = nullptr;
        return;
    }
    if (&object == close_) close_ = nullptr;
    if (message_ && &object == &message_->object()) message_ = nullptr;
    if (countdown_ && &object == &countdown_->object()) countdown_ = nullptr;
    if (progress_ && &object == &progress_->object()) progress_ = nullptr;
}
