#include "engine/backend/sdl/SdlBackend.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "engine/Display.hpp"
#include "engine/Engine.hpp"
#include "engine/Input.hpp"
#include "engine/Log.hpp"
#include "engine/Settings.hpp"
#include "engine/Time.hpp"
#include "engine/audio/DeferredAudioDevice.hpp"
#include "engine/audio/VirtualAudioDevice.hpp"
#include "engine/backend/openal/OpenALAudioDevice.hpp"
#include "engine/backend/sdl/PngWriter.hpp"
#include "engine/platform/Posix.hpp"

namespace engine {

namespace {

// Used when the platform cannot tell the display's density (offscreen and dummy drivers).
constexpr float FALLBACK_DPI = 160.0f;

// SDL_Init opens X's input method, which reads the compose table of the locale: thousands of
// lines, the largest part of SDL's start under X (~10 ms, and as much in any SDL program). The
// game reads keys by scancode and takes no typed text, so SDL starts with an empty table, unless
// the player named one. The environment is put back at once: programs the game starts (a browser
// for a link) get it as it was.
bool startSdlWithoutComposeTable() {
    constexpr const char* COMPOSE_FILE = "XCOMPOSEFILE";
    const bool named = std::getenv(COMPOSE_FILE) != nullptr;
    if (!named) posix::setEnv(COMPOSE_FILE, "/dev/null");
    const bool started = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
    if (!named) posix::unsetEnv(COMPOSE_FILE);
    return started;
}

bool keyFor(SDL_Scancode sc, Key& key) {
    switch (sc) {
    case SDL_SCANCODE_ESCAPE:
    case SDL_SCANCODE_AC_BACK:
        key = Key::Back;
        return true;
    case SDL_SCANCODE_LEFT:
        key = Key::Left;
        return true;
    case SDL_SCANCODE_RIGHT:
        key = Key::Right;
        return true;
    case SDL_SCANCODE_UP:
        key = Key::Up;
        return true;
    case SDL_SCANCODE_DOWN:
        key = Key::Down;
        return true;
    case SDL_SCANCODE_SPACE:
        key = Key::Space;
        return true;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
        key = Key::Enter;
        return true;
    default:
        return false;
    }
}

} // namespace

std::unique_ptr<Backend> makeSdlBackend() { return std::make_unique<SdlBackend>(); }

SdlBackend::~SdlBackend() {
    // An opening nobody took over (the game ended within a frame or two) closes its device now,
    // so that the wait below covers it.
    audioOpening_ = OpenALAudioDevice::Opening();
    if (urlHandlerInstalled_) UrlOpener::setHandler(std::move(previousUrlHandler_));
    if (frame_) SDL_FreeSurface(frame_);
    haptics_.reset();
    renderer_.reset();
    if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (sdlStarted_) SDL_Quit();
    OpenALAudioDevice::waitForClose(); // it closed while the window went
}

bool SdlBackend::init(const EngineConfig& config) {
    fps_ = config.fps > 0 ? config.fps : 60;
    capture_ = !config.screenshot.empty();
    if (config.windowWidth > 0 && config.windowHeight > 0)
        aspect_ = static_cast<float>(config.windowWidth) / static_cast<float>(config.windowHeight);
    // The software renderer draws into the window's own framebuffer, never through a GPU surface.
    // Touches and the mouse stay apart.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Queued draws go to the GPU renderer in one go; SDL turns this off when a driver is named.
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    // OpenAL's driver is chosen and SDL started before any other thread is: both change the
    // process's environment, which another thread may be reading.
    if (!virtualAudio_) OpenALAudioDevice::chooseDriver();
    if (!startSdlWithoutComposeTable()) {
        Log::error(std::string("SDL_Init failed: ") + SDL_GetError());
        return false;
    }
    sdlStarted_ = true;
    window_ = SDL_CreateWindow("Tamberlit", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, config.windowWidth,
                               config.windowHeight, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        Log::error(std::string("SDL_CreateWindow failed: ") + SDL_GetError());
        return false;
    }
    SDL_SetWindowMinimumSize(window_, 90, 160);
    if (!createRenderer()) return false;
    renderer_ = std::make_unique<SdlRenderer>(sdlRenderer_);
    previousUrlHandler_ = UrlOpener::setHandler([](const std::string& url) {
        if (SDL_OpenURL(url.c_str()) == 0) return true;
        Log::warn("cannot open url " + url + ": " + SDL_GetError());
        return false;
    });
    urlHandlerInstalled_ = true;
    haptics_ = std::make_unique<SdlHaptics>(); // looked for after the first frame (beginFrame)
    updateLayout();
    Log::info(std::string("window back-end: video driver ") + SDL_GetCurrentVideoDriver() + ", renderer " +
              rendererName_ + (glRenderer_.empty() ? "" : " (" + glRenderer_ + ")") + ", screen " +
              std::to_string(area_.w) + "x" + std::to_string(area_.h));
    return true;
}

bool SdlBackend::createRenderer() {
    RendererChoice choice = RendererChoice::Automatic;
    if (rendererChoice_) {
        choice = *rendererChoice_;
    } else {
        const std::string word = Settings::instance().getString("renderer", "auto");
        if (auto parsed = parseRendererChoice(word))
            choice = *parsed;
        else
            Log::warn("unknown renderer \"" + word + "\" (software, accelerated or auto): auto");
    }
    if (choice == RendererChoice::Automatic && !graphicsDeviceMayExist()) {
        Log::info("no graphics device in /dev/dri: software renderer");
        choice = RendererChoice::Software;
    }
    if (choice != RendererChoice::Software) {
        // No driver is named, so SDL_RENDER_DRIVER in the environment still picks one.
        sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
        if (!sdlRenderer_) {
            Log::warn(std::string("no accelerated renderer (") + SDL_GetError() + "): software");
        } else {
            glRenderer_ = currentGlRenderer();
            if (choice == RendererChoice::Automatic && !keepAcceleratedRenderer(glRenderer_)) {
                Log::info("OpenGL on " + glRenderer_ + " draws slower than the software renderer: software");
                SDL_DestroyRenderer(sdlRenderer_);
                sdlRenderer_ = nullptr;
                glRenderer_.clear();
            }
        }
    }
    if (!sdlRenderer_) {
        // By its index: a driver named in the environment must not stand in for it.
        for (int i = 0, n = SDL_GetNumRenderDrivers(); i < n && !sdlRenderer_; ++i) {
            SDL_RendererInfo info;
            if (SDL_GetRenderDriverInfo(i, &info) == 0 && std::string_view(info.name) == "software")
                sdlRenderer_ = SDL_CreateRenderer(window_, i, SDL_RENDERER_SOFTWARE);
        }
    }
    if (!sdlRenderer_) {
        Log::error(std::string("SDL_CreateRenderer failed: ") + SDL_GetError());
        return false;
    }
    SDL_RendererInfo info;
    const bool known = SDL_GetRendererInfo(sdlRenderer_, &info) == 0;
    rendererName_ = known ? info.name : "unknown";
    software_ = known && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    return true;
}

std::string SdlBackend::currentGlRenderer() {
    // The renderer's context is current right after it is made. GL_RENDERER is 0x1F01.
    if (!SDL_GL_GetCurrentContext()) return {};
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString ? getString(0x1F01) : nullptr;
    return name ? reinterpret_cast<const char*>(name) : std::string();
}

void SdlBackend::updateLayout() {
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetRendererOutputSize(sdlRenderer_, &dw, &dh);
    if (dw <= 0 || dh <= 0) {
        dw = ww;
        dh = wh;
    }
    pointScaleX_ = ww > 0 ? static_cast<float>(dw) / static_cast<float>(ww) : 1.0f;
    pointScaleY_ = wh > 0 ? static_cast<float>(dh) / static_cast<float>(wh) : 1.0f;
    // The largest area of the game's proportions that fits, centred; bars take the rest.
    int w = dw, h = static_cast<int>(std::lround(static_cast<float>(dw) / aspect_));
    if (h > dh) {
        h = dh;
        w = static_cast<int>(std::lround(static_cast<float>(dh) * aspect_));
    }
    area_ = {(dw - w) / 2, (dh - h) / 2, std::max(1, w), std::max(1, h)};
    barred_ = area_.w < dw || area_.h < dh;
    float ddpi = 0;
    int display = SDL_GetWindowDisplayIndex(window_);
    if (display < 0 || SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) != 0 || !(ddpi > 0)) ddpi = FALLBACK_DPI;
    // The window stands in for a handheld screen, so by default its pixels are taken at a
    // handheld density: at the monitor's own density every desktop window would measure as a
    // tablet. Setting "windowDpi" to 0 reports the monitor's density instead.
    const float windowDpi = Settings::instance().getFloat("windowDpi", 0.0f);
    if (windowDpi > 0) ddpi = windowDpi;
    Display::set({area_.w, area_.h, ddpi});
}

Vec2 SdlBackend::toScreen(float windowX, float windowY) const {
    float px = windowX * pointScaleX_ - static_cast<float>(area_.x);
    float py = windowY * pointScaleY_ - static_cast<float>(area_.y);
    return {px, static_cast<float>(area_.h) - py};
}

int SdlBackend::fingerFor(SDL_FingerID id, bool create) {
    if (auto it = fingers_.find(id); it != fingers_.end()) return it->second;
    if (!create) return -1;
    // The mouse is finger 0; touches take the smallest free id from 1.
    int next = 1;
    while (std::any_of(fingers_.begin(), fingers_.end(), [&](const auto& f) { return f.second == next; })) ++next;
    fingers_[id] = next;
    return next;
}

float SdlBackend::beginFrame() {
    const double target = 1.0 / fps_;
    // The first frame goes out at once, one step long: there is no frame before it to keep pace
    // with (waiting out a step from the end of start-up held the first picture back ~11 ms).
    if (lastCounter_ == 0) {
        lastCounter_ = SDL_GetPerformanceCounter();
        return static_cast<float>(target);
    }
    // The first frame is out: the rumble motor is looked for now, within this frame's wait, and
    // OpenAL starts opening on a worker. Its start (5-10 ms, most of it zeroing memory) slowed the
    // first frame by as much when it ran beside it; the scene's sounds play on the virtual device
    // until it has opened (openAudioDevice).
    haptics_->probe(); // once; later calls return at once
    if (!virtualAudio_ && !audioAsked_) {
        audioOpening_ = OpenALAudioDevice::openInBackground();
        audioAsked_ = true;
    }
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    double elapsed = static_cast<double>(SDL_GetPerformanceCounter() - lastCounter_) / freq;
    if (elapsed < target) SDL_Delay(static_cast<Uint32>((target - elapsed) * 1000.0));
    Uint64 now = SDL_GetPerformanceCounter();
    double dt = static_cast<double>(now - lastCounter_) / freq;
    lastCounter_ = now;
    return static_cast<float>(dt > 0.25 ? 0.25 : dt);
}

void SdlBackend::pollInput(Input& input) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
            input.requestQuit();
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED ||
                e.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED)
                updateLayout();
            else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                input.setFocusLost();
                if (mouseDown_) {
                    // A press whose release the window will never see ends as canceled.
                    int mx = 0, my = 0;
                    SDL_GetMouseState(&mx, &my);
                    input.touchUp(0, toScreen(static_cast<float>(mx), static_cast<float>(my)), true);
                    mouseDown_ = false;
                }
            }
            break;
        case SDL_MOUSEBUTTONDOWN: {
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            Vec2 p = toScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            if (p.x < 0 || p.y < 0 || p.x >= static_cast<float>(area_.w) || p.y >= static_cast<float>(area_.h))
                break; // on the bars
            mouseDown_ = true;
            input.touchDown(0, p);
            break;
        }
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) break;
            input.touchMove(0, toScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouseDown_) break;
            mouseDown_ = false;
            input.touchUp(0, toScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            break;
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
            // Taken as the platform reports it: with "natural" scrolling set, reversed, as the player chose.
            input.addScroll({e.wheel.preciseX, e.wheel.preciseY},
                            toScreen(static_cast<float>(e.wheel.mouseX), static_cast<float>(e.wheel.mouseY)));
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Finger positions are normalised to the window.
            int ww = 0, wh = 0;
            SDL_GetWindowSize(window_, &ww, &wh);
            Vec2 p = toScreen(e.tfinger.x * static_cast<float>(ww), e.tfinger.y * static_cast<float>(wh));
            if (e.type == SDL_FINGERDOWN) {
                input.touchDown(fingerFor(e.tfinger.fingerId, true), p);
            } else if (e.type == SDL_FINGERMOTION) {
                int id = fingerFor(e.tfinger.fingerId, false);
                if (id >= 0) input.touchMove(id, p);
            } else {
                int id = fingerFor(e.tfinger.fingerId, false);
                if (id >= 0) input.touchUp(id, p);
                fingers_.erase(e.tfinger.fingerId);
            }
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            Key k;
            // The platform's own repeats are left out: a held key repeats at the game's pace.
            if (!keyFor(e.key.keysym.scancode, k) || e.key.repeat) break;
            input.setKey(k, e.type == SDL_KEYDOWN);
            break;
        }
        default:
            break;
        }
    }
}

void SdlBackend::render(Scene& scene) {
    // Bars outside the game's screen are black; the screen area is a viewport of its own, whose
    // pixels the software renderer sees to. A GPU is told at the start of each frame that the
    // last one's pixels are not needed: a tiled one would otherwise read them back in.
    if (barred_ || !software_) {
        SDL_RenderSetViewport(sdlRenderer_, nullptr);
        SDL_SetRenderDrawColor(sdlRenderer_, 0, 0, 0, 255);
        SDL_RenderClear(sdlRenderer_);
    }
    SDL_RenderSetViewport(sdlRenderer_, &area_);
    renderer_->render(scene, area_.w, area_.h);
    if (capture_) {
        if (frame_ && (frame_->w != area_.w || frame_->h != area_.h)) {
            SDL_FreeSurface(frame_);
            frame_ = nullptr;
        }
        if (!frame_) frame_ = SDL_CreateRGBSurfaceWithFormat(0, area_.w, area_.h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (frame_)
            SDL_RenderReadPixels(sdlRenderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, frame_->pixels, frame_->pitch);
    }
    SDL_RenderPresent(sdlRenderer_);
}

std::unique_ptr<AudioDevice> SdlBackend::openAudioDevice(const Time& time) {
    if (virtualAudio_) return std::make_unique<VirtualAudioDevice>();
    // Taken over at the first audio step after OpenAL has opened (beginFrame starts it); the
    // voices move over then.
    return std::make_unique<DeferredAudioDevice>([this, &time]() -> std::optional<std::unique_ptr<AudioDevice>> {
        if (!audioAsked_ || audioOpening_.underWay()) return std::nullopt;
        if (auto device = OpenALAudioDevice::open([&time] { return time.unscaledTime; }, std::move(audioOpening_)))
            return device;
        Log::warn("no audio output: sources run on the virtual device");
        return std::unique_ptr<AudioDevice>();
    });
}

bool SdlBackend::saveScreenshot(const std::string& path) {
    if (!sdlRenderer_) return false;
    if (frame_) return PngWriter::save(*frame_, path);
    // Not capturing: what the renderer still holds after the last present, best effort.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, area_.w, area_.h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return false;
    bool ok = SDL_RenderReadPixels(sdlRenderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) == 0 &&
              PngWriter::save(*s, path);
    SDL_FreeSurface(s);
    return ok;
}

std::string SdlBackend::prefPath() {
    char* p = SDL_GetPrefPath("Tamberlit", "Tamberlit");
    std::string path = p ? p : "./tamberlit-data";
    SDL_free(p);
    return path;
}

} // namespace engine
