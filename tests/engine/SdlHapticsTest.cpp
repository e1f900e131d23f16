// The window back-end's rumble motor is looked for after its first frame, so the first picture
// does not wait for SDL's controller subsystem, or at a rumble that comes sooner.
#include <gtest/gtest.h>

#include "engine/OffscreenEngine.hpp"

#include "engine/Engine.hpp"
#include "engine/Haptics.hpp"
#include "engine/backend/sdl/SdlBackend.hpp"
#include "engine/backend/sdl/SdlHaptics.hpp"

using namespace engine;

namespace {

struct ProbeCase {
    const char* name;
    int frames;        // run before looking
    bool rumbleFirst;  // a rumble asked for before the frames
    bool lookedForNow; // whether the motor has been looked for by then
};

class HapticsProbe : public ::testing::TestWithParam<ProbeCase> {};

} // namespace

TEST_P(HapticsProbe, TheMotorIsLookedForAfterTheFirstFrameOrAtTheFirstRumble) {
    const ProbeCase& c = GetParam();
    SdlBackend* backend = nullptr;
    auto engine = engine_test::makeOffscreenEngine(90, 160, backend);
    ASSERT_TRUE(engine);
    auto* motor = dynamic_cast<SdlHaptics*>(backend->haptics());
    ASSERT_NE(motor, nullptr);
    // The engine hands out the back-end's motor from the start, found or not.
    EXPECT_EQ(Haptics::current(), motor);
    bool rumbled = false;
    if (c.rumbleFirst) rumbled = motor->rumble(10);
    for (int i = 0; i < c.frames; ++i) engine->frame(backend->beginFrame());
    EXPECT_EQ(motor->probed(), c.lookedForNow);
    if (!c.lookedForNow) return;
    // Whatever this machine has: a rumble works exactly when a motor was found.
    const bool found = motor->probe();
    EXPECT_EQ(motor->name() != "no rumble device", found) << motor->name();
    if (c.rumbleFirst) {
        EXPECT_EQ(rumbled, found);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HapticsProbe,
                         ::testing::Values(ProbeCase{"NotAtStart", 0, false, false},
                                           ProbeCase{"NotForTheFirstFrame", 1, false, false},
                                           ProbeCase{"BeforeTheSecondFrame", 2, false, true},
                                           ProbeCase{"AtAnEarlyRumble", 0, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });
