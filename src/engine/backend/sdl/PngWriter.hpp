#pragma once
// Writes the window back-end's screenshots: an SDL surface as an 8-bit RGBA PNG, through libpng
// (which the font library loads anyway), so the window needs no image library of its own.
#include <string>

struct SDL_Surface;

namespace engine {

class PngWriter {
public:
    // Any pixel format SDL can convert; false when the surface cannot be converted or the file
    // cannot be written (no partial file is left then).
    static bool save(const SDL_Surface& surface, const std::string& path);
};

} // namespace engine
