#pragma once
// A platform back-end: where frames get their time and input, where they are drawn and where their
// sound goes. Chosen at run time (window or headless, see Engine::create); game code never sees
// which one runs. The window back-end (engine/backend/sdl) draws with SDL and plays through OpenAL
// (engine/backend/openal); the headless one (engine/backend/headless) draws nothing and plays on
// the virtual audio device. The engine's core links neither.
#include <memory>
#include <string>

namespace engine {

class AudioDevice;
class Haptics;
class Input;
class Renderer;
class Scene;
struct EngineConfig;
struct Time;

class Backend {
public:
    virtual ~Backend() = default;
    virtual bool init(const EngineConfig& config) = 0;
    // Waits as the back-end paces frames and returns the duration of the frame to run, seconds.
    virtual float beginFrame() = 0;
    virtual void pollInput(Input& input) = 0;
    virtual void render(Scene& scene) = 0;
    // What render() draws through; nullptr before init().
    virtual Renderer* renderer() = 0;
    // The device a scene's audio plays on, its clock read from `time` (which must outlive it).
    // Never nullptr: a back-end whose output does not open hands out the virtual device.
    virtual std::unique_ptr<AudioDevice> openAudioDevice(const Time& time) = 0;
    // Saves the last rendered frame as PNG; false when the back-end draws nothing.
    virtual bool saveScreenshot(const std::string& path) = 0;
    // The device's rumble motor, owned by the back-end; nullptr when the back-end has none.
    virtual Haptics* haptics() = 0;
    // The platform's persistent data folder.
    virtual std::string prefPath() = 0;
    virtual bool isHeadless() const = 0;
};

std::unique_ptr<Backend> makeHeadlessBackend();
std::unique_ptr<Backend> makeSdlBackend();

} // namespace engine
