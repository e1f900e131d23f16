/*
 * Hands a surface's pixels to libpng's simplified write API in a single byte order, through a
 * temporary copy only when the surface has another format.
 */
#include "engine/backend/sdl/PngWriter.hpp"

#include <SDL.h>
#include <png.h>

#include <cstdio>

namespace engine {

bool PngWriter::save(const SDL_Surface& surface, const std::string& path) {
    // libpng takes bytes B, G, R, A in memory: SDL's BGRA32, which is the back-end's ARGB8888 frame
    // on a little-endian machine.
    SDL_Surface* converted = nullptr;
    const SDL_Surface* bgra = &surface;
    if (surface.format->format != SDL_PIXELFORMAT_BGRA32) {
        converted = SDL_ConvertSurfaceFormat(const_cast<SDL_Surface*>(&surface), SDL_PIXELFORMAT_BGRA32, 0);
        if (!converted) return false;
        bgra = converted;
    }
    // Zeroing leaves the `opaque` pointer null, which libpng requires before a write.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(bgra->w);
    image.height = static_cast<png_uint_32>(bgra->h);
    image.format = PNG_FORMAT_BGRA;
    // A surface that needs no lock counts as locked, so the write still runs; the unlock below
    // tests SDL_MUSTLOCK again.
    const bool locked = !SDL_MUSTLOCK(bgra) || SDL_LockSurface(const_cast<SDL_Surface*>(bgra)) == 0;
    // The pitch is the row stride, so padding after a row stays out of the image.
    const bool ok = locked && png_image_write_to_file(&image, path.c_str(), 0, bgra->pixels, bgra->pitch, nullptr) != 0;
    if (locked && SDL_MUSTLOCK(bgra)) SDL_UnlockSurface(const_cast<SDL_Surface*>(bgra));
    png_image_free(&image);
    if (converted) SDL_FreeSurface(converted);
    if (!ok) std::remove(path.c_str());
    return ok;
}

} // namespace engine
