// Voices started before the output opens move over to it as they stand: the same clip, pitch,
// gain and state, a playing one sought ahead by the output's start delay.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "AudioFixtures.hpp"
#include "engine/audio/DeferredAudioDevice.hpp"
#include "engine/audio/VirtualAudioDevice.hpp"

using namespace engine;

namespace {

constexpr double FRAME = 1.0 / 60.0;
constexpr int RATE = 48000;
constexpr double OUTPUT_DELAY = 0.05; // seconds from a play until it is heard, on the late output

// The output that opens late, as OpenAL behaves: what it plays is heard a start delay later, and
// the position it reports is the sample heard, that far behind the one played. It counts its
// steps so a test sees which frames it was stepped in.
class LateOutput : public VirtualAudioDevice {
public:
    Kind kind() const override { return Kind::OpenAL; }
    double startDelay(int) const override { return OUTPUT_DELAY; }
    void setPitch(int voice, float pitch) override {
        pitch_ = pitch;
        VirtualAudioDevice::setPitch(voice, pitch);
    }
    double position(int voice) const override {
        const double played = VirtualAudioDevice::position(voice);
        return isPlaying(voice) ? std::max(0.0, played - OUTPUT_DELAY * pitch_ * RATE) : played;
    }
    void step(double now, double dt) override {
        ++steps;
        VirtualAudioDevice::step(now, dt);
    }
    int steps = 0;

private:
    float pitch_ = 1; // the tests' voices all share one pitch
};

std::shared_ptr<AudioClip> clip(double seconds) {
    return AudioClip::fromPcm(audiofixtures::makeSignal(RATE, 1, seconds), RATE, 1, "clip");
}

// A device whose output arrives at the step `arrivesAt` (counted from 1).
struct Rig {
    explicit Rig(int arrivesAt, bool opens = true)
        : device([this, arrivesAt, opens]() -> std::optional<std::unique_ptr<AudioDevice>> {
              ++asked;
              if (asked < arrivesAt) return std::nullopt;
              if (!opens) return std::unique_ptr<AudioDevice>();
              auto out = std::make_unique<LateOutput>();
              late = out.get();
              return std::unique_ptr<AudioDevice>(std::move(out));
          }) {}
    void steps(int n) {
        for (int i = 0; i < n; ++i) {
            device.step(now, FRAME);
            now += FRAME;
        }
    }
    int asked = 0;
    double now = 0;
    LateOutput* late = nullptr;
    DeferredAudioDevice device;
};

enum class State { Stopped, Playing, Paused };

struct MoveCase {
    const char* name;
    double clipSeconds;
    float pitch;
    std::function<void(DeferredAudioDevice&, int voice, Rig&)> before; // steps 1 and 2, before the move
    State state;                                                       // on the late output
    double position;                                                   // sample frames, just after the move
    double afterOneMoreFrame;                                          // and one frame later
};

State stateOf(const AudioDevice& d, int voice) {
    return d.isPlaying(voice) ? State::Playing : d.isPaused(voice) ? State::Paused : State::Stopped;
}

class DeferredMove : public ::testing::TestWithParam<MoveCase> {};

} // namespace

TEST_P(DeferredMove, VoicesCarryOnWhereTheyStoodWhenTheOutputArrives) {
    const MoveCase& c = GetParam();
    Rig rig(3);
    const int voice = rig.device.createVoice();
    rig.device.setClip(voice, clip(c.clipSeconds));
    rig.device.setPitch(voice, c.pitch);
    rig.device.setGain(voice, 0.4f);
    c.before(rig.device, voice, rig);
    EXPECT_EQ(rig.device.kind(), AudioDevice::Kind::Virtual);
    rig.steps(1); // the third step: the output arrives
    ASSERT_NE(rig.late, nullptr);
    EXPECT_EQ(rig.device.kind(), AudioDevice::Kind::OpenAL);
    EXPECT_EQ(rig.late->steps, 0) << "the frame that moved the voices was stepped on the virtual device";
    EXPECT_EQ(stateOf(rig.device, voice), c.state);
    EXPECT_EQ(stateOf(*rig.late, 0), c.state);
    EXPECT_NEAR(rig.device.position(voice), c.position, 0.5);
    EXPECT_FLOAT_EQ(rig.late->gain(0), 0.4f);
    rig.steps(1);
    EXPECT_EQ(rig.late->steps, 1);
    EXPECT_NEAR(rig.device.position(voice), c.afterOneMoreFrame, 0.5);
}

// One frame is 800 sample frames at 48 kHz; the output's delay is 2400. A playing voice's place,
// as heard, carries on across the move.
const auto playTwoFrames = [](DeferredAudioDevice& d, int v, Rig& r) {
    d.play(v);
    r.steps(2);
};

INSTANTIATE_TEST_SUITE_P(
    Cases, DeferredMove,
    ::testing::Values(MoveCase{"Playing", 10.0, 1.0f, playTwoFrames, State::Playing, 3 * 800, 4 * 800},
                      MoveCase{"PlayingFaster", 10.0, 1.5f, playTwoFrames, State::Playing, 1.5 * 3 * 800,
                               1.5 * 4 * 800},
                      // 0.1 s is 4800 frames: at 2400, what is left ends within the output's delay.
                      MoveCase{"EndsBeforeItWouldBeHeard", 0.1, 1.0f, playTwoFrames, State::Stopped, 0, 0},
                      MoveCase{"Paused", 10.0, 1.0f,
                               [](DeferredAudioDevice& d, int v, Rig& r) {
                                   d.play(v);
                                   r.steps(1);
                                   d.pause(v);
                                   r.steps(1);
                               },
                               State::Paused, 800, 800},
                      MoveCase{"SoughtNotPlayed", 10.0, 1.0f,
                               [](DeferredAudioDevice& d, int v, Rig& r) {
                                   d.seek(v, 5000);
                                   r.steps(2);
                               },
                               State::Stopped, 5000, 5000},
                      MoveCase{"NeverPlayed", 10.0, 1.0f, [](DeferredAudioDevice&, int, Rig& r) { r.steps(2); },
                               State::Stopped, 0, 0},
                      MoveCase{"PlayedToItsEnd", 0.02, 1.0f, playTwoFrames, State::Stopped, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DeferredAudioDevice, VoiceNumbersHoldAcrossTheMove) {
    Rig rig(2);
    const int gone = rig.device.createVoice();
    const int kept = rig.device.createVoice();
    rig.device.setClip(kept, clip(10.0));
    rig.device.destroyVoice(gone);
    rig.steps(1);
    rig.device.play(kept); // a play the frame before the move
    rig.steps(1);
    ASSERT_NE(rig.late, nullptr);
    // Only the voice in use moved; its number still reaches it.
    EXPECT_TRUE(rig.late->isPlaying(0));
    EXPECT_FALSE(rig.late->isPlaying(1));
    rig.device.pause(kept);
    EXPECT_TRUE(rig.late->isPaused(0));
    // A voice made after the move plays on the output from the start.
    const int fresh = rig.device.createVoice();
    rig.device.setClip(fresh, clip(10.0));
    rig.device.play(fresh);
    EXPECT_TRUE(rig.device.isPlaying(fresh));
    EXPECT_TRUE(rig.late->isPlaying(1));
    rig.device.destroyVoice(kept);
    EXPECT_FALSE(rig.device.isPaused(kept));
    EXPECT_FALSE(rig.late->isPaused(0));
    EXPECT_TRUE(rig.device.isPlaying(fresh));
}

TEST(DeferredAudioDevice, IsAskedForItsOutputUntilItHasAnAnswer) {
    struct AnswerCase {
        const char* name;
        bool opens;
        AudioDevice::Kind kind;
    };
    for (const AnswerCase& c : {AnswerCase{"opens", true, AudioDevice::Kind::OpenAL},
                                AnswerCase{"never opens", false, AudioDevice::Kind::Virtual}}) {
        SCOPED_TRACE(c.name);
        Rig rig(4, c.opens);
        const int voice = rig.device.createVoice();
        rig.device.setClip(voice, clip(10.0));
        rig.device.play(voice);
        rig.steps(10);
        EXPECT_EQ(rig.asked, 4) << "asked once a step until the fourth answered";
        EXPECT_EQ(rig.device.kind(), c.kind);
        EXPECT_TRUE(rig.device.isPlaying(voice));
        // Without an output the voice keeps the virtual device's exact time.
        if (!c.opens) {
            EXPECT_DOUBLE_EQ(rig.device.position(voice), 10 * 800.0);
        }
    }
}
