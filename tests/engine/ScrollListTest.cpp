// The recycling list in a real headless scene, driven through engine::Input by scripted touches,
// wheel turns and keys: which rows its cells show and where, the fixed pool, the fling, the springs
// at the ends, and taps on the buttons it carries.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/HeadlessHarness.hpp"
#include "engine/backend/headless/HeadlessBackend.hpp"
#include "engine/render/Text.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/ScrollList.hpp"

using namespace engine;
using Kind = ScriptedInput::Kind;

namespace {

// The headless screen is 1080 x 1920 pixels, one canvas unit each. The view is 800 x 1000 in its
// middle (x 140..940, y 460..1460); rows are 180 tall, 20 apart, 10 in from the top and bottom:
// row r spans 10 + 200 r .. 190 + 200 r down from the top of the rows.
constexpr float VIEW_TOP = 1460;
constexpr float MID_X = 540;
constexpr double PITCH = 200;
constexpr double END_OF_18 = 10 + 18 * 180 + 17 * 20 + 10 - 1000; // 2600

struct ListScene {
    engine_test::HeadlessHarness h;
    ScrollList* list = nullptr;
    std::map<const Object*, int> bound; // the row each cell was last bound to
    std::vector<int> bindLog;           // rows, in the order they were bound
    std::vector<int> clicks;            // the rows whose button clicked

    explicit ListScene(int rows) {
        backend().init(h.config);
        Object& canvas = h.scene.createObject("Canvas");
        canvas.add<Canvas>();
        Object& view = canvas.createChild("Rows");
        view.add<RectTransform>(Vec2{800, 1000});
        list = &view.add<ScrollList>();
        list->cellHeight = 180;
        list->spacing = 20;
        list->padding = {10, 10, 0, 0};
        list->cellTemplate = [this](Object& cell) {
            Object& tap = cell.createChild("Tap");
            tap.add<RectTransform>().stretch();
            tap.add<Button>([this, &cell] { clicks.push_back(bound[&cell]); });
            Object& label = cell.createChild("Label");
            label.add<RectTransform>().stretch();
            label.add<Text>();
        };
        list->bindCell = [this](Object& cell, int row) {
            bound[&cell] = row;
            bindLog.push_back(row);
            cell.findInChildren<Text>()->text = "Row " + std::to_string(row);
        };
        list->setItemCount(rows);
        frame();
    }

    HeadlessBackend& backend() { return static_cast<HeadlessBackend&>(h.engine.backend()); }

    // Runs a frame that sees `events` (a fresh script is due at once).
    void frame(std::vector<ScriptedInput> events = {}) {
        backend().setScript(std::move(events));
        h.frame();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    static ScriptedInput touch(Kind kind, Vec2 at) {
        ScriptedInput e;
        e.kind = kind;
        e.position = at;
        return e;
    }
    void down(Vec2 at) { frame({touch(Kind::Down, at)}); }
    void move(Vec2 at) { frame({touch(Kind::Move, at)}); }
    void up(Vec2 at) { frame({touch(Kind::Up, at)}); }
    void tap(Vec2 at) {
        down(at);
        up(at);
    }
    void key(Key k) {
        ScriptedInput e;
        e.kind = Kind::KeyDown;
        e.key = static_cast<int>(k);
        frame({e});
        e.kind = Kind::KeyUp;
        frame({e});
    }
    void wheel(float notches, Vec2 at) {
        ScriptedInput e = touch(Kind::Wheel, at);
        e.wheel = {0, notches};
        frame({e});
    }
    // A finger dragging from `from` by `dy` pixels (up > 0), `steps` frames of equal moves, left down.
    Vec2 drag(Vec2 from, float dy, int steps) {
        down(from);
        Vec2 at = from;
        for (int i = 1; i <= steps; ++i) {
            at = {from.x, from.y + dy * static_cast<float>(i) / static_cast<float>(steps)};
            move(at);
        }
        return at;
    }
    // Scrolls the rows up by `by` canvas units from where they are and leaves them at rest there: the
    // finger crosses the threshold, goes on by `by`, holds still until its speed is gone, and lifts.
    void scrollBy(float by) {
        const float threshold = list->dragThreshold;
        const float sign = by < 0 ? -1.0f : 1.0f;
        const Vec2 start{MID_X, 960 - 0.5f * by};
        down(start);
        move({MID_X, start.y + sign * (threshold + 2)});
        const Vec2 end{MID_X, start.y + sign * threshold + by};
        move(end);
        frames(30);
        up(end);
    }
    void untilRest(int limit = 1200) {
        for (int i = 0; i < limit && list->isMoving(); ++i) frame();
    }
    double pos() const { return list->scrollPosition(); }
    // Screen y of the middle of `row` where the list is now.
    float rowMiddle(int row) const { return VIEW_TOP - static_cast<float>(10 + PITCH * row - pos()) - 90; }
    std::set<int> rowsShown() const {
        std::set<int> rows;
        for (int k = 0; k < list->cellCount(); ++k)
            if (list->rowOfCell(k) >= 0) rows.insert(list->rowOfCell(k));
        return rows;
    }
};

std::set<int> span(int first, int last) {
    std::set<int> s;
    for (int r = first; r <= last; ++r) s.insert(r);
    return s;
}

// Every shown cell is active, bound to its row and placed where the row is; the others are hidden.
void expectCellsMatchRows(const ListScene& s) {
    for (int k = 0; k < s.list->cellCount(); ++k) {
        const Object& cell = s.list->cell(k);
        const int row = s.list->rowOfCell(k);
        SCOPED_TRACE("cell " + std::to_string(k) + " row " + std::to_string(row));
        EXPECT_EQ(cell.activeSelf(), row >= 0);
        if (row < 0) continue;
        EXPECT_EQ(s.bound.at(&cell), row);
        EXPECT_EQ(cell.findInChildren<Text>()->text, "Row " + std::to_string(row));
        const auto p = RectTransform::placementOf(cell);
        const Vec2 top = p.toPixels.apply({0, p.rect.y + p.rect.height});
        EXPECT_NEAR(top.y, VIEW_TOP - (10 + PITCH * row - s.pos()), 1e-3);
        EXPECT_NEAR(p.rect.height, 180, 1e-4);
        EXPECT_NEAR(p.rect.width, 800, 1e-4);
    }
}

TEST(ScrollList, ShowsAndBindsTheRowsInView) {
    struct Case {
        const char* name;
        int startRow; // scrollToIndex before the drag
        float scroll; // then scrolled up by this many canvas units
        double position;
        int first, last;
    };
    const Case cases[] = {
        {"at the top", 0, 0, 0, 0, 4},
        {"one row down", 1, 0, 200, 1, 5},
        {"row 0 all but gone: six rows, the whole pool", 0, 185, 185, 0, 5},
        {"row 0 just gone", 0, 191, 191, 1, 5},
        {"in the middle", 6, 37, 1237, 6, 11},
        {"at the end", 17, 0, END_OF_18, 13, 17},
        {"dragged back from the end", 17, -450, END_OF_18 - 450, 10, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListScene s(18);
        s.list->scrollToIndex(c.startRow);
        s.frame();
        if (c.scroll != 0) s.scrollBy(c.scroll);
        s.frames(2);
        EXPECT_FALSE(s.list->isMoving());
        EXPECT_DOUBLE_EQ(s.pos(), c.position);
        EXPECT_EQ(s.list->firstVisibleIndex(), c.first);
        EXPECT_EQ(s.list->lastVisibleIndex(), c.last);
        EXPECT_EQ(s.rowsShown(), span(c.first, c.last));
        EXPECT_EQ(s.list->cellCount(), 6); // 1000 / 200 + 1
        expectCellsMatchRows(s);
    }
}

TEST(ScrollList, ScrollToIndexPutsTheRowAtTheTopWithinTheEnds) {
    struct Case {
        int row;
        double position;
        int first;
    };
    const Case cases[] = {{-5, 0, 0},          {0, 0, 0},           {3, 600, 3},
                          {13, END_OF_18, 13}, {17, END_OF_18, 13}, {1000, END_OF_18, 13}};
    ListScene s(18);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        s.list->scrollToIndex(c.row);
        // At once, before any frame.
        EXPECT_DOUBLE_EQ(s.pos(), c.position);
        EXPECT_EQ(s.list->firstVisibleIndex(), c.first);
        EXPECT_EQ(*s.rowsShown().begin(), c.first);
        expectCellsMatchRows(s);
        s.frame();
        EXPECT_DOUBLE_EQ(s.pos(), c.position);
    }
}

TEST(ScrollList, TenThousandRowsScrollThroughTheSameSixCells) {
    ListScene s(10000);
    ASSERT_EQ(s.list->cellCount(), 6);
    std::vector<const Object*> pool;
    for (int k = 0; k < 6; ++k) pool.push_back(&s.list->cell(k));
    const Object& cells = *s.list->cell(0).parent();
    const std::size_t components = s.h.scene.componentCount();
    auto expectSamePool = [&] {
        EXPECT_EQ(s.list->cellCount(), 6);
        EXPECT_EQ(cells.childCount(), 6u);
        EXPECT_EQ(s.h.scene.componentCount(), components);
        for (int k = 0; k < 6; ++k) EXPECT_EQ(&s.list->cell(k), pool[static_cast<std::size_t>(k)]);
        expectCellsMatchRows(s);
    };

    // A long steady drag: every row that comes into view is bound once, in order.
    s.bindLog.clear();
    Vec2 at = s.drag({MID_X, 500}, 20, 1);
    for (int i = 0; i < 400; ++i) {
        at.y += 45;
        if (at.y > 1400) { // the finger runs out of screen: lift it and put it down lower
            s.up(at);
            at.y = 500;
            s.down(at);
            s.frames(40); // the flings in between have stopped
        } else {
            s.move(at);
        }
    }
    ASSERT_GT(s.bindLog.size(), 50u);
    for (std::size_t i = 0; i < s.bindLog.size(); ++i) EXPECT_EQ(s.bindLog[i], 5 + static_cast<int>(i));
    expectSamePool();
    s.up(at);
    s.untilRest();
    expectSamePool();

    s.list->scrollToIndex(5000);
    s.frame();
    EXPECT_EQ(s.list->firstVisibleIndex(), 5000);
    expectSamePool();
    s.drag({MID_X, 1300}, -600, 10); // a fling back up
    s.up({MID_X, 700});
    s.untilRest();
    EXPECT_LT(s.list->firstVisibleIndex(), 4995);
    expectSamePool();
    s.list->scrollToIndex(9999);
    s.frame();
    EXPECT_EQ(s.list->lastVisibleIndex(), 9999);
    expectSamePool();
}

TEST(ScrollList, AFlingCoastsSlowerAndSlowerToRest) {
    auto fling = [](ListScene& s, std::vector<double>& after) {
        const Vec2 end = s.drag({MID_X, 600}, 400, 10); // 40 px a frame: 2400 px/s
        const double released = s.pos();
        s.up(end);
        after.push_back(released);
        for (int i = 0; i < 1200 && s.list->isMoving(); ++i) {
            s.frame();
            after.push_back(s.pos());
        }
    };
    ListScene s(10000);
    std::vector<double> path;
    fling(s, path);
    EXPECT_FALSE(s.list->isMoving());
    ASSERT_GT(path.size(), 60u);
    double lastStep = path[1] - path[0];
    EXPECT_GT(lastStep, 20); // it keeps the finger's speed
    for (std::size_t i = 2; i < path.size(); ++i) {
        const double stepSize = path[i] - path[i - 1];
        EXPECT_GE(stepSize, 0);
        EXPECT_LE(stepSize, lastStep + 1e-9) << "frame " << i;
        lastStep = stepSize;
    }
    EXPECT_GT(path.back() - path.front(), 800); // a fling carries well past the finger
    expectCellsMatchRows(s);

    // The same input gives the same path, to the last bit.
    ListScene again(10000);
    std::vector<double> repeat;
    fling(again, repeat);
    EXPECT_EQ(repeat, path);
}

TEST(ScrollList, OverscrollSpringsBackToTheEnd) {
    struct Case {
        const char* name;
        int rows;
        int startRow;
        float fingerDy; // pixels the finger travels, up > 0
        int steps;      // frames it takes
        double end;     // where it comes to rest
        bool flung;     // released inside the rows, running past the end
    };
    const Case cases[] = {
        {"pulled down at the top", 18, 0, -324, 6, 0, false},
        {"pushed up at the bottom", 18, 17, 324, 6, END_OF_18, false},
        {"flung past the bottom", 18, 10, 180, 6, END_OF_18, true},
        {"flung past the top", 18, 3, -180, 6, 0, true},
        {"a list shorter than its view, pushed up", 3, 0, 324, 6, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListScene s(c.rows);
        s.list->scrollToIndex(c.startRow);
        s.frame();
        const double start = s.pos();
        const Vec2 end = s.drag({MID_X, 960}, c.fingerDy, c.steps);
        const double beyond = std::fabs(c.fingerDy) - s.list->dragThreshold;
        if (!c.flung) {
            // Past the end the rows give way less than the finger moves.
            const double over = std::fabs(s.pos() - c.end);
            EXPECT_GT(over, 0.2 * beyond);
            EXPECT_LT(over, 0.6 * beyond);
        } else {
            EXPECT_NEAR(s.pos(), start + (c.fingerDy > 0 ? beyond : -beyond), 1e-3);
        }
        s.up(end);
        // How far past the end, in the direction the finger went. Once past, it goes out, comes
        // back steadily and stops at the end, never swinging back inside the rows.
        const double dir = c.fingerDy > 0 ? 1 : -1;
        double furthest = 0, last = (s.pos() - c.end) * dir;
        bool outside = !c.flung, returning = false;
        int frames = 0;
        for (; frames < 600 && s.list->isMoving(); ++frames) {
            s.frame();
            const double past = (s.pos() - c.end) * dir;
            if (outside) {
                EXPECT_GE(past, 0) << "frame " << frames;
                if (returning) {
                    EXPECT_LE(past, last) << "frame " << frames;
                }
                returning = returning || past < last;
            }
            outside = outside || past > 0;
            furthest = std::max(furthest, past);
            last = past;
        }
        EXPECT_LT(frames, 120); // back within two seconds
        EXPECT_DOUBLE_EQ(s.pos(), c.end);
        if (c.flung) {
            EXPECT_GT(furthest, 5) << "the fling ran past the end";
        }
        expectCellsMatchRows(s);
    }
}

TEST(ScrollList, WheelAndArrowKeysGlideByARow) {
    struct Case {
        const char* name;
        int startRow;
        std::vector<std::string> inputs; // "wheel N" over the view, "wheel-outside N", "down", "up"
        double position;
        bool keyboard = true;
    };
    const Case cases[] = {
        {"a notch towards the player", 0, {"wheel -1"}, 200},
        {"three notches at once", 0, {"wheel -3"}, 600},
        {"two turns in a row add up", 0, {"wheel -1", "wheel -2"}, 600},
        {"a notch away from the player", 5, {"wheel 1"}, 800},
        {"away at the top stays", 0, {"wheel 2"}, 0},
        {"beside the view the wheel is not the list's", 0, {"wheel-outside -1"}, 0},
        {"Down", 0, {"down"}, 200},
        {"Down twice", 0, {"down", "down"}, 400},
        {"Up", 5, {"up"}, 800},
        {"Down at the end stays", 17, {"down"}, END_OF_18},
        {"keys left to others", 0, {"down"}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListScene s(18);
        s.list->keyboard = c.keyboard;
        s.list->scrollToIndex(c.startRow);
        s.frame();
        const double start = s.pos();
        for (const std::string& in : c.inputs) {
            if (in.starts_with("wheel-outside"))
                s.wheel(std::stof(in.substr(14)), {60, 960});
            else if (in.starts_with("wheel"))
                s.wheel(std::stof(in.substr(6)), {MID_X, 960});
            else
                s.key(in == "down" ? Key::Down : Key::Up);
        }
        // It glides there rather than jumping.
        if (c.position != start) {
            EXPECT_TRUE(s.list->isMoving());
            EXPECT_NE(s.pos(), c.position);
        }
        s.untilRest(120);
        EXPECT_FALSE(s.list->isMoving());
        EXPECT_DOUBLE_EQ(s.pos(), c.position);
        expectCellsMatchRows(s);
    }
}

TEST(ScrollList, RebindVisibleCellsBindsEachShownCellOnce) {
    ListScene s(18);
    s.scrollBy(450);
    const std::set<int> shown = s.rowsShown();
    ASSERT_EQ(shown, span(2, 7));
    s.bindLog.clear();
    s.list->rebindVisibleCells();
    std::vector<int> log = s.bindLog;
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, std::vector<int>(shown.begin(), shown.end()));
    // Smaller cells: the pool grows and the new cells come in on the same call, each bound once.
    s.list->scrollToIndex(0);
    s.frame();
    s.bindLog.clear();
    s.list->cellHeight = 80; // a pitch of 100: ten rows in view
    s.list->rebindVisibleCells();
    log = s.bindLog;
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(s.list->cellCount(), 11);
}

TEST(ScrollList, ButtonsInCellsClickOnTapsNotOnDrags) {
    enum class Then { Still, Moved, Either };
    struct Case {
        const char* name;
        float scrolledBy;         // the list at rest this far down first
        std::vector<Vec2> finger; // down, moves..., up: offsets from the middle of row 2
        std::vector<int> clicks;  // rows
        Then list;
    };
    const Case cases[] = {
        {"a tap", 0, {{0, 0}, {0, 0}}, {2}, Then::Still},
        {"a wobble under the threshold", 0, {{0, 0}, {0, 15}, {0, 8}, {0, 15}}, {2}, Then::Still},
        {"a sideways slide is no scroll", 0, {{0, 0}, {200, 0}, {200, 0}}, {2}, Then::Still},
        {"a drag", 0, {{0, 0}, {0, 100}, {0, 200}, {0, 200}}, {}, Then::Moved},
        {"a drag that comes back to where it began", 0, {{0, 0}, {0, 100}, {0, 0}, {0, 0}}, {}, Then::Either},
        {"a quick flick released at once", 0, {{0, 0}, {0, 120}}, {}, Then::Moved},
        // Row 0 sticks out 90 above the view: only its part inside takes taps.
        {"on a row's part outside the view", 100, {{0, 470}, {0, 470}}, {}, Then::Still},
        {"on the same row inside the view", 100, {{0, 380}, {0, 380}}, {0}, Then::Still},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListScene s(18);
        if (c.scrolledBy != 0) s.scrollBy(c.scrolledBy);
        const double before = s.pos();
        const Vec2 base{MID_X, s.rowMiddle(2)};
        s.down(base + c.finger.front());
        for (std::size_t i = 1; i + 1 < c.finger.size(); ++i) s.move(base + c.finger[i]);
        s.up(base + c.finger.back());
        s.frames(2);
        EXPECT_EQ(s.clicks, c.clicks);
        if (c.list == Then::Moved) {
            EXPECT_GT(s.pos(), before + 50);
        } else if (c.list == Then::Still) {
            EXPECT_EQ(s.pos(), before);
        }
    }
}

TEST(ScrollList, ATapThatStopsAFlingClicksNothing) {
    ListScene s(10000);
    s.up(s.drag({MID_X, 600}, 400, 10));
    s.frames(10);
    ASSERT_TRUE(s.list->isMoving());
    s.tap({MID_X, s.rowMiddle(s.list->firstVisibleIndex() + 2)});
    const double stopped = s.pos();
    s.frames(30);
    EXPECT_FALSE(s.list->isMoving());
    EXPECT_DOUBLE_EQ(s.pos(), stopped);
    EXPECT_TRUE(s.clicks.empty());
    // At rest, the next tap is a tap.
    const int row = s.list->firstVisibleIndex() + 2;
    s.tap({MID_X, s.rowMiddle(row)});
    EXPECT_EQ(s.clicks, std::vector<int>{row});
}

TEST(ScrollList, ItemCountChangesKeepTheViewOnTheRows) {
    struct Step {
        int count;
        double position;
        int first, last; // -1: no row
    };
    // From the end of 18 rows.
    const Step steps[] = {
        {8, 600, 3, 7}, {18, 600, 3, 7}, {3, 0, 0, 2}, {0, 0, -1, -1}, {10000, 0, 0, 4},
    };
    ListScene s(18);
    s.list->scrollToIndex(17);
    s.frame();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.count);
        s.list->setItemCount(step.count);
        for (int f = 0; f < 2; ++f) {
            EXPECT_DOUBLE_EQ(s.pos(), step.position);
            EXPECT_EQ(s.list->firstVisibleIndex(), step.first);
            EXPECT_EQ(s.list->lastVisibleIndex(), step.last);
            EXPECT_EQ(s.rowsShown(), step.first < 0 ? std::set<int>{} : span(step.first, step.last));
            expectCellsMatchRows(s);
            s.frame();
        }
    }
    EXPECT_EQ(s.list->cellCount(), 6);
}

} // namespace
