#pragma once
// A vertical list of many rows shown through a few cells that are reused as it scrolls. It lives on
// a UI object whose rect is the view: rows are laid out from the top of that rect, `cellHeight`
// tall, `spacing` apart, inside `padding`. Only rows that show have a cell; the pool holds as many
// cells as can show at once (the view's height over the row pitch, plus one), each built once from
// `cellTemplate` and then moved and bound to other rows, never destroyed while scrolling, so a
// frame's work does not grow with the number of rows.
//
// Input. A finger (or the mouse) that comes down on the list and moves up or down more than
// `dragThreshold` drags it; the list then claims the touch (Touch::claimed), so the Buttons of its
// cells do not click when the finger lifts, while a tap still clicks them (the cells are made
// after the list, so it updates first and its claim is there before their Buttons look). Letting
// go keeps the speed, which decays by `deceleration`; past either end the rows follow the finger
// less and less and spring back when it lets go, as does a fling that runs past an end. A finger
// that comes down on a moving list stops it (and clicks nothing if it was moving fast). The mouse
// wheel over the list and the Up/Down keys glide it by a row. All motion runs on the frame's
// unscaled delta time and nothing else, so headless runs repeat exactly. Cells wholly outside the
// view are deactivated; a RectMask (added in awake when the object has none) cuts those across
// its edges.
//
// How a screen uses it:
//     Object& view = canvas.createChild("Songs");
//     view.add<RectTransform>(Vec2{1000, 1500}); // the view
//     auto& list = view.add<ScrollList>();
//     list.cellHeight = 200;
//     list.spacing = 16;
//     list.cellTemplate = [](Object& cell) { /* the cell's objects, laid out in the cell's rect */ };
//     list.bindCell = [&rows](Object& cell, int row) { cell.find("Title")->get<Text>()->text = rows[row]; };
//     list.setItemCount(static_cast<int>(rows.size()));
// The cells are objects under the list's child "Cells", each with a RectTransform the list places
// (as wide as the view less the side padding, cellHeight tall): move or tween what is inside a cell,
// not the cell. When the rows' data change, call setItemCount (if their number changed), then
// rebindVisibleCells(). Children added to the list's object after it draw over the cells (a fade
// at the edges, a scroll bar).
#include <functional>
#include <vector>

#include "engine/Component.hpp"
#include "engine/Math.hpp"
#include "engine/Object.hpp"
#include "engine/Transform.hpp"
#include "engine/render/Shape.hpp"

namespace engine {

class Input;
class RectTransform;

struct ListPadding {
    float top = 0, bottom = 0, left = 0, right = 0; // canvas units
};

class ScrollList : public Component {
public:
    float cellHeight = 160.0f; // canvas units
    float spacing = 0.0f;      // canvas units between one row and the next
    ListPadding padding;
    Template cellTemplate; // builds one cell's objects under the cell
    // Called when a cell comes to show a row (and for every shown cell on rebindVisibleCells).
    std::function<void(Object& cell, int row)> bindCell;
    bool interactable = true;    // false: touches, wheel and keys pass it by
    bool keyboard = true;        // the Up and Down keys scroll it by a row
    float dragThreshold = 24.0f; // canvas units a finger moves up or down before it drags, not taps
    float deceleration = 0.135f; // share of a fling's speed left after one second
    float springRate = 16.0f;    // 1/s: how briskly an overscroll springs back (critically damped)
    float wheelStep = 0.0f;      // canvas units per wheel notch; 0: one row

    int itemCount() const { return itemCount_; }
    // Shrinking below the scroll position scrolls back to the new end at once.
    void setItemCount(int count);
    // Puts row `row` where row 0 is at rest (the top, below the top padding), clamped to the ends;
    // at once, stopping any motion.
    void scrollToIndex(int row);
    // Binds every shown cell again, once each.
    void rebindVisibleCells();

    // Canvas units the rows are scrolled up by: 0 at the top, maxScrollPosition() at the bottom,
    // beyond either while overscrolled.
    double scrollPosition() const { return position_; }
    double maxScrollPosition() const;
    // The rows any part of which is in the view; -1 when none is.
    int firstVisibleIndex() const;
    int lastVisibleIndex() const;
    bool isDragging() const { return motion_ == Motion::Dragging; }
    // Coasting, springing back or gliding to a row.
    bool isMoving() const;

    // The pool, for tests and for screens that mark a row (a selection).
    int cellCount() const { return static_cast<int>(cells_.size()); }
    Object& cell(int k) const { return *cells_[static_cast<std::size_t>(k)].object; }
    int rowOfCell(int k) const { return cells_[static_cast<std::size_t>(k)].row; } // -1: hidden
    Object* cellShowing(int row) const;

    void awake() override;
    void update() override;

private:
    enum class Motion { Rest, Held, Dragging, Coasting, Bouncing, Gliding };
    struct Cell {
        Object* object;
        RectTransform* rect;
        int row = -1;
    };
    struct View {
        Affine2 toPixels; // own units -> screen pixels
        Rect rect;        // own units
        bool onCanvas = false;
    };

    View view() const;
    double pitch() const { return static_cast<double>(cellHeight) + spacing; }
    double maxFor(double viewHeight) const;
    void visibleRange(double viewHeight, int& first, int& last) const;
    // True when a touch at `screen` (pixels) lands on the list: in its rect, where it shows, and
    // under no control of something drawn over it.
    bool takesTouchAt(Vec2 screen, const View& v) const;
    void handleTouches(Input& input, const View& v);
    void handleWheelAndKeys(const Input& input, const View& v);
    void glideTo(double target);
    void letGo(bool fling);
    void startBounce();
    void step(double dt);
    void layout(const View& v, bool rebindAll);
    // The position a drag shows for its unresisted position `raw`, and back.
    double rubber(double raw) const;
    double unrubber(double shown) const;

    Object* content_ = nullptr; // the cells' parent
    std::vector<Cell> cells_;
    int itemCount_ = 0;
    Motion motion_ = Motion::Rest;
    double position_ = 0;   // canvas units, see scrollPosition()
    double velocity_ = 0;   // canvas units per second, > 0 towards the bottom rows
    double target_ = 0;     // canvas units: where a glide goes
    double dragRaw_ = 0;    // canvas units: where the drag would be without the ends' resistance
    double bounceEnd_ = 0;  // canvas units: the end an overscroll springs back to
    double viewHeight_ = 0; // canvas units, as last seen
    int finger_ = -1;       // the touch on the list, while it lasts
    float pressY_ = 0;      // own units: where that touch came down
};

} // namespace engine
