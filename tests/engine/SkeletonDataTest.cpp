// Skeleton JSON: what a good file gives, and one log line and no skeleton for a bad one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "engine/Log.hpp"
#include "engine/anim/SkeletonData.hpp"

using namespace engine;

namespace {

// Feeds skeleton JSON to SkeletonData by two routes, text through fromJson and a file through
// load, and checks what comes back. PUPPET is the good input that both routes share, so the file
// test only has to show that the text arrived. Timeline sampling is tested apart from parsing, on
// a BoneTimeline built by hand. Every failure is expected to come back as null, and a LogCapture
// made just before the call counts the lines it logged.
const char* PUPPET = R"({
  "name": "Puppet",
  "bones": [
    {"name": "root"},
    {"name": "hip", "parent": "root", "y": 1},
    {"name": "arm", "parent": "hip", "x": 0.5, "rotation": 90, "scaleX": 1.5},
    {"name": "hand", "parent": "arm", "x": 1, "scale": 0.5}
  ],
  "slots": [
    {"name": "body", "bone": "hip", "shape": "roundedBox", "width": 0.8, "height": 1.2, "y": 0.4,
     "color": "#ff8000", "colorTop": "#00000080", "corner": 0.2, "z": 1},
    {"name": "limb", "bone": "arm", "shape": "capsule", "width": 1, "height": 0.2, "x": 0.5, "z": 2},
    {"name": "eye", "bone": "hip", "shape": "star", "direction": "left", "alpha": 0.5}
  ],
  "animations": {
    "Wave": {"bones": {"arm": {"rotate": [[0, 0], [1, 90]]}}},
    "Hop": {"duration": 2, "bones": {"hip": {"translate": [[0, 0, 0, "stepped"], [0.5, 0, 0.3]],
                                             "scale": [[0, 1, 1]]}}},
    "Blink": {"duration": 0.3}
  }
})";

} // namespace

TEST(SkeletonData, LoadsBonesSlotsAndAnimations) {
    auto data = SkeletonData::fromJson(PUPPET, "puppet");
    ASSERT_TRUE(data);
    EXPECT_EQ(data->name, "Puppet");
    ASSERT_EQ(data->bones.size(), 4u);
    EXPECT_EQ(data->bones[0].parent, -1);
    // The file names a parent by string and the loaded bone holds its index in file order: "hand"
    // names "arm", which is entry 2. The root has no parent and gets -1.
    EXPECT_EQ(data->bones[3].parent, 2);
    EXPECT_EQ(data->findBone("arm"), 2);
    EXPECT_FLOAT_EQ(data->bones[2].rotation, 90);
    EXPECT_FLOAT_EQ(data->bones[2].scaleX, 1.5f);
    EXPECT_FLOAT_EQ(data->bones[2].scaleY, 1.0f);
    EXPECT_FLOAT_EQ(data->bones[3].scaleX, 0.5f) << "\"scale\" sets both axes";
    EXPECT_FLOAT_EQ(data->bones[3].scaleY, 0.5f);

    ASSERT_EQ(data->slots.size(), 3u);
    const SlotData& body = data->slots[0];
    EXPECT_EQ(body.shape, SlotShape::RoundedBox);
    EXPECT_EQ(body.bone, 1);
    EXPECT_FLOAT_EQ(body.color.r, 1.0f);
    // Hex 80 is 128, so "#ff8000" gives green 128 / 255, about 0.502. The division is inexact,
    // hence the tolerance.
    EXPECT_NEAR(body.color.g, 128.0f / 255.0f, 1e-6f);
    EXPECT_FLOAT_EQ(body.color.b, 0.0f);
    EXPECT_TRUE(body.gradient);
    // An eight-digit colour carries alpha in its last two digits: "#00000080" is black at 128 /
    // 255.
    EXPECT_NEAR(body.colorTop.a, 128.0f / 255.0f, 1e-6f);
    EXPECT_FLOAT_EQ(body.corner, 0.2f);
    EXPECT_EQ(data->slots[1].shape, SlotShape::Capsule);
    EXPECT_EQ(data->slots[2].direction, Direction::Left);
    // The eye gives "alpha" but no "color", so 0.5 has to reach the slot's colour without one
    // being spelled out.
    EXPECT_FLOAT_EQ(data->slots[2].color.a, 0.5f);
    // The eye leaves "z" out, so this is the default.
    EXPECT_EQ(data->slots[2].z, 0);

    const SkeletonClip* wave = data->findAnimation("Wave");
    ASSERT_TRUE(wave);
    EXPECT_FLOAT_EQ(wave->duration, 1.0f) << "without a duration, the last key's time";
    const SkeletonClip* hop = data->findAnimation("Hop");
    ASSERT_TRUE(hop);
    // An explicit duration wins over the keys, whose last time here is 0.5.
    EXPECT_FLOAT_EQ(hop->duration, 2.0f);
    // One timeline for each animated property of a bone: the hip has translate and scale.
    ASSERT_EQ(hop->timelines.size(), 2u);
    // A clip with no bones at all is still valid and keeps its stated duration.
    EXPECT_FLOAT_EQ(data->findAnimation("Blink")->duration, 0.3f);
    EXPECT_EQ(data->findAnimation("Nope"), nullptr);
}

TEST(SkeletonData, TimelinesSampleLinearlyOrStepped) {
    // Each key is time, x, y and a curve, and the curve governs the stretch that starts at that
    // key. From 0 to 1 the values blend, so t = 0.25 gives x = 0.25 * 2 = 0.5 and y = 10 + 0.25 *
    // 10 = 12.5. From 1 to 2 they hold, so t = 1.9 still gives 2 and 20. Times before the first
    // key or after the last take that key's values.
    BoneTimeline tl{0,
                    BoneProperty::Translate,
                    {{0, 0, 10, KeyCurve::Linear}, {1, 2, 20, KeyCurve::Stepped}, {2, 4, 40, KeyCurve::Linear}}};
    struct Case {
        float t, x, y;
    } cases[] = {{-1, 0, 10}, {0, 0, 10}, {0.25f, 0.5f, 12.5f}, {1, 2, 20}, {1.9f, 2, 20}, {2, 4, 40}, {5, 4, 40}};
    for (const Case& c : cases) {
        // No case expects -99, so a sample that leaves its outputs unwritten fails.
        float x = -99, y = -99;
        tl.sample(c.t, x, y);
        EXPECT_NEAR(x, c.x, 1e-5f) << "t=" << c.t;
        EXPECT_NEAR(y, c.y, 1e-5f) << "t=" << c.t;
    }
}

TEST(SkeletonData, BadInputGivesNoSkeletonAndOneLogLine) {
    // Each text breaks one rule, so a failure points at the check that went missing. A parent has
    // to be listed before its child, which means a loaded bone's parent index is always lower than
    // its own. Key times may not run backwards, and a translate key needs both x and y after its
    // time.
    const char* cases[] = {
        "not json at all",
        "[1, 2]",
        R"({"bones": []})",
        R"({"slots": []})",
        R"({"bones": [{"x": 1}]})",
        R"({"bones": [{"name": "a"}, {"name": "a"}]})",
        R"({"bones": [{"name": "child", "parent": "later"}, {"name": "later"}]})",
        R"({"bones": [{"name": "a", "x": "left"}]})",
        R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "b", "shape": "box"}]})",
        R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a", "shape": "blob"}]})",
        R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a", "shape": "box", "color": "red"}]})",
        R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a", "shape": "box", "width": -1}]})",
        R"({"bones": [{"name": "a"}], "animations": {"x": {"bones": {"b": {"rotate": [[0, 1]]}}}}})",
        R"({"bones": [{"name": "a"}], "animations": {"x": {"bones": {"a": {"spin": [[0, 1]]}}}}})",
        R"({"bones": [{"name": "a"}], "animations": {"x": {"bones": {"a": {"rotate": [[1, 0], [0.5, 1]]}}}}})",
        R"({"bones": [{"name": "a"}], "animations": {"x": {"bones": {"a": {"rotate": [[0, 0, "bouncy"]]}}}}})",
        R"({"bones": [{"name": "a"}], "animations": {"x": {"bones": {"a": {"translate": [[0, 1]]}}}}})",
        R"({"bones": [{"name": "a"}], "animations": {"x": {"duration": -1}}})",
    };
    int i = 0;
    for (const char* text : cases) {
        // A different source name for each case proves that the log line names the input it was
        // given.
        const std::string source = "case-" + std::to_string(i++);
        // Made afresh in each round, so the count of one line belongs to this case alone.
        LogCapture log;
        EXPECT_EQ(SkeletonData::fromJson(text, source), nullptr) << text;
        EXPECT_EQ(log.lines().size(), 1u) << text;
        EXPECT_EQ(log.count("skeleton " + source + ":"), 1) << text;
    }
}

TEST(SkeletonData, LoadsFromAFile) {
    const auto dir = std::filesystem::temp_directory_path() / ("tamberlit-skeleton-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "Puppet.skeleton.json").string();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before load opens it.
    std::ofstream(path) << PUPPET;
    auto data = SkeletonData::load(path);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->animations.size(), 3u);

    // Starts after the good load, so it counts only what the missing file logs.
    LogCapture log;
    EXPECT_EQ(SkeletonData::load((dir / "missing.json").string()), nullptr);
    EXPECT_EQ(log.lines().size(), 1u);
    std::filesystem::remove_all(dir);
}
