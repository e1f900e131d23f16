#pragma once
// No window, no sound card, no real time: a virtual clock that advances a fixed step per frame,
// touches replayed from a script, a renderer that draws nothing and the virtual audio device. Runs
// are deterministic, which the tests rely on.
#include <string>
#include <vector>

#include "engine/Math.hpp"
#include "engine/Settings.hpp"
#include "engine/backend/Backend.hpp"
#include "engine/backend/headless/NullRenderer.hpp"

namespace engine {

// One scripted input event. Script file lines: "<seconds> down|move|up|cancel <finger> <x> <y>"
// (screen pixels, origin bottom-left), "<seconds> key <left|right|back|...> down|up" or
// "<seconds> wheel <dx> <dy> <x> <y>" (notches, with the pointer at x y); '#' starts a comment.
struct ScriptedInput {
    double time = 0;
    enum class Kind { Down, Move, Up, Cancel, KeyDown, KeyUp, Wheel } kind = Kind::Down;
    int finger = 0;
    Vec2 position;
    int key = 0;
    Vec2 wheel; // notches
};

class HeadlessBackend : public Backend {
public:
    bool init(const EngineConfig& config) override;
    float beginFrame() override { return step_; }
    void pollInput(Input& input) override;
    // Headless frames are not drawn; the scene is still fully updated.
    void render(Scene&) override {}
    Renderer* renderer() override { return &renderer_; }
    // The virtual device: sources advance by exactly frame time x pitch.
    std::unique_ptr<AudioDevice> openAudioDevice(const Time& time) override;
    bool saveScreenshot(const std::string&) override { return false; }
    // Nothing to shake: a headless run is a test or a server, and vibration falls back to its log.
    Haptics* haptics() override { return nullptr; }
    std::string prefPath() override;
    bool isHeadless() const override { return true; }

    void setScript(std::vector<ScriptedInput> events);
    // The events of a script's text; none, with "line N: ..." in *error, at the first line that
    // does not read or is longer than `maxLineBytes`.
    static std::vector<ScriptedInput>
    parseScript(const std::string& text, std::string* error = nullptr,
                std::size_t maxLineBytes = static_cast<std::size_t>(Settings::INPUT_SCRIPT_MAX_LINE_BYTES.fallback));

private:
    NullRenderer renderer_;
    float step_ = 1.0f / 60.0f;
    double clock_ = 0;
    std::vector<ScriptedInput> script_;
    std::size_t next_ = 0;
};

} // namespace engine
