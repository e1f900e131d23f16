// The engine's scene plays on the audio device its back-end hands out.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "engine/Engine.hpp"
#include "engine/audio/AudioSystem.hpp"
#include "engine/audio/DeferredAudioDevice.hpp"
#include "engine/backend/headless/HeadlessBackend.hpp"
#include "engine/backend/sdl/SdlBackend.hpp"

using namespace engine;

namespace {

struct DeviceCase {
    const char* name;
    bool window;
    bool virtualAudio; // window only: SdlBackend::setVirtualAudio
    AudioDevice::Kind expected;
};

class BackendAudio : public ::testing::TestWithParam<DeviceCase> {};

} // namespace

TEST_P(BackendAudio, TheEngineSceneHasTheBackEndsDevice) {
    const DeviceCase& c = GetParam();
    EngineConfig config;
    config.headless = !c.window;
    std::unique_ptr<Backend> backend;
    if (c.window) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        auto sdl = std::make_unique<SdlBackend>();
        sdl->setVirtualAudio(c.virtualAudio);
        backend = std::move(sdl);
    } else {
        backend = std::make_unique<HeadlessBackend>();
    }
    ASSERT_TRUE(backend->init(config));
    ASSERT_NE(backend->renderer(), nullptr);
    Engine engine(config, std::move(backend));
    // Installed when the engine was made, before anything asked for it.
    ASSERT_NE(engine.scene().findService<AudioSystem>(), nullptr);
    const AudioDevice& device = engine.scene().service<AudioSystem>().device();
    // The window's output opens on a worker: frames go on until it has.
    const auto opening = std::chrono::steady_clock::now();
    do engine.run([] { return true; }); // one frame
    while (device.kind() != c.expected && std::chrono::steady_clock::now() - opening < std::chrono::seconds(5));
    EXPECT_EQ(device.kind(), c.expected);
    // Only a window with real output waits for it on the deferred device.
    EXPECT_EQ(dynamic_cast<const DeferredAudioDevice*>(&device) != nullptr, c.window && !c.virtualAudio);
}

// OpenAL opens here: its null output stands in when the machine has no sound card.
INSTANTIATE_TEST_SUITE_P(Cases, BackendAudio,
                         ::testing::Values(DeviceCase{"Headless", false, false, AudioDevice::Kind::Virtual},
                                           DeviceCase{"Window", true, false, AudioDevice::Kind::OpenAL},
                                           DeviceCase{"WindowAskedForVirtual", true, true, AudioDevice::Kind::Virtual}),
                         [](const auto& info) { return std::string(info.param.name); });
