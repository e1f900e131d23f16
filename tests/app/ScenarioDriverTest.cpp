// Scenario scripts in the game process: how lines parse, what input each step gives frame by
// frame (seen by a component made after the driver, as the game's are), and how failing steps
// report themselves.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/ScenarioDriver.hpp"
#include "app/ScenarioScript.hpp"
#include "engine/Engine.hpp"
#include "engine/Log.hpp"
#include "engine/backend/headless/HeadlessBackend.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/render/Text.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/RectTransform.hpp"

using app::ScenarioDriver;
using app::ScenarioScript;
using app::ScenarioStep;
using engine::TouchPhase;
using engine::Vec2;

namespace {

// One script holds each kind of step, along with the layout a hand-written file may have:
// comments, blank lines, indentation, repeated spaces and a Windows line ending.
TEST(ScenarioScript, ReadsEveryStepWithItsArgumentsAndLine) {
    const auto steps = ScenarioScript::parse("# a comment line\n"
                                             "\n"
                                             "  wait 0.5   # half a second\n"
                                             "tap Menu/List/Row3/Play\n"
                                             "drag 10 20.5 300 400 0.25\n"
                                             "key escape\n"
                                             "expect Menu/Title   Song #3: the  best  \n"
                                             "expect Menu/Empty\n"
                                             "expect-active Menu/List\n"
                                             "expect-inactive Menu/Lock\n"
                                             "waitfor GameplayScreen\n"
                                             "waitfor GameplayScreen/Music 2.5\n"
                                             "screenshot shots/my frame.png\n"
                                             "quit\r\n");
    ASSERT_TRUE(steps);
    ASSERT_EQ(steps->size(), 12u);
    const auto& s = *steps;
    using Kind = ScenarioStep::Kind;
    EXPECT_EQ(s[0].kind, Kind::Wait);
    EXPECT_EQ(s[0].line, 3);
    EXPECT_DOUBLE_EQ(s[0].seconds, 0.5);
    // The source text loses its indentation and trailing comment; failure messages quote it in
    // this form.
    EXPECT_EQ(s[0].source, "wait 0.5");
    EXPECT_EQ(s[1].kind, Kind::Tap);
    EXPECT_EQ(s[1].path, "Menu/List/Row3/Play");
    EXPECT_EQ(s[2].kind, Kind::Drag);
    EXPECT_EQ(s[2].from, (Vec2{10, 20.5f}));
    EXPECT_EQ(s[2].to, (Vec2{300, 400}));
    EXPECT_DOUBLE_EQ(s[2].seconds, 0.25);
    EXPECT_EQ(s[3].kind, Kind::Key);
    EXPECT_EQ(s[3].key, engine::Key::Back);
    EXPECT_EQ(s[4].kind, Kind::Expect);
    EXPECT_EQ(s[4].path, "Menu/Title");
    EXPECT_EQ(s[4].text, "Song #3: the  best") << "the rest of the line, '#' included, ends trimmed";
    // A path with no text after it is valid and expects empty text, while "expect" without a path
    // is an error in the next test.
    EXPECT_EQ(s[5].text, "");
    EXPECT_EQ(s[6].kind, Kind::ExpectActive);
    EXPECT_EQ(s[7].kind, Kind::ExpectInactive);
    EXPECT_EQ(s[8].kind, Kind::WaitFor);
    EXPECT_DOUBLE_EQ(s[8].seconds, ScenarioScript::WAITFOR_DEFAULT_SECONDS);
    EXPECT_DOUBLE_EQ(s[9].seconds, 2.5);
    EXPECT_EQ(s[10].kind, Kind::Screenshot);
    // The file name may contain spaces because it takes the rest of the line, unlike the path of a
    // tap, where a second word is refused.
    EXPECT_EQ(s[10].path, "shots/my frame.png");
    // This line ends in "\r\n"; the carriage return must not become part of the word.
    EXPECT_EQ(s[11].kind, Kind::Quit);
    EXPECT_EQ(s[11].line, 14);
}

// A single unreadable line rejects the whole script, even when the lines before it are fine, as in
// the first case. Numbers must be complete ("1s" fails), and a waitfor limit must be above zero.
TEST(ScenarioScript, NamesTheLineItCannotRead) {
    const struct {
        const char* script;
        const char* error;
    } cases[] = {
        {"wait 1\njump 3\n", "line 2: unknown step \"jump\""},
        {"wait\n", "line 1: expected \"wait SECONDS\""},
        {"wait -1\n", "line 1: expected \"wait SECONDS\""},
        {"wait 1s\n", "line 1: expected \"wait SECONDS\""},
        {"\n\ntap\n", "line 3: expected \"tap PATH\""},
        {"tap A B\n", "line 1: expected \"tap PATH\""},
        {"drag 1 2 3 4\n", "line 1: expected \"drag X0 Y0 X1 Y1 SECONDS\""},
        {"key f1\n", "line 1: expected \"key left|right|up|down|space|enter|back|escape\""},
        {"expect\n", "line 1: expected \"expect PATH TEXT\""},
        {"waitfor A 0\n", "line 1: expected \"waitfor PATH [SECONDS]\""},
        {"screenshot # nothing\n", "line 1: expected \"screenshot FILE\""},
        {"quit now\n", "line 1: expected \"quit\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        std::string error;
        EXPECT_FALSE(ScenarioScript::parse(c.script, &error));
        // rfind from position 0 is a prefix test: the message has to begin with the expected text
        // and may go on after it.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

// What finger 0 and the Enter key look like to a component, one entry per frame.
struct Seen {
    char phase = '-'; // B, M, S, E, C or '-' (no touch)
    Vec2 at;
    bool enter = false;
};

// Adds one entry per update, touch or no touch, so an index into frames is the number of the
// engine frame since the scene was made.
class Recorder : public engine::Component {
public:
    std::vector<Seen> frames;
    void update() override {
        Seen s;
        for (const auto& t : scene().input().touches())
            if (t.fingerId == 0) {
                // Uses the enumerator's value as an index, so the letters must stay in the order
                // in which TouchPhase declares its phases.
                s.phase = "BMSEC"[static_cast<int>(t.phase)];
                s.at = t.position;
            }
        s.enter = scene().input().keyDown(engine::Key::Enter);
        frames.push_back(s);
    }
};

class ScenarioDriverTest : public ::testing::Test {
protected:
    // Builds a new engine for each test. The table of failing steps also calls it by hand to get
    // an empty scene for each case.
    void SetUp() override {
        engine::EngineConfig config;
        config.headless = true;
        auto backend = std::make_unique<engine::HeadlessBackend>();
        ASSERT_TRUE(backend->init(config)); // a 1080 x 1920 screen
        engine_ = std::make_unique<engine::Engine>(config, std::move(backend));
    }

    // The driver first, then the scene it plays against: a button on a canvas, a disc in the world
    // under a camera, a switched-off panel; the recorder last.
    void start(const std::string& script) {
        auto steps = ScenarioScript::parse(script);
        ASSERT_TRUE(steps);
        engine::Scene& scene = engine_->scene();
        driver_ = &scene.createObject("ScenarioDriver").add<ScenarioDriver>();
        driver_->steps = std::move(*steps);
        // Only counts the request. The engine keeps running, so tests can go on stepping frames
        // and look at what the driver does afterwards.
        driver_->quit = [this] { ++quits_; };
        driver_->screenshot = [this](const std::string& path) {
            // recorder_ is set at the end of start(), after this lambda is made. That works
            // because the lambda reads it through this when a frame runs the step, not when it is
            // created.
            shots_.push_back({path, static_cast<int>(recorder_->frames.size())});
            // This one path plays the part of a file that cannot be written.
            return path != "unwritable.png";
        };

        engine::Object& menu = scene.createObject("Menu");
        engine::Object& canvas = menu.createChild("Canvas");
        canvas.add<engine::Canvas>();
        engine::Object& button = canvas.createChild("Button");
        button.add<engine::RectTransform>(Vec2{200, 100});
        // The centre of a 1080 x 1920 screen is (540, 960), so the button's centre lands on pixel
        // (840, 560), with y counted upwards.
        button.transform.localPosition = {300, -400, 0};
        // The text sits on a child, so an expect step aimed at the button has to look below it to
        // read "Go on".
        button.createChild("Label").add<engine::Text>("Go on", 40.0f);
        engine::Object& panel = canvas.createChild("Panel");
        panel.add<engine::RectTransform>(Vec2{200, 100});
        panel.createChild("Title").add<engine::Text>("Hidden");
        // Only the panel is switched off, not its Title. Steps aimed at Title must therefore
        // notice an inactive parent, and their errors name Panel.
        panel.setActive(false);

        engine::Object& cam = menu.createChild("Camera");
        cam.transform.localPosition = {0, 0, -10};
        camera_ = &cam.add<engine::Camera>();
        // This is half the height of the view, so the camera shows 10 units from bottom to top.
        camera_->orthographicSize = 5.0f;
        engine::Object& disc = menu.createChild("Disc");
        disc.transform.localPosition = {1.5f, -2.0f, 0};
        disc.add<engine::Sprite>(engine::ShapeKind::Circle, Vec2{1, 1}, engine::Color::rgb(0xffffff));

        // Must stay the last object made: it then updates after the driver and sees the input of
        // the same frame.
        recorder_ = &scene.createObject("Recorder").add<Recorder>();
    }
    // Steps of 1/60 s make script times easy to count in frames: 0.1 s is 6 frames and 0.5 s is
    // 30.
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine_->frame(1.0f / 60.0f);
    }
    // Joins the phase letters into one string, so a whole run of frames can be compared at a
    // glance.
    std::string phases() const {
        std::string s;
        for (const Seen& f : recorder_->frames) s += f.phase;
        return s;
    }

    std::unique_ptr<engine::Engine> engine_;
    ScenarioDriver* driver_ = nullptr;
    Recorder* recorder_ = nullptr;
    engine::Camera* camera_ = nullptr;
    int quits_ = 0;
    std::vector<std::pair<std::string, int>> shots_; // path, frames recorded before the call
};

TEST_F(ScenarioDriverTest, TapsLandOnTheCentreOfAControlOrWhereTheCameraShowsAWorldObject) {
    start("tap Menu/Canvas/Button\ntap Menu/Disc\n");
    // Each tap takes two frames, so the last two of the six show that no touch is left behind.
    frames(6);
    EXPECT_EQ(phases(), "BEBE--") << "down in one frame, up in the next, seen by later components at once";
    const auto& f = recorder_->frames;
    // Canvas units are pixels on a 1080-wide screen; the button sits 300 right, 400 below the centre.
    EXPECT_EQ(f[0].at, (Vec2{840, 560}));
    EXPECT_EQ(f[1].at, (Vec2{840, 560}));
    const engine::Vec3 disc = camera_->worldToScreenPoint({1.5f, -2.0f, 0});
    EXPECT_EQ(f[2].at, (Vec2{disc.x, disc.y}));
    EXPECT_NEAR(disc.x, 540 + 1.5f * 192, 0.01f); // 1920 px over a 10-unit view: 192 px per unit
    EXPECT_TRUE(driver_->finished());
    EXPECT_EQ(ScenarioDriver::exitCode(driver_, 0), 0);
    EXPECT_EQ(quits_, 0) << "the game goes on after the script unless asked";
}

TEST_F(ScenarioDriverTest, DragsMoveTheFingerLinearlyEveryFrameAndKeysPressForOneFrame) {
    start("drag 100 200 400 800 0.1\nkey enter\nwait 0.05\nkey enter\n");
    frames(15);
    // 0.1 s is six frames: down, six moves, the release; then the key (pressed, released), three
    // frames of wait and the key again.
    EXPECT_EQ(phases(), "BMMMMMME-------");
    const auto& f = recorder_->frames;
    EXPECT_EQ(f[0].at, (Vec2{100, 200}));
    // Move i covers i sixths of the way: the third is at (100 + 150, 200 + 300) = (250, 500), and
    // the sixth is already at the end point.
    for (int i = 1; i <= 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(f[static_cast<std::size_t>(i)].at.x, 100 + 300 * i / 6.0f, 0.01f);
        EXPECT_NEAR(f[static_cast<std::size_t>(i)].at.y, 200 + 600 * i / 6.0f, 0.01f);
    }
    // The release comes in a frame of its own and stays at the end point.
    EXPECT_EQ(f[7].at, (Vec2{400, 800}));
    std::string enters;
    for (const Seen& s : f) enters += s.enter ? 'K' : '.';
    // The drag fills frames 0 to 7. Enter goes down in frame 8 and up in 9, the wait takes 10 to
    // 12, and the second press falls in 13.
    EXPECT_EQ(enters, "........K....K.");
    EXPECT_TRUE(driver_->finished());
}

TEST_F(ScenarioDriverTest, WaitForWaitsForAnActiveObjectAndScreenshotsFollowTheDrawnFrame) {
    start("waitfor Menu/Canvas/Panel/Title 1\nscreenshot unwritable.png\n");
    // Ten frames are about 0.17 s, well inside the limit of 1 s, so the step is still waiting and
    // has not failed.
    frames(10);
    EXPECT_FALSE(driver_->finished());
    EXPECT_TRUE(shots_.empty());
    // Switching on the parent is enough, since Title itself was never off.
    engine_->scene().root().find("Menu/Canvas/Panel")->setActive(true);
    engine::LogCapture log;
    frames(3);
    ASSERT_EQ(shots_.size(), 1u);
    EXPECT_EQ(shots_[0].first, "unwritable.png");
    // Ten frames pass waiting and the eleventh meets the condition. The driver takes the picture
    // in the twelfth, before the recorder adds that frame's entry, so 11 are counted.
    EXPECT_EQ(shots_[0].second, 11) << "taken in the frame after the one that drew the state reached";
    EXPECT_TRUE(log.contains("script line 2 failed (screenshot unwritable.png): the screenshot could not be saved"));
    // A picture that cannot be saved fails the run, even though the game itself ended with 0.
    EXPECT_EQ(ScenarioDriver::exitCode(driver_, 0), ScenarioDriver::EXIT_STEP_FAILED);
}

// Each script fails at its last line; the error names the line, the step and what was there.
TEST_F(ScenarioDriverTest, AFailingStepSaysWhatItFoundAndEndsTheGame) {
    const struct {
        const char* script;
        // The exact frame in which the step must fail, counted from 1. A wait of 0.1 s uses six
        // frames, so the tap after it fails in the seventh; a waitfor of 0.5 s uses thirty and
        // fails in the next.
        int framesToFail;
        const char* error;
    } cases[] = {
        {"tap Menu/Canvas/Buton\n", 1,
         "script line 1 failed (tap Menu/Canvas/Buton): no object \"Buton\" in Menu/Canvas (which has children "
         "Button, Panel)"},
        {"wait 0.1\ntap Nowhere\n", 7,
         "script line 2 failed (tap Nowhere): no object \"Nowhere\" at the top of the scene (which has children "
         "ScenarioDriver, Menu, Recorder)"},
        {"tap Menu/Canvas/Panel/Title\n", 1,
         "script line 1 failed (tap Menu/Canvas/Panel/Title): it is inactive (Panel is switched off)"},
        {"expect Menu/Canvas/Button Go\n", 1,
         "script line 1 failed (expect Menu/Canvas/Button Go): it reads \"Go on\", not \"Go\""},
        {"expect Menu/Disc Disc\n", 1,
         "script line 1 failed (expect Menu/Disc Disc): it has no text, nor do its children (no children)"},
        {"expect-active Menu/Canvas/Panel\n", 1,
         "script line 1 failed (expect-active Menu/Canvas/Panel): it is inactive"},
        {"expect-inactive Menu/Canvas/Button\n", 1,
         "script line 1 failed (expect-inactive Menu/Canvas/Button): it is active"},
        {"waitfor Menu/Canvas/Panel/Title 0.5\n", 31,
         "script line 1 failed (waitfor Menu/Canvas/Panel/Title 0.5): after 0.5 s, it is inactive (Panel is "
         "switched off)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        // Replaces the engine, and with it the scene of the previous case; start() then points
        // driver_ and recorder_ at the new objects.
        SetUp();
        start(c.script);
        engine::LogCapture log;
        // Stops one frame short to show that the step does not fail early. For steps that fail in
        // the first frame this runs no frames at all.
        frames(c.framesToFail - 1);
        EXPECT_FALSE(driver_->failed());
        frames(1);
        EXPECT_TRUE(driver_->failed());
        EXPECT_EQ(log.count("failed ("), 1);
        EXPECT_TRUE(log.contains(c.error)) << (log.lines().empty() ? "" : log.lines().back());
        EXPECT_EQ(quits_, 1);
        EXPECT_EQ(ScenarioDriver::exitCode(driver_, 0), ScenarioDriver::EXIT_STEP_FAILED);
        frames(3);
        EXPECT_EQ(log.count("failed ("), 1) << "the script stops at its failing step";
        // SetUp() does not reset this counter, so without this line the next case would start at
        // 1.
        quits_ = 0;
    }
}

TEST_F(ScenarioDriverTest, ARunThatEndsBeforeTheScriptFailsAndQuitEndsTheGame) {
    start("wait 1\nquit\nwait 5\n");
    frames(30);
    engine::LogCapture log;
    // Asking for the exit code of an unfinished script logs the line it stopped at and turns the
    // game's 0 into a failure. It does not stop the script, which goes on below.
    EXPECT_EQ(ScenarioDriver::exitCode(driver_, 0), ScenarioDriver::EXIT_STEP_FAILED);
    EXPECT_TRUE(log.contains("script: the run ended at line 1 (wait 1), before the script did"));
    // Makes 61 frames in all: 60 for the wait, then one for quit.
    frames(31);
    EXPECT_EQ(quits_, 1);
    // Quit counts as the end of the script, although "wait 5" after it has not run.
    EXPECT_TRUE(driver_->finished());
    EXPECT_EQ(ScenarioDriver::exitCode(driver_, 3), 3) << "a finished script leaves the game's own exit code";
    // With no driver there is no script to judge, so the game's exit code passes through.
    EXPECT_EQ(ScenarioDriver::exitCode(nullptr, 2), 2);
}

} // namespace
