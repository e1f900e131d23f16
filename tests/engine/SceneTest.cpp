// The object tree and the component life cycle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/HeadlessHarness.hpp"

using namespace engine;

namespace {

std::vector<std::string> g_events;

struct Probe : Component {
    std::string tag;
    explicit Probe(std::string t = "p") : tag(std::move(t)) {}
    void awake() override { g_events.push_back(tag + ".awake"); }
    void start() override { g_events.push_back(tag + ".start"); }
    void update() override { g_events.push_back(tag + ".update"); }
    void onDestroy() override { g_events.push_back(tag + ".destroy"); }
};

struct Marker : Component {};

using Harness = engine_test::HeadlessHarness;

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
    EXPECT_FALSE(child.activeInHierarchy());
    EXPECT_TRUE(child.activeSelf());
    h.frame();
    EXPECT_EQ(g_events, (std::vector<std::string>{"c.awake"}));
    parent.setActive(true);
    h.frame();
    EXPECT_EQ(g_events, (std::vector<std::string>{"c.awake", "c.start", "c.update"}));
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
    EXPECT_TRUE(o.isDestroyed());
    EXPECT_TRUE(probe.isDestroyed());
    EXPECT_EQ(h.scene.root().find("o"), &o) << "still in the tree until the frame ends";
    h.frame();
    EXPECT_EQ(g_events, (std::vector<std::string>{"o.destroy", "kid.destroy"}));
    EXPECT_EQ(h.scene.root().find("o"), nullptr);
}

TEST(Scene, FindComponentsOnSelfAndAncestors) {
    Harness h;
    auto& root = h.scene.createObject("screen");
    auto& marker = root.add<Marker>();
    auto& mid = root.createChild("mid");
    auto& leaf = mid.createChild("leaf");
    auto& probe = leaf.add<Probe>();
    EXPECT_EQ(leaf.get<Probe>(), &probe);
    EXPECT_EQ(leaf.get<Marker>(), nullptr);
    EXPECT_EQ(leaf.findInAncestors<Marker>(), &marker);
    EXPECT_EQ(root.findInChildren<Probe>(), &probe);
    EXPECT_EQ(root.find("mid/leaf"), &leaf);
    EXPECT_EQ(root.find("mid/nothing"), nullptr);
}

TEST(Scene, TemplatesInstantiateSubtrees) {
    Harness h;
    Template tile = [](Object& o) {
        o.add<Marker>();
        o.createChild("arrow").transform.localPosition = {0, 1, 0};
    };
    auto& parent = h.scene.createObject("layer");
    auto& a = h.scene.instantiate(tile, &parent, "tile");
    auto& b = h.scene.instantiate(tile, &parent, "tile");
    EXPECT_NE(&a, &b);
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
    EXPECT_EQ(target.transform.localPosition, (Vec3{-2, -10, 10}));

    auto& scaled = h.scene.createObject("scaled");
    scaled.transform.localScale = {2, 0.5f, 1};
    scaled.transform.localRotation = 90;
    auto& kid = scaled.createChild("kid");
    kid.transform.localPosition = {1, 2, 0};
    Vec3 w = kid.transform.position();
    EXPECT_NEAR(w.x, -1.0f, 1e-5f); // (2*1, 0.5*2) rotated by 90 degrees
    EXPECT_NEAR(w.y, 2.0f, 1e-5f);

    // Re-parenting keeps the world position when asked to.
    kid.setParent(&cam, true);
    Vec3 w2 = kid.transform.position();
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
    EXPECT_EQ(in.getTouch(0).phase, TouchPhase::Stationary);
    in.touchMove(0, {15, 20});
    EXPECT_EQ(in.getTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(in.getTouch(0).deltaPosition, (Vec2{5, 0}));
    in.beginFrame();
    in.touchUp(0, {15, 20});
    EXPECT_EQ(in.getTouch(0).phase, TouchPhase::Ended);
    in.beginFrame();
    EXPECT_EQ(in.touchCount(), 0);
}
