/*
 * Translates the renderer setting to and from its word and holds the two tests behind the
 * automatic choice. SdlBackend asks for a device node before it makes a renderer, and judges the
 * OpenGL driver's name once one exists. No state is kept between calls.
 */
#include "engine/backend/sdl/RendererChoice.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>

namespace engine {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    // The unsigned char parameter keeps bytes above 127 from reaching std::tolower as negative
    // values, which is undefined.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

} // namespace

std::optional<RendererChoice> parseRendererChoice(std::string_view word) {
    const std::string w = lower(word);
    if (w == "auto" || w.empty()) return RendererChoice::Automatic;
    if (w == "software") return RendererChoice::Software;
    if (w == "accelerated") return RendererChoice::Accelerated;
    return std::nullopt;
}

const char* rendererChoiceWord(RendererChoice choice) {
    switch (choice) {
    case RendererChoice::Software:
        return "software";
    case RendererChoice::Accelerated:
        return "accelerated";
    case RendererChoice::Automatic:
        break;
    }
    return "auto";
}

bool keepAcceleratedRenderer(std::string_view glRenderer) {
    // Mesa's CPU rasterisers. On this project's machines llvmpipe took two to three times the CPU
    // of SDL's own rasteriser for the same frames, and dropped more of them (bench_window).
    const std::string name = lower(glRenderer);
    // These must be lower case, as `name` is; an empty name matches none and is kept.
    for (const char* cpu : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
        if (name.find(cpu) != std::string::npos) return false;
    return true;
}

bool graphicsDeviceMayExist(const std::string& devices) {
#ifdef __linux__
    std::error_code ec;
    // With `ec`, a missing or unreadable folder ends the loop instead of throwing, giving false.
    for (std::filesystem::directory_iterator it(devices, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // rfind at position 0 is a prefix test: "card0" passes, "by-path" does not.
        if (name.rfind("renderD", 0) == 0 || name.rfind("card", 0) == 0) return true;
    }
    return false;
#else
    (void)devices;
    return true;
#endif
}

} // namespace engine
