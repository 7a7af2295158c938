/*
 * Converts points between world space, the viewport and screen pixels, and picks the main camera.
 * The projection math sits in ViewportToWorldPoint and its inverse WorldToViewportPoint; the pixel
 * variants only scale by the screen size around them, and rays pass through a viewport point. Both
 * directions size the view from fieldOfView and aspect(), so a change to one must be mirrored in
 * the other.
 */
#include "engine/xr/Camera.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/math/Math.h"
#include "engine/platform/Screen.h"
#include "engine/scene/Registry.h"
#include "engine/xr/XrSystem.h"

#include <cmath>

namespace engine {
namespace {

Vector2 ScreenSize() {
    return {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
}

} // namespace

Camera* Camera::main() {
    // Disabled cameras are passed over, also when several sit on one object. The result is null
    // when none is left, so callers have to test it.
    for (SceneObject* object : SceneObject::FindAllWithTag(kMainCameraTag))
        for (Camera* camera : object->GetComponents<Camera>())
            if (camera->enabled()) return camera;
    return nullptr;
}

float Camera::aspect() const {
    if (explicitAspect_ > 0.0f) return explicitAspect_;
    Vector2 screen = ScreenSize();
    auto* xr = World::Current().FindSystem<XrSystem>();
    // Each eye draws half the width: a 2000 by 1000 screen gives 1.0 in stereo and 2.0 otherwise.
    if (xr && xr->stereo()) screen.x *= 0.5f;
    return screen.x / screen.y;
}

void Camera::SetAspect(float aspect) {
    // Zero, negative, infinite and NaN values are stored as 0, which aspect() takes as following
    // the screen.
    explicitAspect_ = aspect > 0.0f && std::isfinite(aspect) ? aspect : 0.0f;
}

void Camera::ResetAspect() {
    explicitAspect_ = 0.0f;
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& viewport) const {
    // Half the height of the view at depth z. With 60 degrees and z = 10 it is tan(30°) × 10,
    // about 5.77, so viewport y = 1 lies 5.77 above the axis and y = 0.5 on it.
    const float halfHeight = std::tan(fieldOfView * 0.5f * math::Deg2Rad) * viewport.z;
    const float halfWidth = halfHeight * aspect();
    const Vector3 local((viewport.x * 2.0f - 1.0f) * halfWidth, (viewport.y * 2.0f - 1.0f) * halfHeight,
                        viewport.z);
    return transform().position() + transform().rotation() * local;
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
    const Vector3 local = glm::inverse(transform().rotation()) * (world - transform().position());
    const float halfHeight = std::tan(fieldOfView * 0.5f * math::Deg2Rad) * local.z;
    const float halfWidth = halfHeight * aspect();
    // A point in the camera's own plane would divide by zero, so it maps to the centre. Behind the
    // camera z and both half sizes are negative, which mirrors x and y; check the sign of z before
    // using them.
    if (halfHeight == 0.0f) return {0.5f, 0.5f, local.z};
    return {local.x / halfWidth * 0.5f + 0.5f, local.y / halfHeight * 0.5f + 0.5f, local.z};
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
    const Vector2 size = ScreenSize();
    return ViewportToWorldPoint({screen.x / size.x, screen.y / size.y, screen.z});
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    const Vector2 size = ScreenSize();
    const Vector3 v = WorldToViewportPoint(world);
    return {v.x * size.x, v.y * size.y, v.z};
}

Ray Camera::ViewportPointToRay(const Vector2& viewport) const {
    // Any positive depth gives the same direction; depth 0 would give the camera's position and a
    // zero vector to normalize.
    const Vector3 through = ViewportToWorldPoint({viewport.x, viewport.y, 1.0f});
    return {transform().position(), glm::normalize(through - transform().position())};
}

Ray Camera::ScreenPointToRay(const Vector2& pixels) const {
    const Vector2 size = ScreenSize();
    return ViewportPointToRay({pixels.x / size.x, pixels.y / size.y});
}

} // namespace engine

REGISTER_TYPE_NAMED(engine::Camera, "Camera") {
    using engine::Camera;
    type.Field("fieldOfView", &Camera::fieldOfView);
    type.Field("nearClipPlane", &Camera::nearClipPlane);
    type.Field("farClipPlane", &Camera::farClipPlane);
    type.Field("depth", &Camera::depth);
    type.Field("backgroundColor", &Camera::backgroundColor);
    type.Property("enabled", [](const Camera& c) { return c.enabled(); });
    type.Property("aspect", [](const Camera& c) { return c.aspect(); });
    type.Property("eulerAngles", [](const Camera& c) { return c.transform().eulerAngles(); });
    type.Operation("ResetAspect", &Camera::ResetAspect);
}
