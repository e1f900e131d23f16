/*
 * Converts points between world units, viewport fractions and screen pixels, and keeps the scene's
 * shared list of cameras. worldToScreenPoint and its inverse go through viewport space, while
 * worldToScreenMatrix folds the same mapping into one affine transform. Each camera joins the list
 * in awake and must leave it in onDestroy, because main and all read raw pointers from it.
 */
#include "engine/render/Camera.hpp"

#include <algorithm>

#include "engine/Display.hpp"
#include "engine/Object.hpp"

namespace engine {

void Camera::awake() { scene().service<CameraList>().cameras.push_back(this); }

void Camera::onDestroy() { std::erase(scene().service<CameraList>().cameras, this); }

float Camera::screenWidth() { return static_cast<float>(Display::current().width); }
float Camera::screenHeight() { return static_cast<float>(Display::current().height); }

Rect Camera::pixelRect() const {
    const float w = screenWidth(), h = screenHeight();
    return {rect.x * w, rect.y * h, rect.width * w, rect.height * h};
}

float Camera::aspect() const {
    Rect r = pixelRect();
    return r.height > 0 ? r.width / r.height : 1.0f;
}

float Camera::pixelsPerUnit() const {
    return orthographicSize > 0 ? pixelRect().height / (2.0f * orthographicSize) : 0.0f;
}

// Subtracts the camera's position, divides by the full view size and adds 0.5, so the camera's own
// position lands at (0.5, 0.5). Needs a non-zero orthographicSize and aspect, since both are
// divided by.
Vec3 Camera::worldToViewportPoint(Vec3 world) const {
    const Vec3 c = transform().position();
    const float halfH = orthographicSize, halfW = orthographicSize * aspect();
    return {(world.x - c.x) / (2.0f * halfW) + 0.5f, (world.y - c.y) / (2.0f * halfH) + 0.5f, world.z - c.z};
}

Vec3 Camera::viewportToWorldPoint(Vec3 viewport) const {
    const Vec3 c = transform().position();
    const float halfH = orthographicSize, halfW = orthographicSize * aspect();
    return {c.x + (viewport.x - 0.5f) * 2.0f * halfW, c.y + (viewport.y - 0.5f) * 2.0f * halfH, c.z + viewport.z};
}

Vec3 Camera::viewportToScreenPoint(Vec3 viewport) const {
    Rect r = pixelRect();
    return {r.x + viewport.x * r.width, r.y + viewport.y * r.height, viewport.z};
}

Vec3 Camera::screenToViewportPoint(Vec3 screen) const {
    Rect r = pixelRect();
    return {r.width > 0 ? (screen.x - r.x) / r.width : 0.0f, r.height > 0 ? (screen.y - r.y) / r.height : 0.0f,
            screen.z};
}

Vec3 Camera::worldToScreenPoint(Vec3 world) const { return viewportToScreenPoint(worldToViewportPoint(world)); }

Vec3 Camera::screenToWorldPoint(Vec3 screen) const { return viewportToWorldPoint(screenToViewportPoint(screen)); }

Affine2 Camera::worldToScreenMatrix() const {
    const Vec3 c = transform().position();
    const Rect r = pixelRect();
    const float k = pixelsPerUnit();
    const Vec2 centre = r.center();
    // The offsets make the camera's position land on the viewport's centre: with k = 108, a centre
    // at 960 and c.x = 2, the offset is 744, and 108 * 2 + 744 = 960.
    return {k, 0, 0, k, centre.x - k * c.x, centre.y - k * c.y};
}

const std::vector<Camera*>& Camera::all(Scene& scene) { return scene.service<CameraList>().cameras; }

Camera* Camera::main(Scene& scene) {
    Camera* best = nullptr;
    for (Camera* c : all(scene))
        if (!c->isDestroyed() && c->isActiveAndEnabled() && (!best || c->depth < best->depth)) best = c;
    return best;
}

} // namespace engine
