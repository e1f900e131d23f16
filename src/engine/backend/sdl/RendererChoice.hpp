#pragma once
// Which of SDL's renderers draws the window: the setting "renderer" (TAMBERLIT_RENDERER), one of
// "software", "accelerated" or "auto". SDL's software rasteriser gives the same bytes on every
// video driver, which reference screenshots need; the accelerated renderer hands the triangles to
// the platform's OpenGL. "auto" (the default) takes the accelerated renderer and keeps it unless
// its OpenGL driver rasterises on the CPU as well (Mesa's llvmpipe, as under Xvfb), which costs
// more than SDL's own rasteriser.
#include <optional>
#include <string>
#include <string_view>

namespace engine {

enum class RendererChoice { Automatic, Software, Accelerated };

// The setting's word -> the choice; nullopt for a word it does not know (case matters not).
std::optional<RendererChoice> parseRendererChoice(std::string_view word);
const char* rendererChoiceWord(RendererChoice choice);

// Under Automatic, whether an accelerated renderer whose OpenGL driver calls itself `glRenderer`
// (GL_RENDERER, e.g. "llvmpipe (LLVM 15.0.6, 256 bits)") is kept, or the software renderer taken.
bool keepAcceleratedRenderer(std::string_view glRenderer);

// Under Automatic on Linux, whether `devices` (the kernel's DRM folder) holds a graphics device
// node ("renderD128", "card0"). Without one every OpenGL driver rasterises on the CPU, so the
// accelerated renderer is not even tried: making its context loads Mesa and LLVM, which took more
// than half of the window's start-up under Xvfb. Elsewhere the answer is always yes.
bool graphicsDeviceMayExist(const std::string& devices = "/dev/dri");

} // namespace engine
