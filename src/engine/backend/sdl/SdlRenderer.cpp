#include "engine/backend/sdl/SdlRenderer.hpp"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <utility>

#include "engine/Log.hpp"
#include "engine/Object.hpp"
#include "engine/Scene.hpp"
#include "engine/render/BackdropCache.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Renderable.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/RectMask.hpp"
#include "engine/ui/RectTransform.hpp"

namespace engine {

namespace {

std::uint8_t channel(float c) { return static_cast<std::uint8_t>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f)); }

Rect ownRect(const Object& o) {
    if (const RectTransform* rt = o.get<RectTransform>())
        return {-rt->pivot.x * rt->sizeDelta.x, -rt->pivot.y * rt->sizeDelta.y, rt->sizeDelta.x, rt->sizeDelta.y};
    return {};
}

bool sees(const Camera& cam, const Renderable& r) {
    const int layer = std::clamp(r.layer, 0, 31);
    return ((cam.cullingMask >> layer) & 1u) != 0;
}

// The colour one byte a channel, laid out as an ARGB8888 pixel: 0xAARRGGBB.
Uint32 argb(Color c) {
    return (Uint32{channel(c.a)} << 24) | (Uint32{channel(c.r)} << 16) | (Uint32{channel(c.g)} << 8) |
           Uint32{channel(c.b)};
}

constexpr Uint32 WHITE = 0xffffffffu;

} // namespace

// A texture the renderer made, with its tinted copies; freed with it when the renderer is gone
// first.
class SdlImage : public RenderImage {
public:
    SdlImage(SDL_Texture* texture, int width, int height, std::weak_ptr<void> renderer)
        : RenderImage(width, height), texture(texture), renderer_(std::move(renderer)) {}
    ~SdlImage() override {
        if (renderer_.expired()) return;
        SDL_DestroyTexture(texture);
        for (const Tint& t : tints)
            if (t.texture) SDL_DestroyTexture(t.texture);
    }
    SDL_Texture* const texture;
    // A colour the image was drawn in: its copy with the colour multiplied in, once made.
    struct Tint {
        Uint32 argb = 0; // 0 for a free slot: no colour without alpha is kept
        SDL_Texture* texture = nullptr;
        std::uint64_t lastFrame = 0; // the renderer's frame it was last drawn in (frames count from 1)
        bool tried = false;          // a copy was made, or could not be
    };
    // A cache of the renderer's. The outline of a text with a shadow is drawn in two colours every
    // frame, and a few more let a button change state back and forth.
    mutable std::array<Tint, 4> tints;

private:
    std::weak_ptr<void> renderer_;
};

struct SdlRenderer::Fonts {
    std::map<std::tuple<int, bool, int>, TTF_Font*> open;
    std::string regular = TAMBERLIT_FONT;
    std::string bold;
    bool ttfStarted = false;
    bool failed = false;
};

SdlRenderer::SdlRenderer(SDL_Renderer* sdl)
    : sdl_(sdl), alive_(std::make_shared<int>(0)), fonts_(std::make_unique<Fonts>()) {
    // SDL's rasteriser draws a line for a fraction of what a strip of translucent triangles costs
    // it; a GPU blends the feather's triangles for nothing, and they look smoother.
    SDL_RendererInfo info;
    software_ = SDL_GetRendererInfo(sdl_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    if (software_) softEdge_ = SoftEdge::Lines;
    // An opaque backdrop in the window's own format is drawn with the blends the window gets and
    // copied a row at a time; from ARGB, SDL converts every pixel of every copy.
    backdropFormat_ = SDL_PIXELFORMAT_ARGB8888;
    if (SDL_Window* window = software_ ? SDL_RenderGetWindow(sdl_) : nullptr) {
        const Uint32 format = SDL_GetWindowPixelFormat(window);
        if (SDL_BYTESPERPIXEL(format) == 4 && !SDL_ISPIXELFORMAT_ALPHA(format) && !SDL_ISPIXELFORMAT_FOURCC(format))
            backdropFormat_ = format;
    }
    // The bold face sits next to the regular one in the DejaVu package; without it SDL_ttf emboldens.
    std::string bold = fonts_->regular;
    if (auto dot = bold.rfind(".ttf"); dot != std::string::npos) {
        bold.insert(dot, "-Bold");
        std::error_code ec;
        if (std::filesystem::exists(bold, ec)) fonts_->bold = bold;
    }
}

SdlRenderer::~SdlRenderer() {
    dropPrefetched();
    for (GlowEntry& g : glows_) SDL_DestroyTexture(g.texture);
    for (BackdropEntry& b : backdropCache_)
        if (b.texture) SDL_DestroyTexture(b.texture);
    for (auto& [key, f] : fonts_->open)
        if (f) TTF_CloseFont(f);
    if (fonts_->ttfStarted) TTF_Quit();
}

bool SdlRenderer::onScreen(const Rect& b) const {
    // A pixel of slack for the soft edges around shapes.
    constexpr float SLACK = 2.0f;
    return b.x <= clip_.x + clip_.width + SLACK && b.x + b.width >= clip_.x - SLACK &&
           b.y <= clip_.y + clip_.height + SLACK && b.y + b.height >= clip_.y - SLACK;
}

void SdlRenderer::pushClip(const Rect& box) {
    flush(); // what is batched was meant for the area before
    clipStack_.push_back(clip_);
    // Whole pixels, so that a cut edge is the same on every frame however the box moves.
    const float x0 = std::max(clip_.x, std::round(box.x)), y0 = std::max(clip_.y, std::round(box.y));
    const float x1 = std::min(clip_.x + clip_.width, std::round(box.x + box.width));
    const float y1 = std::min(clip_.y + clip_.height, std::round(box.y + box.height));
    clip_ = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    applyClip();
}

void SdlRenderer::popClip() {
    if (clipStack_.empty()) return;
    flush();
    clip_ = clipStack_.back();
    clipStack_.pop_back();
    applyClip();
}

void SdlRenderer::applyClip() {
    const SDL_Rect r{static_cast<int>(clip_.x), static_cast<int>(static_cast<float>(height_) - clip_.y - clip_.height),
                     static_cast<int>(clip_.width), static_cast<int>(clip_.height)};
    SDL_RenderSetClipRect(sdl_, &r);
}

_TTF_Font* SdlRenderer::font(int pixelSize, bool bold, int outlinePixels) {
    if (pixelSize < 1) return nullptr;
    auto key = std::make_tuple(pixelSize, bold, outlinePixels);
    if (auto it = fonts_->open.find(key); it != fonts_->open.end()) return it->second;
    if (!fonts_->ttfStarted) {
        if (TTF_Init() != 0) {
            if (!fonts_->failed) Log::error(std::string("TTF_Init failed: ") + TTF_GetError());
            fonts_->failed = true;
            return nullptr;
        }
        fonts_->ttfStarted = true;
    }
    const bool boldFile = bold && !fonts_->bold.empty();
    TTF_Font* f = TTF_OpenFont((boldFile ? fonts_->bold : fonts_->regular).c_str(), pixelSize);
    if (!f) {
        if (!fonts_->failed) Log::error("cannot open font " + fonts_->regular + ": " + TTF_GetError());
        fonts_->failed = true;
    } else {
        if (bold && !boldFile) TTF_SetFontStyle(f, TTF_STYLE_BOLD);
        if (outlinePixels > 0) TTF_SetFontOutline(f, outlinePixels);
    }
    fonts_->open.emplace(key, f);
    return f;
}

SDL_Surface* SdlRenderer::textSurface(const TextRaster& t) {
    TTF_Font* f = font(t.pixelSize, t.bold, t.outlinePixels);
    if (!f) return nullptr;
    TTF_SetFontWrappedAlign(f, t.align == TextAlign::Left    ? TTF_WRAPPED_ALIGN_LEFT
                               : t.align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                             : TTF_WRAPPED_ALIGN_CENTER);
    return TTF_RenderUTF8_Blended_Wrapped(f, t.text.c_str(), SDL_Color{255, 255, 255, 255},
                                          static_cast<Uint32>(t.wrapPixels));
}

void SdlRenderer::prefetchText(const TextRaster& t) {
    if (prefetching_)
        prefetched_.push_back({t.text, t.pixelSize, t.wrapPixels, t.outlinePixels, t.bold, t.align, nullptr, false});
}

void SdlRenderer::dropPrefetched() {
    joinTextWorker();
    for (Prefetched& p : prefetched_)
        if (p.surface) SDL_FreeSurface(p.surface);
    prefetched_.clear();
}

void SdlRenderer::joinTextWorker() {
    if (textWorker_.joinable()) textWorker_.join();
}

std::unique_ptr<RenderImage> SdlRenderer::rasterizeText(const TextRaster& t) {
    joinTextWorker();
    SDL_Surface* s = nullptr;
    bool prefetched = false;
    for (Prefetched& p : prefetched_) {
        if (p.taken || p.text != t.text || p.pixelSize != t.pixelSize || p.bold != t.bold ||
            p.wrapPixels != t.wrapPixels || p.align != t.align || p.outlinePixels != t.outlinePixels)
            continue;
        s = std::exchange(p.surface, nullptr);
        p.taken = prefetched = true;
        break;
    }
    if (!prefetched) s = textSurface(t);
    if (!s) return nullptr;
    // SDL's rasteriser keeps the pixels of a texture it can lock in place, so a tinted copy
    // reads them from there (tintedTexture).
    SDL_Texture* texture = nullptr;
    if (software_ && s->format->format == SDL_PIXELFORMAT_ARGB8888) {
        texture = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, s->w, s->h);
        if (texture && SDL_UpdateTexture(texture, nullptr, s->pixels, s->pitch) != 0) {
            SDL_DestroyTexture(texture);
            texture = nullptr;
        }
    }
    if (!texture) texture = SDL_CreateTextureFromSurface(sdl_, s);
    const int w = s->w, h = s->h;
    SDL_FreeSurface(s);
    if (!texture) return nullptr;
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return std::make_unique<SdlImage>(texture, w, h, alive_);
}

void SdlRenderer::drawImage(const RenderImage& image, const Vec2 (&corners)[4], const Affine2& toPixels, Color color) {
    const auto& own = static_cast<const SdlImage&>(image);
    if (SDL_Texture* tinted = software_ ? tintedTexture(own, color) : nullptr) {
        drawTexture(tinted, corners, toPixels, Color{1, 1, 1, 1});
        return;
    }
    drawTexture(own.texture, corners, toPixels, color);
}

SDL_Texture* SdlRenderer::tintedTexture(const SdlImage& image, Color color) {
    const Uint32 key = argb(color);
    if (key == WHITE || (key >> 24) == 0) return nullptr;
    auto& tints = image.tints;
    auto it = std::find_if(tints.begin(), tints.end(), [key](const SdlImage::Tint& t) { return t.argb == key; });
    if (it == tints.end()) {
        // First seen: drawn tinted by SDL this time, in a free slot (never drawn) or the least
        // recently drawn one's.
        auto slot = std::min_element(tints.begin(), tints.end(),
                                     [](const auto& a, const auto& b) { return a.lastFrame < b.lastFrame; });
        if (slot->texture) {
            setTexture(nullptr); // the batch may still refer to it
            SDL_DestroyTexture(slot->texture);
        }
        *slot = {key, nullptr, frame_, false};
        return nullptr;
    }
    // Asked for again in a later frame: the colour is kept, so its copy is made.
    if (!it->tried && it->lastFrame != frame_) {
        it->tried = true;
        it->texture = tint(image.texture, image.width(), image.height(), key);
    }
    it->lastFrame = frame_;
    return it->texture;
}

SDL_Texture* SdlRenderer::tint(SDL_Texture* source, int width, int height, Uint32 key) {
    void* from = nullptr;
    int fromPitch = 0;
    if (SDL_LockTexture(source, nullptr, &from, &fromPitch) != 0) return nullptr;
    SDL_Texture* copy = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    void* to = nullptr;
    int toPitch = 0;
    if (!copy || SDL_LockTexture(copy, nullptr, &to, &toPitch) != 0) {
        if (copy) SDL_DestroyTexture(copy);
        SDL_UnlockTexture(source);
        return nullptr;
    }
    // Each channel as SDL's modulation works it out: c * m / 255, rounded down.
    const Uint32 ma = key >> 24, mr = (key >> 16) & 0xffu, mg = (key >> 8) & 0xffu, mb = key & 0xffu;
    for (int y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(from) + y * fromPitch);
        auto* out = reinterpret_cast<Uint32*>(static_cast<Uint8*>(to) + y * toPitch);
        for (int x = 0; x < width; ++x) {
            const Uint32 p = in[x];
            out[x] = (((p >> 24) * ma / 255) << 24) | ((((p >> 16) & 0xffu) * mr / 255) << 16) |
                     ((((p >> 8) & 0xffu) * mg / 255) << 8) | ((p & 0xffu) * mb / 255);
        }
    }
    SDL_UnlockTexture(copy);
    SDL_UnlockTexture(source);
    SDL_SetTextureBlendMode(copy, SDL_BLENDMODE_BLEND);
    return copy;
}

void SdlRenderer::collect(Object& object, int& sequence, int backdrop) {
    if (!object.activeSelf() || object.isDestroyed()) return;
    for (auto& c : object.components()) {
        if (c->isDestroyed() || !c->enabled) continue;
        if (auto* canvas = dynamic_cast<Canvas*>(c.get())) {
            canvases_.push_back({canvas, sequence++});
            return; // everything below a canvas is UI
        }
        if (auto* cache = dynamic_cast<BackdropCache*>(c.get()); cache && backdrop < 0) {
            backdrop = static_cast<int>(backdrops_.size());
            backdrops_.push_back(cache);
        }
    }
    for (auto& c : object.components()) {
        if (c->isDestroyed() || !c->enabled) continue;
        if (auto* r = dynamic_cast<Renderable*>(c.get()))
            world_.push_back({r, r->sortingLayer, r->sortingOrder, sequence++, backdrop});
        else if (auto* cam = dynamic_cast<Camera*>(c.get()))
            cameras_.push_back({cam, sequence++});
    }
    for (auto& child : object.children()) collect(*child, sequence, backdrop);
}

bool SdlRenderer::describe(const WorldItem& item, const Affine2& worldToScreen, Fingerprint& fp, Affine2& place) {
    Object& o = item.renderable->object();
    fp.add(static_cast<const void*>(item.renderable));
    place = worldToScreen * o.transform.worldMatrix();
    fp.add(ownRect(o));
    return item.renderable->fingerprint(fp);
}

bool SdlRenderer::samePlace(const Affine2& a, const Affine2& b) {
    // A backdrop riding on a moving camera far from the origin gets a product a few thousandths
    // of a pixel off every frame from rounding alone, on either side of any rounding boundary;
    // a sixteenth of a pixel never shows.
    constexpr float SCALE = 1.0f / 4096.0f, SHIFT = 1.0f / 16.0f; // pixels per unit, pixels
    return std::fabs(a.a - b.a) <= SCALE && std::fabs(a.b - b.b) <= SCALE && std::fabs(a.c - b.c) <= SCALE &&
           std::fabs(a.d - b.d) <= SCALE && std::fabs(a.tx - b.tx) <= SHIFT && std::fabs(a.ty - b.ty) <= SHIFT;
}

std::size_t SdlRenderer::drawBackdrop(const Camera& cam, const SDL_Rect& clip, const Affine2& worldToScreen,
                                      float unit) {
    std::size_t first = 0;
    while (first < world_.size() && !sees(cam, *world_[first].renderable)) ++first;
    if (first == world_.size() || world_[first].backdrop < 0) return 0;
    const int b = world_[first].backdrop;
    // The key covers everything the picture depends on: screen, view, background, and every
    // renderable of the run with its place on the screen, in drawing order.
    Fingerprint fp;
    for (int v : {width_, height_, clip.x, clip.y, clip.w, clip.h}) fp.add(v);
    fp.add(cam.backgroundColor);
    fp.add(unit);
    std::size_t end = first;
    places_.clear();
    for (; end < world_.size(); ++end) {
        const WorldItem& item = world_[end];
        if (!sees(cam, *item.renderable)) continue;
        if (item.backdrop != b) break;
        Affine2 place;
        if (!describe(item, worldToScreen, fp, place)) return 0;
        places_.push_back(place);
    }
    // Something else sorting between the backdrop's renderables must be drawn between them.
    for (std::size_t j = end; j < world_.size(); ++j)
        if (world_[j].backdrop == b && sees(cam, *world_[j].renderable)) return 0;

    const BackdropCache* owner = backdrops_[static_cast<std::size_t>(b)];
    auto it = std::find_if(backdropCache_.begin(), backdropCache_.end(),
                           [&](const BackdropEntry& e) { return e.owner == owner && e.camera == &cam; });
    if (it == backdropCache_.end()) it = backdropCache_.insert(backdropCache_.end(), BackdropEntry{owner, &cam});
    BackdropEntry& e = *it;
    e.used = true;

    // The renderables drawn right after the backdrop join its picture once they have kept still
    // for a while (a stage's lane guides, set once, are blended over the whole screen height);
    // one that changes leaves it at once and is drawn live until it keeps still again.
    constexpr int STILL_FRAMES = 60;
    constexpr std::size_t MAX_FOLLOWERS = 64;
    std::size_t k = 0;
    bool joining = true;
    for (std::size_t j = end; j < world_.size() && k < MAX_FOLLOWERS; ++j) {
        const WorldItem& item = world_[j];
        if (!sees(cam, *item.renderable)) {
            if (joining) end = j + 1;
            continue;
        }
        Fingerprint one;
        Affine2 place;
        if (item.backdrop >= 0 || !describe(item, worldToScreen, one, place)) break;
        if (k == e.followers.size()) e.followers.push_back({});
        Follower& f = e.followers[k++];
        if (f.renderable == item.renderable && f.key == one.value && samePlace(f.place, place))
            f.stillFrames = std::min(f.stillFrames + 1, STILL_FRAMES);
        else
            f = {item.renderable, one.value, place, 0};
        joining = joining && f.stillFrames >= STILL_FRAMES;
        if (!joining) continue;
        fp.add(one.value);
        places_.push_back(place);
        end = j + 1;
    }
    e.followers.resize(k);

    if (!e.texture || e.width != width_ || e.height != height_) {
        flush(); // the batch never refers to it, but keep the order of SDL calls plain
        if (e.texture) SDL_DestroyTexture(e.texture);
        e.texture = SDL_CreateTexture(sdl_, backdropFormat_, SDL_TEXTUREACCESS_TARGET, width_, height_);
        e.width = width_;
        e.height = height_;
        e.valid = false;
        if (!e.texture) return 0;
        SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_NONE);
    }
    const bool samePlaces =
        e.places.size() == places_.size() && std::equal(e.places.begin(), e.places.end(), places_.begin(), samePlace);
    if (!e.valid || e.key != fp.value || !samePlaces) {
        flush();
        SDL_Rect viewport;
        SDL_RenderGetViewport(sdl_, &viewport);
        if (SDL_SetRenderTarget(sdl_, e.texture) != 0) {
            e.valid = false;
            return 0;
        }
        SDL_RenderSetViewport(sdl_, nullptr);
        SDL_RenderSetClipRect(sdl_, &clip);
        // The same clear and draws as live, onto an opaque texture: the copy is then the same picture.
        const Color& bg = cam.backgroundColor;
        SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(sdl_, channel(bg.r), channel(bg.g), channel(bg.b), 255);
        SDL_RenderFillRect(sdl_, &clip);
        SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
        for (std::size_t i = first; i < end; ++i)
            if (sees(cam, *world_[i].renderable)) drawWorld(world_[i], worldToScreen, unit);
        flush();
        SDL_SetRenderTarget(sdl_, nullptr);
        SDL_RenderSetViewport(sdl_, &viewport);
        SDL_RenderSetClipRect(sdl_, &clip);
        e.key = fp.value;
        e.places = places_;
        e.valid = true;
        ++stats_.backdropRedraws;
    }
    SDL_RenderCopy(sdl_, e.texture, &clip, &clip);
    ++stats_.backdropCopies;
    ++stats_.drawCalls;
    return end;
}

void SdlRenderer::render(Scene& scene, int width, int height) {
    ++frame_;
    width_ = width;
    height_ = height;
    stats_ = {};
    cameras_.clear();
    world_.clear();
    canvases_.clear();
    backdrops_.clear();
    for (BackdropEntry& e : backdropCache_) e.used = false;
    int sequence = 0;
    collect(scene.root(), sequence, -1);
    std::sort(cameras_.begin(), cameras_.end(), [](const CameraItem& a, const CameraItem& b) {
        return std::tie(a.camera->depth, a.sequence) < std::tie(b.camera->depth, b.sequence);
    });
    std::sort(world_.begin(), world_.end(), [](const WorldItem& a, const WorldItem& b) {
        return std::tie(a.sortingLayer, a.sortingOrder, a.sequence) <
               std::tie(b.sortingLayer, b.sortingOrder, b.sequence);
    });
    std::sort(canvases_.begin(), canvases_.end(), [](const CanvasItem& a, const CanvasItem& b) {
        return std::tie(a.canvas->sortingOrder, a.sequence) < std::tie(b.canvas->sortingOrder, b.sequence);
    });

    if (firstFrame_) {
        // Every text is new on the first frame: the UI's are rasterised on a worker while the
        // world draws (SDL_ttf is used by that thread alone until rasterizeText waits for it).
        firstFrame_ = false;
        prefetching_ = true;
        for (const CanvasItem& ci : canvases_)
            drawUi(ci.canvas->object(), ci.canvas->canvasToScreenMatrix(), ci.canvas->rect(), ci.canvas->scaleFactor(),
                   true, true);
        prefetching_ = false;
        if (!prefetched_.empty())
            textWorker_ = std::thread([this] {
                for (Prefetched& p : prefetched_)
                    p.surface = textSurface({p.text, p.pixelSize, p.bold, p.wrapPixels, p.align, p.outlinePixels});
            });
    }

    // What no camera clears is black. A game's first camera clears the whole screen, which the
    // software renderer would otherwise fill twice a frame.
    const auto clipOf = [height](const Camera& cam) {
        const Rect pr = cam.pixelRect();
        return SDL_Rect{static_cast<int>(std::lround(pr.x)),
                        static_cast<int>(std::lround(static_cast<float>(height) - pr.y - pr.height)),
                        static_cast<int>(std::lround(pr.width)), static_cast<int>(std::lround(pr.height))};
    };
    const bool cleared = !cameras_.empty() && cameras_.front().camera->clearFlags == CameraClear::SolidColor && [&] {
        const SDL_Rect c = clipOf(*cameras_.front().camera);
        return c.x <= 0 && c.y <= 0 && c.x + c.w >= width && c.y + c.h >= height;
    }();
    if (!cleared) {
        SDL_RenderSetClipRect(sdl_, nullptr); // a RectMask's pop leaves the last frame's screen as the clip
        SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 255);
        SDL_RenderFillRect(sdl_, nullptr);
    }
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
    for (const CameraItem& ci : cameras_) {
        Camera& cam = *ci.camera;
        SDL_Rect clip = clipOf(cam);
        if (clip.w <= 0 || clip.h <= 0) continue;
        SDL_RenderSetClipRect(sdl_, &clip);
        clip_ = {static_cast<float>(clip.x), static_cast<float>(height - clip.y - clip.h), static_cast<float>(clip.w),
                 static_cast<float>(clip.h)};
        const Affine2 worldToScreen = cam.worldToScreenMatrix();
        const float unit = cam.pixelsPerUnit();
        std::size_t next = 0;
        if (cam.clearFlags == CameraClear::SolidColor) next = drawBackdrop(cam, clip, worldToScreen, unit);
        if (next == 0 && cam.clearFlags == CameraClear::SolidColor) {
            const Color& bg = cam.backgroundColor;
            SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(sdl_, channel(bg.r), channel(bg.g), channel(bg.b), 255);
            SDL_RenderFillRect(sdl_, &clip);
            SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
        }
        for (std::size_t i = next; i < world_.size(); ++i) {
            const WorldItem& item = world_[i];
            if (!sees(cam, *item.renderable)) continue;
            drawWorld(item, worldToScreen, unit);
        }
        flush();
    }
    SDL_RenderSetClipRect(sdl_, nullptr);
    clip_ = {0, 0, static_cast<float>(width), static_cast<float>(height)};
    for (const CanvasItem& ci : canvases_) {
        Canvas& canvas = *ci.canvas;
        drawUi(canvas.object(), canvas.canvasToScreenMatrix(), canvas.rect(), canvas.scaleFactor(), true);
        flush();
    }
    // Prefetched texts no renderable asked for after all are dropped.
    dropPrefetched();
    // Backdrops that were not drawn this frame (gone, or drawn live) give their texture back.
    for (auto it = backdropCache_.begin(); it != backdropCache_.end();) {
        if (it->used) {
            ++it;
            continue;
        }
        if (it->texture) SDL_DestroyTexture(it->texture);
        it = backdropCache_.erase(it);
    }
}

void SdlRenderer::drawWorld(const WorldItem& item, const Affine2& worldToScreen, float unit) {
    Object& o = item.renderable->object();
    item.renderable->draw(*this, DrawSpace{worldToScreen * o.transform.worldMatrix(), unit, ownRect(o), false});
    ++stats_.renderables;
}

void SdlRenderer::drawUi(Object& object, const Affine2& parentToPixels, const Rect& parentRect, float unitPixels,
                         bool isCanvasRoot, bool preparing) {
    if (!object.activeSelf() || object.isDestroyed()) return;
    Affine2 toPixels = parentToPixels;
    Rect rect = parentRect;
    if (!isCanvasRoot) {
        Affine2 local;
        RectTransform::place(object.get<RectTransform>(), object.transform, parentRect, local, rect);
        toPixels = parentToPixels * local;
    }
    bool masked = false;
    for (auto& c : object.components()) {
        if (c->isDestroyed() || !c->enabled) continue;
        if (auto* r = dynamic_cast<Renderable*>(c.get())) {
            if (preparing) {
                r->prepare(*this, DrawSpace{toPixels, unitPixels, rect, true});
                continue;
            }
            r->draw(*this, DrawSpace{toPixels, unitPixels, rect, true});
            ++stats_.renderables;
        } else if (dynamic_cast<RectMask*>(c.get())) {
            masked = true;
        }
    }
    if (object.children().empty()) return;
    if (masked && !preparing) {
        pushClip(boundsAfter(toPixels, rect));
        // Nothing of the children can show: they are not walked.
        if (clip_.width > 0 && clip_.height > 0)
            for (auto& child : object.children()) drawUi(*child, toPixels, rect, unitPixels, false);
        popClip();
        return;
    }
    for (auto& child : object.children()) drawUi(*child, toPixels, rect, unitPixels, false, preparing);
}

void SdlRenderer::setTexture(SDL_Texture* texture) {
    if (texture == texture_) return;
    flush();
    texture_ = texture;
}

void SdlRenderer::drawMesh(const ShapeMesh& m, const Affine2& toPixels) {
    if (m.indices.empty()) return;
    setTexture(nullptr);
    const float h = static_cast<float>(height_);
    remap_.assign(m.vertices.size(), -1);
    for (std::size_t f = 0; f + 2 < m.indices.size(); f += 3) {
        // Opaque triangles are drawn without blending: the software renderer then fills them
        // straight into the frame instead of blending a temporary surface of their bounding box.
        bool opaque = true, invisible = true;
        for (std::size_t k = 0; k < 3; ++k) {
            const std::uint8_t a = channel(m.vertices[static_cast<std::size_t>(m.indices[f + k])].color.a);
            opaque = opaque && a == 255;
            invisible = invisible && a == 0;
        }
        // Blending costs the software renderer the triangle's whole bounding box, seen or not.
        if (invisible) continue;
        if (opaque == blend_) {
            flush();
            blend_ = !opaque;
            std::fill(remap_.begin(), remap_.end(), -1);
        }
        for (std::size_t k = 0; k < 3; ++k) {
            const auto idx = static_cast<std::size_t>(m.indices[f + k]);
            if (remap_[idx] < 0) {
                const MeshVertex& v = m.vertices[idx];
                const Vec2 p = toPixels.apply(v.position);
                remap_[idx] = static_cast<int>(vertices_.size());
                vertices_.push_back({p.x, h - p.y, channel(v.color.r), channel(v.color.g), channel(v.color.b),
                                     channel(v.color.a), 0.0f, 0.0f});
            }
            indices_.push_back(remap_[idx]);
        }
        ++stats_.triangles;
    }
    if (!m.lineEnds.empty()) drawLines(m.lineEnds, toPixels);
}

void SdlRenderer::drawLines(const std::vector<MeshVertex>& ends, const Affine2& toPixels) {
    flush(); // drawn over the triangles before them
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
    const float h = static_cast<float>(height_);
    // Segments that continue one another in one colour go to SDL as one polyline.
    linePoints_.clear();
    SDL_Color colour{0, 0, 0, 0};
    auto draw = [&] {
        if (linePoints_.size() < 2) return;
        SDL_SetRenderDrawColor(sdl_, colour.r, colour.g, colour.b, colour.a);
        SDL_RenderDrawLinesF(sdl_, linePoints_.data(), static_cast<int>(linePoints_.size()));
        ++stats_.drawCalls;
    };
    for (std::size_t i = 0; i + 1 < ends.size(); i += 2) {
        const MeshVertex& a = ends[i];
        const MeshVertex& b = ends[i + 1];
        const Color mid{0.5f * (a.color.r + b.color.r), 0.5f * (a.color.g + b.color.g), 0.5f * (a.color.b + b.color.b),
                        0.5f * (a.color.a + b.color.a)};
        const SDL_Color c{channel(mid.r), channel(mid.g), channel(mid.b), channel(mid.a)};
        const Vec2 pa = toPixels.apply(a.position), pb = toPixels.apply(b.position);
        // SDL truncates both a triangle's corners and a line's ends to whole pixels: half a pixel
        // up and left, a line's pixel half a pixel out from the outline is the first one outside
        // the fill on every side.
        const SDL_FPoint fa{pa.x - 0.5f, h - pa.y - 0.5f}, fb{pb.x - 0.5f, h - pb.y - 0.5f};
        const bool continues = !linePoints_.empty() && c.r == colour.r && c.g == colour.g && c.b == colour.b &&
                               c.a == colour.a && linePoints_.back().x == fa.x && linePoints_.back().y == fa.y;
        if (!continues) {
            draw();
            linePoints_.clear();
            colour = c;
            if (c.a == 0) continue;
            linePoints_.push_back(fa);
        }
        linePoints_.push_back(fb);
    }
    draw();
}

SDL_Texture* SdlRenderer::glowTexture(Color tint, int width, int height) {
    const Uint32 key = argb(tint);
    ++glowClock_;
    for (GlowEntry& g : glows_)
        if (g.key == key && g.width == width && g.height == height) {
            g.lastUse = glowClock_;
            return g.texture;
        }
    // Least recently used glows make room for new ones; one of the same size is filled again
    // (a glow fading or changing colour keeps its texture).
    constexpr std::size_t MAX_GLOWS = 32;
    GlowEntry* slot = nullptr;
    if (glows_.size() >= MAX_GLOWS) {
        auto oldest = std::min_element(glows_.begin(), glows_.end(),
                                       [](const GlowEntry& a, const GlowEntry& b) { return a.lastUse < b.lastUse; });
        setTexture(nullptr); // the batch may still refer to it
        if (oldest->width == width && oldest->height == height) {
            slot = &*oldest;
        } else {
            SDL_DestroyTexture(oldest->texture);
            glows_.erase(oldest);
        }
    }
    if (!slot) {
        SDL_Texture* t = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
        if (!t) return nullptr;
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        slot = &glows_.emplace_back(GlowEntry{0, t, 0, width, height});
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(slot->texture, nullptr, &pixels, &pitch) != 0) return nullptr;
    // Full colour at the centre, the alpha falling as (1 - r^2)^2 to 0 at the rim.
    const float alpha = 255.0f * std::clamp(tint.a, 0.0f, 1.0f);
    const Uint32 rgb = key & 0x00ffffffu;
    glowColumns_.resize(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) {
        const float dx = (static_cast<float>(x) + 0.5f) / (0.5f * static_cast<float>(width)) - 1.0f;
        glowColumns_[static_cast<std::size_t>(x)] = dx * dx;
    }
    const auto across = [height](int y) {
        const float dy = (static_cast<float>(y) + 0.5f) / (0.5f * static_cast<float>(height)) - 1.0f;
        return 1.0f - dy * dy;
    };
    // A pixel depends only on its row's and its column's sums, and those of the row or column the
    // same distance from the centre on the other side nearly always come out the same, bit for
    // bit: such a pixel is copied from its mirror, a quarter of the work on the window's first
    // frame, which bakes its large glows. Where the sums differ, the pixel is worked out.
    const auto columns = static_cast<std::size_t>(width);
    bool mirrored = true;
    for (std::size_t x = 0; x < columns / 2 && mirrored; ++x)
        mirrored = glowColumns_[x] == glowColumns_[columns - 1 - x];
    const std::size_t worked = mirrored ? (columns + 1) / 2 : columns;
    const auto rowAt = [pixels, pitch](int y) {
        return reinterpret_cast<Uint32*>(static_cast<Uint8*>(pixels) + y * pitch);
    };
    for (int y = 0; y < height; ++y) {
        Uint32* row = rowAt(y);
        const float a = across(y);
        const int mirror = height - 1 - y;
        if (mirror < y && across(mirror) == a) {
            std::copy_n(rowAt(mirror), columns, row);
            continue;
        }
        for (std::size_t x = 0; x < worked; ++x) {
            const float q = std::max(0.0f, a - glowColumns_[x]);
            row[x] = (static_cast<Uint32>(alpha * q * q + 0.5f) << 24) | rgb;
        }
        for (std::size_t x = worked; x < columns; ++x) row[x] = row[columns - 1 - x];
    }
    SDL_UnlockTexture(slot->texture);
    slot->key = key;
    slot->lastUse = glowClock_;
    return slot->texture;
}

namespace {

// A round glow looks the same however it is turned or mirrored: under a transform that scales
// both ways alike, the same glow upright about the same centre. Any other transform is kept.
Affine2 uprightIfRound(const Rect& box, const Affine2& m) {
    if (m.b == 0 && m.c == 0) return m;
    const float across = m.a * m.a + m.b * m.b, up = m.c * m.c + m.d * m.d, skew = m.a * m.c + m.b * m.d;
    constexpr float TOLERANCE = 1e-4f; // of the scale squared: far below a pixel on any glow drawn
    if (box.width != box.height || std::abs(across - up) > TOLERANCE * across || std::abs(skew) > TOLERANCE * across)
        return m;
    const float scale = std::sqrt(across);
    const Vec2 centre{box.x + 0.5f * box.width, box.y + 0.5f * box.height};
    const Vec2 at = m.apply(centre);
    return Affine2{scale, 0, 0, scale, at.x - scale * centre.x, at.y - scale * centre.y};
}

} // namespace

void SdlRenderer::drawGlow(const Rect& box, const Affine2& turned, Color color) {
    if (channel(color.a) == 0) return;
    // The size drawn: SDL's rasteriser copies a texture of the size it is drawn at three times
    // as fast as it scales one, and over ten times as fast as it turns one (a spinning star's
    // halo). A GPU scales and tints one white disc for nothing, and so does a glow that is
    // turned but not round, or larger than the cache should hold.
    constexpr int STRETCHED = 256, LARGEST = 1024;
    const Affine2 toPixels = software_ ? uprightIfRound(box, turned) : turned;
    if (software_ && toPixels.b == 0 && toPixels.c == 0) {
        const Rect px = boundsAfter(toPixels, box);
        const float x0 = std::round(px.x), y0 = std::round(px.y);
        const int w = static_cast<int>(std::round(px.x + px.width) - x0);
        const int h = static_cast<int>(std::round(px.y + px.height) - y0);
        if (w < 1 || h < 1) return;
        if (w <= LARGEST && h <= LARGEST) {
            const float x1 = x0 + static_cast<float>(w), y1 = y0 + static_cast<float>(h);
            const Vec2 corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
            drawTexture(glowTexture(color, w, h), corners, Affine2{}, Color{1, 1, 1, 1});
            return;
        }
    }
    const Vec2 corners[4] = {box.min(), {box.x + box.width, box.y}, box.max(), {box.x, box.y + box.height}};
    if (software_) {
        drawTexture(glowTexture(color, STRETCHED, STRETCHED), corners, toPixels, Color{1, 1, 1, 1});
        return;
    }
    drawTexture(glowTexture(Color{1, 1, 1, 1}, STRETCHED, STRETCHED), corners, toPixels, color);
}

void SdlRenderer::drawTexture(SDL_Texture* texture, const Vec2 (&corners)[4], const Affine2& toPixels, Color color) {
    if (!texture || channel(color.a) == 0) return;
    setTexture(texture);
    // Given from the top-left corner clockwise (in SDL's downward y), an axis-aligned quad is
    // recognised by the software renderer and copied as a rectangle, several times faster.
    static constexpr int ORDER[4] = {3, 2, 1, 0};
    static constexpr float U[4] = {0, 1, 1, 0}, V[4] = {0, 0, 1, 1};
    const int base = static_cast<int>(vertices_.size());
    const float h = static_cast<float>(height_);
    for (int i = 0; i < 4; ++i) {
        Vec2 p = toPixels.apply(corners[ORDER[i]]);
        vertices_.push_back(
            {p.x, h - p.y, channel(color.r), channel(color.g), channel(color.b), channel(color.a), U[i], V[i]});
    }
    indices_.insert(indices_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    stats_.triangles += 2;
}

void SdlRenderer::flush() {
    if (indices_.empty()) return;
    const Vertex* v = vertices_.data();
    if (!texture_) SDL_SetRenderDrawBlendMode(sdl_, blend_ ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    SDL_RenderGeometryRaw(sdl_, texture_, &v->x, sizeof(Vertex), reinterpret_cast<const SDL_Color*>(&v->r),
                          sizeof(Vertex), &v->u, sizeof(Vertex), static_cast<int>(vertices_.size()), indices_.data(),
                          static_cast<int>(indices_.size()), sizeof(int));
    ++stats_.drawCalls;
    vertices_.clear();
    indices_.clear();
}

} // namespace engine
