#pragma once
// An orthographic camera: it looks at the world from its object's position (rotation and scale of
// the camera object are ignored) and draws the world renderables of its culling mask into its
// viewport rect. Screen points are pixels with the origin at the bottom left; viewport points run
// 0..1 over the camera's rect; z of a viewport or screen point is the distance from the camera.
#include <cstdint>
#include <vector>

#include "engine/Component.hpp"
#include "engine/Math.hpp"
#include "engine/Scene.hpp"
#include "engine/Transform.hpp"
#include "engine/render/Shape.hpp"

namespace engine {

enum class CameraClear { SolidColor, Nothing };

class Camera : public Component {
public:
    float orthographicSize = 5.0f; // half the view height, world units
    float depth = 0.0f;            // cameras draw in increasing depth
    Rect rect{0, 0, 1, 1};         // viewport on the screen, normalised
    Color backgroundColor = Color::rgb(0x191428);
    CameraClear clearFlags = CameraClear::SolidColor;
    std::uint32_t cullingMask = 0xffffffffu; // bit n: draws renderables of layer n

    void awake() override;
    void onDestroy() override;

    // The screen is engine::Display::current() (the window back-end keeps it current).
    static float screenWidth();
    static float screenHeight();
    Rect pixelRect() const; // the viewport in screen pixels
    float pixelWidth() const { return pixelRect().width; }
    float pixelHeight() const { return pixelRect().height; }
    float aspect() const;        // width / height of the viewport
    float pixelsPerUnit() const; // screen pixels per world unit

    Vec3 worldToViewportPoint(Vec3 world) const;
    Vec3 viewportToWorldPoint(Vec3 viewport) const;
    Vec3 viewportToScreenPoint(Vec3 viewport) const;
    Vec3 screenToViewportPoint(Vec3 screen) const;
    Vec3 worldToScreenPoint(Vec3 world) const;
    Vec3 screenToWorldPoint(Vec3 screen) const;

    // World units -> screen pixels (origin bottom-left), as the renderer uses it.
    Affine2 worldToScreenMatrix() const;

    // The enabled, active camera of lowest depth (the first created among equals), or nullptr.
    static Camera* main(Scene& scene);
    // Every camera of the scene that has not been destroyed, in creation order.
    static const std::vector<Camera*>& all(Scene& scene);
};

// The cameras of a scene, kept by the cameras themselves so main() needs no search of the tree.
class CameraList : public SceneService {
public:
    static constexpr FramePhase PHASE = FramePhase::Tweens;
    explicit CameraList(Scene&) {}
    std::vector<Camera*> cameras;
};

} // namespace engine
