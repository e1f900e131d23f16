/*
 * Numbers each renderer from one shared atomic counter and hands out cleared scratch meshes set up
 * for the transform they will be drawn through.
 */
#include "engine/render/Renderer.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace engine {

namespace {
std::atomic<std::uint64_t> g_nextGeneration{1};
}

Renderer::Renderer() : generation_(g_nextGeneration++), meshes_(4) {}

Renderer::~Renderer() = default;

float Renderer::pixelScale(const Affine2& m) { return std::sqrt(std::fabs(m.a * m.d - m.b * m.c)); }

ShapeMesh& Renderer::mesh(const Affine2& toPixels, int slot) {
    // An out-of-range slot is clamped to the existing meshes, so slots 3 and 9 share one.
    auto& m = meshes_[static_cast<std::size_t>(std::clamp(slot, 0, static_cast<int>(meshes_.size()) - 1))];
    m.clear();
    m.softEdge = softEdge_;
    m.screenX = {toPixels.a, toPixels.c};
    m.screenY = {toPixels.b, toPixels.d};
    return m;
}

} // namespace engine
