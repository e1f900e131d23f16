#include "engine/ui/ScrollList.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/Input.hpp"
#include "engine/Scene.hpp"
#include "engine/Time.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/RectMask.hpp"
#include "engine/ui/RectTransform.hpp"

namespace engine {

namespace {

constexpr double SETTLE_DISTANCE = 0.25; // canvas units: this close to where it goes, it is there
constexpr double SETTLE_SPEED = 6.0;     // canvas units per second: slower than this, it stops
constexpr double MIN_FLING = 40.0;       // canvas units per second: a slower release just stops
constexpr double MAX_FLING = 12000.0;    // canvas units per second
constexpr double CATCH_SPEED = 150.0;    // canvas units per second: a touch stopping a faster list taps nothing
constexpr double VELOCITY_TIME = 0.04;   // seconds: the drag's speed is smoothed over about this long
constexpr double GLIDE_TIME = 0.06;      // seconds: a wheel or key glide closes its distance by e each
constexpr double RUBBER = 0.55;          // how much of a drag past an end shows, at first
constexpr double MAX_BOUNCE = 0.25;      // of the view's height: how far a fling may run past an end

// Past an end, a drag of `x` shows as this much: RUBBER * x at first, never reaching `d`.
double give(double x, double d) { return d * (1.0 - 1.0 / (x * RUBBER / d + 1.0)); }
double ungive(double y, double d) { return d / RUBBER * (1.0 / (1.0 - std::min(y / d, 0.999)) - 1.0); }

bool within(const Object& o, const Object& ancestor) {
    for (const Object* p = &o; p; p = p->parent())
        if (p == &ancestor) return true;
    return false;
}

} // namespace

void ScrollList::awake() {
    content_ = &object().createChild("Cells");
    if (!object().get<RectMask>()) object().add<RectMask>();
}

ScrollList::View ScrollList::view() const {
    const RectTransform::Placement p = RectTransform::placementOf(object());
    return {p.toPixels, p.rect, p.onCanvas};
}

double ScrollList::maxFor(double viewHeight) const {
    const double n = itemCount_;
    const double content = static_cast<double>(padding.top) + padding.bottom + n * cellHeight +
                           std::max(0.0, n - 1) * static_cast<double>(spacing);
    return std::max(0.0, content - viewHeight);
}

double ScrollList::maxScrollPosition() const { return maxFor(view().rect.height); }

void ScrollList::visibleRange(double viewHeight, int& first, int& last) const {
    first = last = -1;
    const double p = pitch();
    if (itemCount_ <= 0 || viewHeight <= 0 || p <= 0) return;
    // Row i spans [top + i p, top + i p + cellHeight] down from the top of the rows; the view shows
    // [position, position + viewHeight] of them.
    const double top = padding.top;
    const double lo = std::floor((position_ - top - cellHeight) / p) + 1.0;
    const double hi = std::ceil((position_ + viewHeight - top) / p) - 1.0;
    const double n = itemCount_;
    first = static_cast<int>(std::clamp(lo, 0.0, n));
    last = static_cast<int>(std::clamp(hi, -1.0, n - 1.0));
    if (first > last) first = last = -1;
}

int ScrollList::firstVisibleIndex() const {
    int first, last;
    visibleRange(view().rect.height, first, last);
    return first;
}

int ScrollList::lastVisibleIndex() const {
    int first, last;
    visibleRange(view().rect.height, first, last);
    return last;
}

bool ScrollList::isMoving() const {
    return motion_ == Motion::Coasting || motion_ == Motion::Bouncing || motion_ == Motion::Gliding;
}

Object* ScrollList::cellShowing(int row) const {
    for (const Cell& c : cells_)
        if (c.row == row && row >= 0) return c.object;
    return nullptr;
}

double ScrollList::rubber(double raw) const {
    const double end = maxFor(viewHeight_), d = std::max(viewHeight_, 1.0);
    if (raw < 0) return -give(-raw, d);
    if (raw > end) return end + give(raw - end, d);
    return raw;
}

double ScrollList::unrubber(double shown) const {
    const double end = maxFor(viewHeight_), d = std::max(viewHeight_, 1.0);
    if (shown < 0) return -ungive(-shown, d);
    if (shown > end) return end + ungive(shown - end, d);
    return shown;
}

void ScrollList::setItemCount(int count) {
    itemCount_ = std::max(0, count);
    const View v = view();
    viewHeight_ = v.rect.height;
    const double end = maxFor(viewHeight_);
    if (position_ > end) {
        position_ = end;
        velocity_ = 0;
        if (motion_ == Motion::Dragging)
            dragRaw_ = end;
        else if (motion_ != Motion::Held)
            motion_ = Motion::Rest;
    }
    target_ = std::min(target_, end);
    bounceEnd_ = std::clamp(bounceEnd_, 0.0, end);
    layout(v, false);
}

void ScrollList::scrollToIndex(int row) {
    const View v = view();
    viewHeight_ = v.rect.height;
    position_ = std::clamp(std::max(0, row) * pitch(), 0.0, maxFor(viewHeight_));
    velocity_ = 0;
    if (motion_ == Motion::Dragging)
        dragRaw_ = position_;
    else if (motion_ != Motion::Held)
        motion_ = Motion::Rest;
    layout(v, false);
}

void ScrollList::rebindVisibleCells() { layout(view(), true); }

bool ScrollList::takesTouchAt(Vec2 screen, const View& v) const {
    if (!v.rect.contains(v.toPixels.inverse().apply(screen)) || !RectMask::showsAt(object(), screen)) return false;
    // A control of a panel drawn over the list takes the touch; the list's own cells do not.
    const Button* top = Button::topmostAt(scene(), screen);
    return !top || within(top->object(), object()) || !Button::drawsAbove(top->object(), object());
}

void ScrollList::letGo(bool fling) {
    finger_ = -1;
    velocity_ = fling && motion_ == Motion::Dragging ? std::clamp(velocity_, -MAX_FLING, MAX_FLING) : 0.0;
    if (position_ < 0 || position_ > maxFor(viewHeight_)) {
        startBounce();
    } else if (std::fabs(velocity_) >= MIN_FLING && deceleration > 0) {
        motion_ = Motion::Coasting;
    } else {
        velocity_ = 0;
        motion_ = Motion::Rest;
    }
}

void ScrollList::startBounce() {
    motion_ = Motion::Bouncing;
    bounceEnd_ = position_ < 0 ? 0.0 : maxFor(viewHeight_);
    // A critically damped spring leaving its end at speed v goes v / (rate e) out: keep that short.
    const double outward = position_ < bounceEnd_ ? -1.0 : 1.0;
    const double cap = MAX_BOUNCE * viewHeight_ * springRate * std::exp(1.0);
    if (velocity_ * outward > cap) velocity_ = cap * outward;
}

void ScrollList::glideTo(double target) {
    target_ = std::clamp(target, 0.0, maxFor(viewHeight_));
    velocity_ = 0;
    motion_ = Motion::Gliding;
}

void ScrollList::handleTouches(Input& input, const View& v) {
    const Affine2 toLocal = v.toPixels.inverse();
    const double dt = time().unscaledDeltaTime;
    if (finger_ >= 0) {
        bool present = false;
        for (const Touch& t : input.touches()) present = present || t.fingerId == finger_;
        if (!present) letGo(false);
    }
    for (const Touch& t : input.touches()) {
        if (finger_ < 0) {
            if (t.phase != TouchPhase::Began || t.claimed || !takesTouchAt(t.position, v)) continue;
            finger_ = t.fingerId;
            pressY_ = toLocal.apply(t.position - t.deltaPosition).y;
            // Stopping a fast list is not a tap on what it carries.
            const bool fast = isMoving() && std::fabs(velocity_) > CATCH_SPEED;
            velocity_ = 0;
            motion_ = Motion::Held;
            if (fast && input.claimTouch(finger_)) {
                motion_ = Motion::Dragging;
                dragRaw_ = unrubber(position_);
            }
        }
        if (t.fingerId != finger_) continue;
        const float y = toLocal.apply(t.position).y;
        const double before = position_;
        bool sample = false;
        if (motion_ == Motion::Held) {
            // Another gesture took the touch: it is not the list's to drag.
            if (t.claimed) {
                letGo(false);
                continue;
            }
            const float moved = y - pressY_;
            if (std::fabs(moved) > dragThreshold && input.claimTouch(finger_)) {
                // The rows follow the finger from where it crossed the threshold, without a jump.
                motion_ = Motion::Dragging;
                dragRaw_ = unrubber(position_) + (moved - std::copysign(dragThreshold, moved));
                position_ = rubber(dragRaw_);
                sample = true;
            }
        } else if (motion_ == Motion::Dragging) {
            const float dy = y - toLocal.apply(t.position - t.deltaPosition).y;
            dragRaw_ += dy;
            position_ = rubber(dragRaw_);
            // A lift that comes in a frame of its own, without a move, is no pause of the finger.
            sample = !(t.phase == TouchPhase::Ended && dy == 0);
        }
        if (sample && dt > 0)
            velocity_ += ((position_ - before) / dt - velocity_) * (1.0 - std::exp(-dt / VELOCITY_TIME));
        if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) letGo(t.phase == TouchPhase::Ended);
    }
}

void ScrollList::handleWheelAndKeys(const Input& input, const View& v) {
    const double p = pitch();
    const double base = motion_ == Motion::Gliding ? target_ : std::clamp(position_, 0.0, maxFor(viewHeight_));
    const Vec2 wheel = input.scrollDelta();
    if (wheel.y != 0 && takesTouchAt(input.scrollPointer(), v)) {
        // A notch away from the player brings earlier rows into view.
        glideTo(base - static_cast<double>(wheel.y) * (wheelStep > 0 ? wheelStep : p));
        return;
    }
    if (!keyboard || p <= 0) return;
    // A key goes to the next row boundary, so rows line up with the top again.
    constexpr double SLACK = 1e-3;
    if (input.keyDown(Key::Down)) glideTo((std::floor(base / p + SLACK) + 1.0) * p);
    if (input.keyDown(Key::Up)) glideTo((std::ceil(base / p - SLACK) - 1.0) * p);
}

void ScrollList::step(double dt) {
    const double end = maxFor(viewHeight_);
    switch (motion_) {
    case Motion::Rest:
        // The view grew or rows went: stay inside the ends.
        position_ = std::clamp(position_, 0.0, end);
        break;
    case Motion::Held:
    case Motion::Dragging:
        break;
    case Motion::Coasting: {
        // Exact for any step: v(t) = v0 e^-kt, where e^-k is the share left after a second.
        const double k = -std::log(std::clamp(static_cast<double>(deceleration), 1e-6, 1.0 - 1e-6));
        const double e = std::exp(-k * dt);
        position_ += velocity_ * (1.0 - e) / k;
        velocity_ *= e;
        if (position_ < 0 || position_ > end)
            startBounce();
        else if (std::fabs(velocity_) < SETTLE_SPEED) {
            velocity_ = 0;
            motion_ = Motion::Rest;
        }
        break;
    }
    case Motion::Bouncing: {
        // A critically damped spring towards the end, exact for any step:
        // x(t) = (x0 + (v0 + w x0) t) e^-wt.
        const double w = std::max(1e-3, static_cast<double>(springRate));
        const double x = position_ - bounceEnd_, b = velocity_ + w * x, e = std::exp(-w * dt);
        const double nx = (x + b * dt) * e, nv = (velocity_ - w * b * dt) * e;
        position_ = bounceEnd_ + nx;
        velocity_ = nv;
        if (nx * x <= 0 && x != 0) {
            // Flung back inside: it coasts on from the end.
            if (position_ >= 0 && position_ <= end)
                motion_ = std::fabs(velocity_) < SETTLE_SPEED ? Motion::Rest : Motion::Coasting;
            else
                startBounce();
        } else if (std::fabs(nx) < SETTLE_DISTANCE && std::fabs(nv) < SETTLE_SPEED) {
            position_ = bounceEnd_;
            velocity_ = 0;
            motion_ = Motion::Rest;
        }
        break;
    }
    case Motion::Gliding: {
        target_ = std::clamp(target_, 0.0, end);
        const double x = (position_ - target_) * std::exp(-dt / GLIDE_TIME);
        position_ = target_ + x;
        if (std::fabs(x) < SETTLE_DISTANCE) {
            position_ = target_;
            motion_ = Motion::Rest;
        }
        break;
    }
    }
}

void ScrollList::update() {
    const View v = view();
    viewHeight_ = v.rect.height;
    Input& input = scene().input();
    if (!interactable) {
        if (finger_ >= 0) letGo(false);
    } else {
        handleTouches(input, v);
        if (finger_ < 0) handleWheelAndKeys(input, v);
    }
    if (const double dt = time().unscaledDeltaTime; dt > 0) step(dt);
    layout(v, false);
}

void ScrollList::layout(const View& v, bool rebindAll) {
    const double p = pitch();
    if (!v.onCanvas || p <= 0 || !content_) return;
    const double viewHeight = v.rect.height;
    // Rows whose tops lie within a span of viewHeight + cellHeight <= viewHeight + p: at most this many.
    const double fit = viewHeight > 0 ? std::ceil(viewHeight / p) + 1.0 : 0.0;
    const auto want = static_cast<std::size_t>(std::min(fit, static_cast<double>(itemCount_)));
    while (cells_.size() < want) {
        Object& o = content_->createChild("Cell " + std::to_string(cells_.size()));
        RectTransform& rt = o.add<RectTransform>();
        rt.anchorMin = {0, 1};
        rt.anchorMax = {1, 1};
        rt.pivot = {0.5f, 1};
        if (cellTemplate) cellTemplate(o);
        o.setActive(false);
        cells_.push_back({&o, &rt, -1});
    }
    if (cells_.empty()) return;
    int first, last;
    visibleRange(viewHeight, first, last);
    // Row r is shown by cell r mod n: rows in view at once are fewer than n, so they never share one.
    const int n = static_cast<int>(cells_.size());
    if (first >= 0) last = std::min(last, first + n - 1);
    for (int k = 0; k < n; ++k) {
        Cell& c = cells_[static_cast<std::size_t>(k)];
        if (c.row >= 0 && (c.row < first || c.row > last || c.row % n != k)) {
            c.row = -1;
            c.object->setActive(false);
        }
    }
    if (first < 0) return;
    const float width = -(padding.left + padding.right);
    const float x = 0.5f * (padding.left - padding.right);
    for (int r = first; r <= last; ++r) {
        Cell& c = cells_[static_cast<std::size_t>(r % n)];
        c.rect->sizeDelta = {width, cellHeight};
        c.object->transform.localPosition = {x, static_cast<float>(position_ - padding.top - r * p), 0};
        const bool fresh = c.row != r;
        if (fresh) {
            c.row = r;
            c.object->setActive(true);
        }
        if ((fresh || rebindAll) && bindCell) bindCell(*c.object, r);
    }
}

} // namespace engine
