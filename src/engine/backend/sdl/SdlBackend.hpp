#pragma once
// The window back-end: a resizable portrait SDL2 window drawn by SdlRenderer through SDL's
// accelerated or software renderer (RendererChoice), real time, mouse and touch input, and
// sound through OpenAL. The game sees a screen of the configured proportions (9:16 by default)
// fitted into the window, with bars outside it; screen pixels, touches and engine::Display all
// refer to that area.
#include <SDL.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/UrlOpener.hpp"
#include "engine/backend/Backend.hpp"
#include "engine/backend/openal/OpenALAudioDevice.hpp"
#include "engine/backend/sdl/RendererChoice.hpp"
#include "engine/backend/sdl/SdlHaptics.hpp"
#include "engine/backend/sdl/SdlRenderer.hpp"

namespace engine {

class SdlBackend : public Backend {
public:
    ~SdlBackend() override;
    // Changes the process's environment (OpenAL's driver; X's compose table while SDL starts), so
    // the process starts no other thread before it.
    bool init(const EngineConfig& config) override;
    float beginFrame() override;
    void pollInput(Input& input) override;
    void render(Scene& scene) override;
    SdlRenderer* renderer() override { return renderer_.get(); }
    // OpenAL's default output (its null output on a machine without a sound card), which opens on
    // a worker once the first frame is out: until it has, the device's voices play on the virtual
    // device (DeferredAudioDevice), and they stay there, with a log line, when no OpenAL device
    // opens. The back-end must outlive the device.
    std::unique_ptr<AudioDevice> openAudioDevice(const Time& time) override;
    bool saveScreenshot(const std::string& path) override;
    // The rumble motor: a controller or haptic device, looked for after the first frame (or at the
    // first rumble); its rumble() is false when there is none. nullptr before init.
    Haptics* haptics() override { return haptics_.get(); }
    std::string prefPath() override;
    bool isHeadless() const override { return false; }

    // Keeps a copy of every rendered frame (before it is presented), so a screenshot is the last
    // frame exactly. On when a screenshot was asked for on the command line.
    void setCaptureFrames(bool on) { capture_ = on; }
    // Hands out the virtual audio device instead of OpenAL, for window runs that must repeat
    // exactly (pixel tests, benchmarks); set before init, which starts opening OpenAL otherwise.
    void setVirtualAudio(bool on) { virtualAudio_ = on; }
    // Overrides the setting "renderer"; set before init. Pixel tests take Software: its frames are
    // the same bytes on every video driver.
    void setRendererChoice(RendererChoice choice) { rendererChoice_ = choice; }
    // SDL's name of the renderer drawing the window ("software", "opengl", ...), after init.
    const std::string& rendererName() const { return rendererName_; }
    // What the accelerated renderer's OpenGL driver calls itself; empty for the software renderer.
    const std::string& glRenderer() const { return glRenderer_; }
    // The last captured frame (ARGB8888, the game's screen area only), or nullptr.
    const SDL_Surface* lastFrame() const { return frame_; }
    // The game's screen area inside the window, drawable pixels, SDL orientation (origin top-left).
    const SDL_Rect& screenArea() const { return area_; }
    SDL_Window* window() const { return window_; }

private:
    bool createRenderer();
    static std::string currentGlRenderer();
    void updateLayout();
    // Window coordinates of an event -> game screen pixels (origin bottom-left).
    Vec2 toScreen(float windowX, float windowY) const;
    int fingerFor(SDL_FingerID id, bool create);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    std::unique_ptr<SdlRenderer> renderer_;
    std::unique_ptr<SdlHaptics> haptics_;
    OpenALAudioDevice::Opening audioOpening_; // from the second frame until the scene's device takes it over
    bool audioAsked_ = false;                 // the opening has started
    SDL_Surface* frame_ = nullptr;
    bool capture_ = false;
    bool virtualAudio_ = false;
    std::optional<RendererChoice> rendererChoice_; // unset: the setting decides
    std::string rendererName_, glRenderer_;
    bool software_ = false; // SDL's own rasteriser draws
    bool sdlStarted_ = false;
    bool mouseDown_ = false;
    bool urlHandlerInstalled_ = false;
    UrlOpener::Handler previousUrlHandler_;
    Uint64 lastCounter_ = 0; // SDL performance counter at the last frame's start; 0 before the first
    int fps_ = 60;
    float aspect_ = 9.0f / 16.0f; // width / height of the game's screen
    SDL_Rect area_{0, 0, 0, 0};
    bool barred_ = false;                     // the window shows more than area_: black bars beside or above it
    float pointScaleX_ = 1, pointScaleY_ = 1; // drawable pixels per window point
    std::map<SDL_FingerID, int> fingers_;     // SDL finger -> engine finger id (1, 2, ...)
};

} // namespace engine
