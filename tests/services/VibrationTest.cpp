// Vibration goes to the running engine's rumble motor when there is one, and is logged otherwise;
// every request is counted either way.
#include "services/Vibration.hpp"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Engine.hpp"
#include "engine/Haptics.hpp"
#include "engine/Log.hpp"

namespace {

// A motor that keeps what it was asked for and accepts or refuses as told.
class RecordingMotor : public engine::Haptics {
public:
    explicit RecordingMotor(bool accepts) : accepts_(accepts) {}
    // The pulse is kept before the answer is given, so a refused one is in pulses too.
    bool rumble(int milliseconds) override {
        pulses.push_back(milliseconds);
        return accepts_;
    }
    std::string name() const override { return "test motor"; }
    std::vector<int> pulses;

private:
    bool accepts_;
};

class VibrationTest : public ::testing::Test {
protected:
    // The counters belong to Vibration and not to a test object, so they would otherwise carry
    // over from one test to the next.
    void SetUp() override { Vibration::resetCounters(); }
    void TearDown() override {
        // The motors live on the stack of a test body, so the current one is cleared before
        // another test could reach a destroyed object.
        engine::Haptics::setCurrent(nullptr);
        Vibration::resetCounters();
    }
};

TEST_F(VibrationTest, AHeadlessEngineHasNoMotorAndEveryPulseIsLoggedAndCounted) {
    engine::EngineConfig config;
    config.headless = true;
    const auto dir = std::filesystem::temp_directory_path() / "tamberlit-vibration-test";
    config.dataDir = dir.string();
    RecordingMotor stale(true);
    engine::Haptics::setCurrent(&stale); // a motor of an engine that went before
    auto engine = engine::Engine::create(config);
    ASSERT_TRUE(engine);
    // Creating the headless engine has dropped the motor set above; the pulses below must
    // therefore leave it untouched.
    EXPECT_EQ(engine::Haptics::current(), nullptr);
    engine::LogCapture log;
    Vibration::vibrate(25);
    Vibration::vibrate(25);
    EXPECT_EQ(log.count("vibrate 25"), 2);
    EXPECT_TRUE(stale.pulses.empty());
    EXPECT_EQ(Vibration::requestCount(), 2);
    EXPECT_EQ(Vibration::totalMilliseconds(), 50);
    EXPECT_EQ(Vibration::rumbleCount(), 0);
    // The engine goes first, so its data folder is removed only when nothing of the engine is left
    // to use it.
    engine.reset();
    std::filesystem::remove_all(dir);
}

TEST_F(VibrationTest, PulsesGoToTheMotorAndARefusedOneIsLoggedAsWithoutOne) {
    const std::pair<bool, const char*> cases[] = {{true, "vibrate 25 (rumble)"}, {false, "vibrate 25"}};
    for (const auto& [accepts, logged] : cases) {
        SCOPED_TRACE(logged);
        Vibration::resetCounters();
        RecordingMotor motor(accepts);
        engine::Haptics::setCurrent(&motor);
        engine::LogCapture log;
        Vibration::vibrate(25);
        EXPECT_EQ(motor.pulses, std::vector<int>{25});
        // Only an accepted pulse counts as a rumble, while the request is counted in both cases.
        EXPECT_EQ(Vibration::rumbleCount(), accepts ? 1 : 0);
        EXPECT_EQ(Vibration::requestCount(), 1);
        EXPECT_EQ(Vibration::lastMilliseconds(), 25);
        const auto lines = log.lines();
        // Stops the test here on a wrong count, since lines[0] is read next.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(logged), std::string::npos) << lines[0];
        // "vibrate 25" is also the beginning of the accepted line, so the search above cannot tell
        // the two apart; the presence of "(rumble)" does.
        EXPECT_EQ(lines[0].find("(rumble)") != std::string::npos, accepts) << lines[0];
    }
}

} // namespace
