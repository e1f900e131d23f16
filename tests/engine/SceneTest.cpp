// The object tree and the component life cycle.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/HeadlessHarness.hpp"
#include "engine/tween/Tweens.hpp"

using namespace engine;

namespace {

// One log for all probes, kept outside any scene so that it can still be read after the scene is
// gone. It carries over from test to test, so a test that checks it clears it first.
std::vector<std::string> g_events;

struct Probe : Component {
    std::string tag;
    explicit Probe(std::string t = "p") : tag(std::move(t)) {}
    void awake() override { g_events.push_back(tag + ".awake"); }
    void start() override { g_events.push_back(tag + ".start"); }
    void update() override { g_events.push_back(tag + ".update"); }
    void onDestroy() override { g_events.push_back(tag + ".destroy"); }
};

// It has no behaviour, and serves as a second component type for lookups by type.
struct Marker : Component {};

// A probe that also does something in its update.
struct Actor : Probe {
    // When empty, the actor behaves like a plain probe.
    std::function<void()> act;
    using Probe::Probe;
    void update() override {
        // The actor logs before it acts, so its own update comes ahead of whatever the action
        // causes in the same frame.
        Probe::update();
        if (act) act();
    }
};

using Harness = engine_test::HeadlessHarness;

// Hears of every destroyed object.
struct Heard : SceneService {
    static constexpr FramePhase PHASE = FramePhase::Tweens;
    std::vector<std::string>* log = nullptr;
    explicit Heard(Scene&) {}
    // The log must be set before the first object is destroyed, since the pointer is used without
    // a check.
    void objectDestroyed(Object& o) override { log->push_back("heard " + o.name); }
};
// Completes a tween on another object as it goes.
struct Closer : Probe {
    std::shared_ptr<Tween> slide;
    Object* other = nullptr;
    using Probe::Probe;
    void onDestroy() override {
        // Logged first, so that the expected order is "b.destroy" and then "sees kid".
        Probe::onDestroy();
        slide->kill(true); // would run its onComplete if it were still alive
        // Reading the name needs the other object to be alive still. If objects were freed one by
        // one as their onDestroy ran, this would read freed memory.
        g_events.push_back("sees " + other->name);
    }
};

} // namespace

TEST(Scene, LifeCycleOrder) {
    g_events.clear();
    Harness h;
    auto& a = h.scene.createObject("a");
    a.add<Probe>("a");
    auto& b = h.scene.createObject("b");
    b.add<Probe>("b");
    EXPECT_EQ(g_events, (std::vector<std::string>{"a.awake", "b.awake"})) << "awake runs on creation";
    h.frame();
    // Every waiting start runs before the first update of the frame: b starts before a updates, so
    // an update can count on the others having started.
    EXPECT_EQ(g_events, (std::vector<std::string>{"a.awake", "b.awake", "a.start", "b.start", "a.update", "b.update"}));
    g_events.clear();
    h.frame();
    EXPECT_EQ(g_events, (std::vector<std::string>{"a.update", "b.update"})) << "start runs once";
}

TEST(Scene, InactiveObjectsNeitherStartNorUpdate) {
    g_events.clear();
    Harness h;
    auto& parent = h.scene.createObject("parent");
    auto& child = parent.createChild("child");
    child.add<Probe>("c");
    parent.setActive(false);
    // Hiding the parent leaves the child's own flag alone. Only the combined state changes, which
    // is why showing the parent again is enough to bring the child back.
    EXPECT_FALSE(child.activeInHierarchy());
    EXPECT_TRUE(child.activeSelf());
    h.frame();
    EXPECT_EQ(g_events, (std::vector<std::string>{"c.awake"}));
    parent.setActive(true);
    h.frame();
    EXPECT_EQ(g_events, (std::vector<std::string>{"c.awake", "c.start", "c.update"}));
}

// The frame walk keeps each object's activeInHierarchy between activation changes; a change made
// by one update must still reach the components after it in the same frame.
TEST(Scene, AnActivationChangeMadeByAnUpdateReachesTheLaterComponentsAtOnce) {
    struct Case {
        const char* name;
        std::function<void(Object& target, Object& elsewhere)> change; // made by the first update
        std::vector<std::string> secondFrame;
        std::vector<std::string> thirdFrame;
    };
    // The target sits under "parent", and two of the cases change that parent rather than the
    // target, so the change has to reach down the tree. In the last case the flag goes off and on
    // within one update, and the target must not lose its turn.
    const std::vector<Case> cases = {
        {"its object deactivated", [](Object& t, Object&) { t.setActive(false); }, {"a.update"}, {"a.update"}},
        {"its parent deactivated",
         [](Object& t, Object&) { t.parent()->setActive(false); },
         {"a.update"},
         {"a.update"}},
        {"moved under an inactive object",
         [](Object& t, Object& e) { t.parent()->setParent(&e); },
         {"a.update"},
         {"a.update"}},
        {"deactivated and activated again",
         [](Object& t, Object&) { t.setActive(false), t.setActive(true); },
         {"a.update", "b.update"},
         {"a.update", "b.update"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        Object& elsewhere = h.scene.createObject("elsewhere");
        elsewhere.setActive(false);
        Actor& a = h.scene.createObject("a").add<Actor>("a");
        Object& target = h.scene.createObject("parent").createChild("b");
        target.add<Probe>("b");
        // Both components start in this frame, so the frames checked below hold updates only.
        h.frame();
        bool once = true;
        a.act = [&] {
            // std::exchange returns the old value, so the change is made in the second frame only.
            // The third frame then shows whether its effect lasts.
            if (std::exchange(once, false)) c.change(target, elsewhere);
        };
        g_events.clear();
        h.frame();
        EXPECT_EQ(g_events, c.secondFrame);
        g_events.clear();
        h.frame();
        EXPECT_EQ(g_events, c.thirdFrame);
    }
}

// Only components under active objects are walked between activation changes; one that an update
// shows again must still update in that frame when it comes after the update, as in a walk of all.
TEST(Scene, AStartedComponentShownAgainByAnUpdateUpdatesWhenItsTurnComes) {
    struct Case {
        const char* name;
        bool shownFirst; // created before the component that shows it
        std::vector<std::string> showingFrame;
        std::vector<std::string> nextFrame;
    };
    // Updates go in creation order. If b was created first, its turn has passed by the time a
    // shows it, so that frame logs only "a.update" and the next one logs b ahead of a.
    const std::vector<Case> cases = {
        {"after the one that shows it", false, {"a.update", "b.update"}, {"a.update", "b.update"}},
        {"before the one that shows it", true, {"a.update"}, {"b.update", "a.update"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        Object* shown = nullptr;
        if (c.shownFirst) (shown = &h.scene.createObject("b"))->add<Probe>("b");
        Actor& a = h.scene.createObject("a").add<Actor>("a");
        if (!c.shownFirst) (shown = &h.scene.createObject("b"))->add<Probe>("b");
        // The shown component starts in this frame and then spends a whole frame hidden. What
        // comes back is therefore a started component missing from the walk, not one still waiting
        // to start.
        h.frame();
        shown->setActive(false);
        h.frame();
        bool once = true;
        a.act = [&] {
            if (std::exchange(once, false)) shown->setActive(true);
        };
        g_events.clear();
        h.frame();
        EXPECT_EQ(g_events, c.showingFrame);
        g_events.clear();
        h.frame();
        EXPECT_EQ(g_events, c.nextFrame);
    }
}

// Waiting components are looked at again only when something could have readied them; their
// enabled flag is a plain field, so a disabled one must still start the frame it is enabled.
TEST(Scene, AWaitingComponentStartsTheFrameItBecomesReady) {
    struct Case {
        const char* name;
        // Called twice for each case: with ready false it puts the obstacle in place, and with
        // true it takes that same obstacle away.
        std::function<void(Object& parent, Object& object, Probe& probe, bool ready)> set;
    };
    const std::vector<Case> cases = {
        {"enabled", [](Object&, Object&, Probe& p, bool ready) { p.enabled = ready; }},
        {"its object activated", [](Object&, Object& o, Probe&, bool ready) { o.setActive(ready); }},
        {"its parent activated", [](Object& parent, Object&, Probe&, bool ready) { parent.setActive(ready); }},
        // Its inactive parent stays so: only the move lets it start.
        {"moved out from under its inactive parent",
         [](Object& parent, Object& o, Probe&, bool ready) {
             if (ready)
                 o.setParent(nullptr, false);
             else
                 parent.setActive(false);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        Object& parent = h.scene.createObject("parent");
        Object& object = parent.createChild("w");
        Probe& probe = object.add<Probe>("w");
        c.set(parent, object, probe, false);
        // Several frames pass with the component not ready, so the scene has already looked at it
        // and passed it over before the obstacle goes.
        h.frames(3);
        EXPECT_FALSE(probe.hasStarted());
        g_events.clear();
        c.set(parent, object, probe, true);
        h.frame();
        // Start and the first update fall in the same frame, with no frame lost between becoming
        // ready and running.
        EXPECT_EQ(g_events, (std::vector<std::string>{"w.start", "w.update"}));
    }
}

TEST(Scene, AComponentUnderTwoInactiveObjectsWaitsForBoth) {
    g_events.clear();
    Harness h;
    Object& parent = h.scene.createObject("parent");
    Object& object = parent.createChild("w");
    Probe& probe = object.add<Probe>("w");
    object.setActive(false);
    parent.setActive(false);
    h.frames(2);
    // The object's own flag is on again, but its parent is still inactive. The frames that follow
    // give the component a chance to start too early, which would show up in the check.
    object.setActive(true);
    h.frames(2);
    EXPECT_FALSE(probe.hasStarted()) << "its parent still holds it back";
    parent.setActive(true);
    h.frame();
    EXPECT_TRUE(probe.hasStarted());
}

// Waiting components are kept with the inactive object that holds them back: one destroyed
// meanwhile must leave that list, and one shown and hidden again between frames waits on.
TEST(Scene, AHiddenScreensWaitingComponentsStartOnlyWhenItShowsAndOnlyIfStillThere) {
    g_events.clear();
    Harness h;
    Object& screen = h.scene.createObject("screen");
    screen.setActive(false);
    Object& gone = screen.createChild("gone");
    gone.add<Probe>("gone");
    screen.createChild("kept").add<Probe>("kept");
    h.frames(2);
    g_events.clear();
    // The object is destroyed while its component still waits under the hidden screen. Its
    // onDestroy runs although start never did, so onDestroy cannot rely on what start sets up.
    h.scene.destroy(gone);
    h.frame();
    screen.setActive(true);
    screen.setActive(false);
    h.frame();
    EXPECT_EQ(g_events, (std::vector<std::string>{"gone.destroy"})) << "shown and hidden within a frame";
    g_events.clear();
    screen.setActive(true);
    h.frame();
    // Nothing of "gone" may appear here: an entry left behind in the waiting list would reach a
    // destroyed component once the screen shows.
    EXPECT_EQ(g_events, (std::vector<std::string>{"kept.start", "kept.update"}));
}

TEST(Scene, UpdatesRunInCreationOrderWhateverOrderTheComponentsStartedIn) {
    g_events.clear();
    Harness h;
    // The three start in the order 2, 3, 1, one in each frame, while the updates must come out as
    // 1, 2, 3. Adding newly started components at the end of the walk would give 2, 3, 1.
    Object& first = h.scene.createObject("first");
    first.add<Probe>("1");
    first.setActive(false);
    h.scene.createObject("second").add<Probe>("2");
    Object& third = h.scene.createObject("third");
    third.add<Probe>("3");
    third.setActive(false);
    h.frame(); // 2 starts alone
    third.setActive(true);
    h.frame(); // then 3
    first.setActive(true);
    g_events.clear();
    h.frame(); // and 1 last
    EXPECT_EQ(g_events, (std::vector<std::string>{"1.start", "1.update", "2.update", "3.update"}));
}

TEST(Scene, DestroyIsDeferredToTheEndOfTheFrame) {
    g_events.clear();
    Harness h;
    auto& o = h.scene.createObject("o");
    auto& probe = o.add<Probe>("o");
    o.createChild("kid").add<Probe>("kid");
    h.frame();
    g_events.clear();
    h.scene.destroy(o);
    // The flag is set at once on the object and its components, though the object itself stays
    // until the frame ends. Code that holds a reference can check it in between.
    EXPECT_TRUE(o.isDestroyed());
    EXPECT_TRUE(probe.isDestroyed());
    EXPECT_EQ(h.scene.root().find("o"), &o) << "still in the tree until the frame ends";
    h.frame();
    // No update is logged for the frame that removes them: once marked, neither object updates
    // again. The parent's onDestroy comes before its child's.
    EXPECT_EQ(g_events, (std::vector<std::string>{"o.destroy", "kid.destroy"}));
    EXPECT_EQ(h.scene.root().find("o"), nullptr);
}

// The scene's end destroys every object as a destroy would: the services hear of each, the tweens
// on them die before any onDestroy runs, and every object is still there while they run.
TEST(Scene, ItsEndDestroysEveryObjectAsADestroyWould) {
    g_events.clear();
    {
        // The harness lives in this inner block, so the scene ends at the closing brace and the
        // log can be checked after it.
        Harness h;
        h.scene.service<Heard>().log = &g_events;
        Object& a = h.scene.createObject("a");
        a.add<Probe>("a");
        Object& kid = a.createChild("kid");
        kid.add<Probe>("kid");
        Object& b = h.scene.createObject("b");
        Closer& closer = b.add<Closer>("b");
        closer.other = &kid;
        // The closer shares ownership of the tween, so its late kill acts on a valid object even
        // after the scene has dropped the tween. If the tween were still alive then, "slid" would
        // turn up in the log.
        closer.slide = Tween::localMoveY(kid, 3.0f, 1.0f)->onComplete([] { g_events.push_back("slid"); }).handle();
        h.frame();
        g_events.clear();
    }
    // All three notices come before the first onDestroy, and both passes go parent, child, then
    // next sibling. The missing "slid" shows that the tween on kid was dead before b's onDestroy
    // ran.
    EXPECT_EQ(g_events, (std::vector<std::string>{"heard a", "heard kid", "heard b", "a.destroy", "kid.destroy",
                                                  "b.destroy", "sees kid"}));
}

TEST(Scene, FindComponentsOnSelfAndAncestors) {
    Harness h;
    auto& root = h.scene.createObject("screen");
    auto& marker = root.add<Marker>();
    auto& mid = root.createChild("mid");
    auto& leaf = mid.createChild("leaf");
    auto& probe = leaf.add<Probe>();
    EXPECT_EQ(leaf.get<Probe>(), &probe);
    // get looks only at the object itself and gives null when nothing matches. Finding the marker
    // two levels up takes findInAncestors.
    EXPECT_EQ(leaf.get<Marker>(), nullptr);
    EXPECT_EQ(leaf.findInAncestors<Marker>(), &marker);
    EXPECT_EQ(root.findInChildren<Probe>(), &probe);
    EXPECT_EQ(root.find("mid/leaf"), &leaf);
    EXPECT_EQ(root.find("mid/nothing"), nullptr);
}

TEST(Scene, TemplatesInstantiateSubtrees) {
    Harness h;
    // A template is a function that fills in a fresh object. It runs once for each instantiate, so
    // every copy gets its own marker and its own "arrow" child.
    Template tile = [](Object& o) {
        o.add<Marker>();
        o.createChild("arrow").transform.localPosition = {0, 1, 0};
    };
    auto& parent = h.scene.createObject("layer");
    auto& a = h.scene.instantiate(tile, &parent, "tile");
    auto& b = h.scene.instantiate(tile, &parent, "tile");
    EXPECT_NE(&a, &b);
    // Siblings may share a name: the second "tile" neither replaces the first nor is merged with
    // it.
    EXPECT_EQ(parent.childCount(), 2u);
    EXPECT_NE(a.get<Marker>(), nullptr);
    EXPECT_EQ(a.find("arrow")->transform.localPosition.y, 1.0f);
}

TEST(Transform, WorldPlacementFollowsParents) {
    Harness h;
    auto& cam = h.scene.createObject("camera");
    cam.transform.localPosition = {2, 10, -10};
    auto& target = cam.createChild("target");
    target.transform.localPosition = {1, -3, 10};
    EXPECT_EQ(target.transform.position(), (Vec3{3, 7, 0}));
    target.transform.setPosition({0, 0, 0});
    // Setting a world position solves for the local one: the parent is at (2, 10, -10), so the
    // world origin becomes 0 - 2, 0 - 10 and 0 + 10.
    EXPECT_EQ(target.transform.localPosition, (Vec3{-2, -10, 10}));
    auto& deep = target.createChild("deep"); // depth is the sum of every ancestor's
    deep.transform.localPosition = {1, 0, 5};
    EXPECT_EQ(deep.transform.position(), (Vec3{1, 0, 5}));

    auto& scaled = h.scene.createObject("scaled");
    scaled.transform.localScale = {2, 0.5f, 1};
    scaled.transform.localRotation = 90;
    auto& kid = scaled.createChild("kid");
    // Scale comes before rotation, and these numbers tell the two orders apart: rotating first
    // would turn (1, 2) into (-2, 1) and scaling would then give (-4, 0.5).
    kid.transform.localPosition = {1, 2, 0};
    Vec3 w = kid.transform.position();
    EXPECT_NEAR(w.x, -1.0f, 1e-5f); // (2*1, 0.5*2) rotated by 90 degrees
    EXPECT_NEAR(w.y, 2.0f, 1e-5f);

    // Re-parenting keeps the world position when asked to.
    kid.setParent(&cam, true);
    Vec3 w2 = kid.transform.position();
    // The local position has to change for this to hold: under a camera at (2, 10) with no scale
    // or rotation, it becomes about (-3, -8).
    EXPECT_NEAR(w2.x, -1.0f, 1e-5f);
    EXPECT_NEAR(w2.y, 2.0f, 1e-5f);
    EXPECT_EQ(kid.parent(), &cam);
}

TEST(Input, TouchPhasesAcrossFrames) {
    Input in;
    in.beginFrame();
    in.touchDown(0, {10, 20});
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.getTouch(0).phase, TouchPhase::Began);
    in.beginFrame();
    // beginFrame ages the touches: one that began in the last frame and has had no event since
    // counts as stationary until it moves.
    EXPECT_EQ(in.getTouch(0).phase, TouchPhase::Stationary);
    in.touchMove(0, {15, 20});
    EXPECT_EQ(in.getTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(in.getTouch(0).deltaPosition, (Vec2{5, 0}));
    in.beginFrame();
    in.touchUp(0, {15, 20});
    EXPECT_EQ(in.getTouch(0).phase, TouchPhase::Ended);
    in.beginFrame();
    // An ended touch can be read for the rest of the frame it ended in, and the next beginFrame
    // drops it. Code that skips a frame misses the end.
    EXPECT_EQ(in.touchCount(), 0);
}
