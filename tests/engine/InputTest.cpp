// Short presses: a touch (or click) that goes down and up between two frames is still seen, as
// Began in one frame and Ended in the next, and so is every press of a quick run of them.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engine/Input.hpp"
#include "engine/OffscreenEngine.hpp"
#include "engine/backend/headless/HeadlessBackend.hpp"

using engine::Input;
using engine::TouchPhase;
using engine::Vec2;

namespace {

// One finger's events in a frame: 'd' down, 'm' move, 'u' up, 'c' cancel.
struct Case {
    const char* name;
    std::vector<std::string> frames; // events delivered in each frame
    std::vector<std::string> phases; // finger 0's phase seen in each frame: B, M, S, E, C or - (none)
};

char phaseLetter(const Input& in) {
    for (const auto& t : in.touches())
        if (t.fingerId == 0) {
            switch (t.phase) {
            case TouchPhase::Began:
                return 'B';
            case TouchPhase::Moved:
                return 'M';
            case TouchPhase::Stationary:
                return 'S';
            case TouchPhase::Ended:
                return 'E';
            case TouchPhase::Canceled:
                return 'C';
            }
        }
    return '-';
}

TEST(Input, EveryPressCountsHoweverShort) {
    const std::vector<Case> cases = {
        {"held over frames", {"d", "", "m", "u", ""}, {"B", "S", "M", "E", "-"}},
        {"down and up in one frame", {"du", "", ""}, {"B", "E", "-"}},
        {"canceled in the frame it began", {"dc", ""}, {"B", "C"}},
        {"moved and lifted in the frame it began", {"dmu", "", ""}, {"B", "E", "-"}},
        {"three quick taps, one per frame", {"du", "du", "du", "", "", "", ""}, {"B", "E", "B", "E", "B", "E", "-"}},
        {"two taps in one frame", {"dudu", "", "", ""}, {"B", "E", "B", "E"}},
        {"lifted, then down again in one frame", {"d", "ud", "", ""}, {"B", "E", "B", "S"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Input in;
        std::string seen;
        for (std::size_t f = 0; f < c.phases.size(); ++f) {
            in.beginFrame();
            const std::string events = f < c.frames.size() ? c.frames[f] : "";
            for (char e : events) {
                const Vec2 at{10.0f + static_cast<float>(f), 20.0f};
                switch (e) {
                case 'd':
                    in.touchDown(0, at);
                    break;
                case 'm':
                    in.touchMove(0, {at.x + 5, at.y});
                    break;
                case 'u':
                    in.touchUp(0, at);
                    break;
                case 'c':
                    in.touchUp(0, at, true);
                    break;
                }
            }
            seen += phaseLetter(in);
        }
        std::string want;
        for (const auto& p : c.phases) want += p;
        EXPECT_EQ(seen, want);
    }
}

TEST(Input, AHeldReleaseKeepsWhereTheFingerLeft) {
    Input in;
    in.beginFrame();
    in.touchDown(0, {100, 200});
    in.touchMove(0, {130, 200});
    in.touchUp(0, {160, 210});
    in.touchDown(1, {500, 500}); // another finger is not held back
    ASSERT_EQ(in.touchCount(), 2);
    EXPECT_EQ(in.getTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(in.getTouch(0).position, (Vec2{130, 200}));
    EXPECT_EQ(in.getTouch(1).phase, TouchPhase::Began);
    in.beginFrame();
    ASSERT_EQ(in.touchCount(), 2);
    EXPECT_EQ(in.getTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(in.getTouch(0).position, (Vec2{160, 210}));
    EXPECT_EQ(in.getTouch(0).deltaPosition, (Vec2{30, 10}));
    EXPECT_EQ(in.getTouch(1).phase, TouchPhase::Stationary);
}

// The window back-end's clicks go through the same path: three quick clicks, each pressed and
// released before the next frame, give three Began touches.
TEST(Input, QuickClicksInTheWindowAreAllSeen) {
    engine::SdlBackend* backend = nullptr;
    auto engine = engine_test::makeOffscreenEngine(540, 960, backend);
    if (!engine) GTEST_SKIP() << "no offscreen video driver";
    const Input& input = engine->scene().input();
    auto click = [](Uint32 type) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = 270;
        e.button.y = 480;
        SDL_PushEvent(&e);
    };
    int began = 0, ended = 0;
    for (int i = 0; i < 3; ++i) {
        click(SDL_MOUSEBUTTONDOWN);
        click(SDL_MOUSEBUTTONUP);
        for (int f = 0; f < 2; ++f) {
            engine->frame(1.0f / 60.0f);
            for (const auto& t : input.touches()) {
                began += t.phase == TouchPhase::Began;
                ended += t.phase == TouchPhase::Ended;
            }
        }
    }
    EXPECT_EQ(began, 3);
    EXPECT_EQ(ended, 3);
}

// The window starts SDL without X's compose table (the game reads no typed text), and puts the
// environment back after: a browser the game opens for a link must not inherit an empty table,
// and a table the player named is theirs.
TEST(Input, TheWindowsStartLeavesTheComposeSettingAsItWas) {
    const char* runner = std::getenv("XCOMPOSEFILE");
    const std::optional<std::string> runners = runner ? std::optional<std::string>(runner) : std::nullopt;
    for (const char* before : {static_cast<const char*>(nullptr), "/home/player/.XCompose"}) {
        SCOPED_TRACE(before ? before : "unset");
        if (before)
            setenv("XCOMPOSEFILE", before, 1);
        else
            unsetenv("XCOMPOSEFILE");
        {
            engine::SdlBackend* backend = nullptr;
            auto engine = engine_test::makeOffscreenEngine(540, 960, backend);
            if (!engine) GTEST_SKIP() << "no offscreen video driver";
            const char* after = std::getenv("XCOMPOSEFILE");
            EXPECT_EQ(after ? std::string(after) : "unset", before ? std::string(before) : "unset");
        }
    }
    if (runners)
        setenv("XCOMPOSEFILE", runners->c_str(), 1);
    else
        unsetenv("XCOMPOSEFILE");
}

// A gesture's claim on a touch (a list that scrolls) stays with that touch until it ends, and
// only one gesture can have it.
TEST(Input, AClaimLastsAsLongAsItsTouch) {
    Input in;
    in.beginFrame();
    EXPECT_FALSE(in.claimTouch(0)); // no such touch
    in.touchDown(0, {10, 20});
    in.touchDown(1, {50, 20});
    EXPECT_TRUE(in.claimTouch(0));
    EXPECT_FALSE(in.claimTouch(0));
    in.beginFrame();
    in.touchMove(0, {10, 80});
    EXPECT_TRUE(in.getTouch(0).claimed);
    EXPECT_FALSE(in.getTouch(1).claimed);
    in.touchUp(0, {10, 80});
    EXPECT_TRUE(in.getTouch(0).claimed); // the release is the claimed touch's too
    in.beginFrame();
    in.touchDown(0, {10, 20});
    ASSERT_EQ(in.touchCount(), 2);
    EXPECT_EQ(in.getTouch(1).fingerId, 0);
    EXPECT_FALSE(in.getTouch(1).claimed); // a new touch of the same finger is free
}

TEST(Input, WheelTurnsAddUpWithinAFrame) {
    Input in;
    in.beginFrame();
    EXPECT_EQ(in.scrollDelta(), (Vec2{0, 0}));
    in.addScroll({0, 1}, {10, 20});
    in.addScroll({0.5f, -3}, {30, 40});
    EXPECT_EQ(in.scrollDelta(), (Vec2{0.5f, -2}));
    EXPECT_EQ(in.scrollPointer(), (Vec2{30, 40}));
    in.beginFrame();
    EXPECT_EQ(in.scrollDelta(), (Vec2{0, 0}));
}

TEST(Input, AnInputScriptTurnsTheWheel) {
    std::string error;
    auto events = engine::HeadlessBackend::parseScript("0.01 wheel 0 -2 540 960 # two notches down\n", &error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(events.size(), 1u);
    engine::HeadlessBackend backend;
    backend.setScript(std::move(events));
    Input in;
    in.beginFrame();
    backend.pollInput(in);
    EXPECT_EQ(in.scrollDelta(), (Vec2{0, -2}));
    EXPECT_EQ(in.scrollPointer(), (Vec2{540, 960}));
    engine::HeadlessBackend::parseScript("0.01 wheel 0 -2\n", &error);
    EXPECT_EQ(error, "line 1: expected dx dy x y");
}

TEST(Input, AnInputScriptLineThatDoesNotReadIsRefusedWithItsNumber) {
    struct Row {
        std::string text;
        std::size_t events; // when it reads
        const char* error;  // "" when it reads
    };
    const Row rows[] = {
        {"0.5 down 0 1 2\n\n   \n# comment\n\t\r\n0.6 up 0 1 2 # done\r\n", 2, ""},
        {"0.5 down 0 1 2\n" + std::string(100, ' ') + "\n", 1, ""},
        {"0.5 down 0 1 2\n" + std::string(101, ' ') + "\n", 0, "line 2: longer than 100 bytes"},
        {std::string(5000, '0'), 0, "line 1: longer than 100 bytes"},
        {"soon down 0 1 2\n", 0, "line 1: expected a time in seconds"},
        {"1e999 down 0 1 2\n", 0, "line 1: expected a time in seconds"},
        {"0.5\n", 0, "line 1: missing action"},
        {"0.5 jump 0 1 2\n", 0, "line 1: unknown action jump"},
    };
    for (const Row& r : rows) {
        std::string error;
        const auto events = engine::HeadlessBackend::parseScript(r.text, &error, 100);
        EXPECT_EQ(error, r.error) << r.text.substr(0, 40);
        EXPECT_EQ(events.size(), r.events) << r.text.substr(0, 40);
    }
}

} // namespace
