// Scene services made on first use or provided ready-made, and the phases they step at.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Scene.hpp"
#include "engine/audio/AudioSystem.hpp"
#include "engine/audio/VirtualAudioDevice.hpp"

using namespace engine;

namespace {

// Records the phases it was stepped at, tagged with its own name.
template <FramePhase P>
struct Recorder : SceneService {
    // The tests expect the scene to step a service at this phase and at no other.
    static constexpr FramePhase PHASE = P;
    std::vector<std::string>* log;
    std::string name;
    // The defaults let the scene build a recorder from itself alone, and the name "made" then
    // tells such a recorder from one that a test provided.
    explicit Recorder(Scene&, std::vector<std::string>* l = nullptr, std::string n = "made")
        : log(l), name(std::move(n)) {}
    void step(FramePhase phase) override {
        // A recorder that the scene made has no log until a test sets one, and its steps go
        // unrecorded until then.
        if (log) log->push_back(name + "@" + std::to_string(static_cast<int>(phase)));
    }
};

using InputRecorder = Recorder<FramePhase::Input>;
using TweenRecorder = Recorder<FramePhase::Tweens>;

} // namespace

TEST(SceneService, AProvidedServiceIsTheOneFoundAndStepsOnlyAtItsPhase) {
    Scene scene;
    std::vector<std::string> log;
    InputRecorder& provided = scene.provideService(std::make_unique<InputRecorder>(scene, &log, "provided"));
    EXPECT_EQ(&scene.service<InputRecorder>(), &provided);
    EXPECT_EQ(scene.findService<InputRecorder>(), &provided);
    scene.service<TweenRecorder>().log = &log;

    // Audio belongs to neither recorder, so stepping it must add nothing: three phases leave two
    // entries, in the order the phases were stepped.
    for (FramePhase phase : {FramePhase::Input, FramePhase::Audio, FramePhase::Tweens}) scene.stepServices(phase);
    const std::string input = std::to_string(static_cast<int>(FramePhase::Input));
    const std::string tweens = std::to_string(static_cast<int>(FramePhase::Tweens));
    EXPECT_EQ(log, (std::vector<std::string>{"provided@" + input, "made@" + tweens}));
}

TEST(SceneService, ProvidingOneWhenThereIsOneKeepsTheFirst) {
    // A second audio system would strand the voices that sources already hold in the first.
    Scene scene;
    InputRecorder& first = scene.service<InputRecorder>();
    // The returned reference is the service already there, not the one passed in, so a caller must
    // go on with what it gets back.
    InputRecorder& kept = scene.provideService(std::make_unique<InputRecorder>(scene, nullptr, "late"));
    EXPECT_EQ(&kept, &first);
    EXPECT_EQ(kept.name, "made");
}

TEST(SceneService, AProvidedAudioSystemPlaysOnTheDeviceItWasGiven) {
    Scene scene;
    auto device = std::make_unique<VirtualAudioDevice>();
    // The address is taken before the move, which leaves the unique_ptr empty.
    AudioDevice* given = device.get();
    AudioSystem& audio = scene.provideService(std::make_unique<AudioSystem>(scene, std::move(device)));
    EXPECT_EQ(&audio.device(), given);
    // A later lookup must find the provided system rather than make a second one with another
    // device.
    EXPECT_EQ(&scene.service<AudioSystem>(), &audio);
}
