#pragma once
// A perspective camera. The main camera is the enabled camera on the first active object tagged
// "MainCamera"; in stereo the XR layer turns it with the head (see XrSystem.h).
//
// Its aspect follows what it renders: the screen, or one eye's half of it in stereo, unless set;
// ResetAspect returns to following. Viewport points run 0..1 from the lower left; their z is the
// distance along the camera's forward. Rays start at the camera's position.

#include "engine/core/Component.h"
#include "engine/math/Types.h"

#include <string_view>

namespace engine {

struct Ray {
    Vector3 origin{0.0f};
    Vector3 direction{0.0f, 0.0f, 1.0f}; // unit length
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera final : public Behaviour {
public:
    static constexpr std::string_view kMainCameraTag = "MainCamera";

    float fieldOfView = 60.0f; // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    float depth = 0.0f; // drawing order among cameras, lower first
    Color backgroundColor{0.0f, 0.0f, 0.0f, 1.0f};

    static Camera* main();

    float aspect() const; // width over height
    void SetAspect(float aspect);
    void ResetAspect();

    Vector3 ViewportToWorldPoint(const Vector3& viewport) const;
    Vector3 WorldToViewportPoint(const Vector3& world) const;
    Vector3 ScreenToWorldPoint(const Vector3& screen) const; // x, y in pixels
    Vector3 WorldToScreenPoint(const Vector3& world) const;
    Ray ViewportPointToRay(const Vector2& viewport) const;
    Ray ScreenPointToRay(const Vector2& pixels) const;

private:
    float explicitAspect_ = 0.0f; // 0: follow the screen
};

} // namespace engine
