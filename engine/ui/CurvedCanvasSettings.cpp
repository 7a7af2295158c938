/*
 * Bends a world-space canvas around a vertical cylinder and finds where rays meet the bent
 * surface. CurveOf captures the canvas's frame, radius and scale in a CanvasCurve, whose methods
 * then convert between canvas units and world space. IntersectCurved uses that curve to test one
 * element: it picks the element's depth layer, hits the cylinder there, and checks the hit against
 * the element's outline in flat canvas coordinates. Lengths stay in canvas units until they are
 * multiplied by unit.
 */
#include "engine/ui/CurvedCanvasSettings.h"

#include "engine/core/SceneObject.h"
#include "engine/scene/Registry.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace engine {

void CurvedCanvasSettings::SetAngle(float degrees) {
    angle = std::clamp(degrees, 0.0f, 360.0f);
}

glm::vec3 CanvasCurve::ToWorld(float x, float y, float depth) const {
    // Distance from the middle becomes arc length, so widths are kept at depth 0. With a radius of
    // 100, x 157 units right of the middle turns by about 90 degrees.
    const float theta = (x - middle) / radius;
    const float r = radius + depth;
    // The axis lies one radius behind the canvas's middle, so at depth 0 the middle column stays
    // where the flat canvas has it and the sides curl back.
    const glm::vec3 axis = origin + (right * middle - forward * radius) * unit;
    return axis + (right * (std::sin(theta) * r) + forward * (std::cos(theta) * r) + up * y) * unit;
}

glm::vec3 CanvasCurve::NormalAt(float x) const {
    const float theta = (x - middle) / radius;
    return right * std::sin(theta) + forward * std::cos(theta);
}

std::optional<CanvasCurve::Hit> CanvasCurve::IntersectRay(const glm::vec3& rayOrigin,
                                                          const glm::vec3& direction, float depth,
                                                          float near) const {
    if (!Bends(depth)) return std::nullopt;
    const float r = (radius + depth) * unit;
    const glm::vec3 axis = origin + (right * middle - forward * radius) * unit;
    // Across the axis: the ray's parts along right and forward.
    const glm::vec3 o = rayOrigin - axis;
    const glm::vec2 o2(glm::dot(o, right), glm::dot(o, forward));
    const glm::vec2 d2(glm::dot(direction, right), glm::dot(direction, forward));
    const float a = glm::dot(d2, d2);
    if (!(a > 1e-12f)) return std::nullopt; // along the axis
    // The quadratic is a*t^2 + 2*b*t + c = 0; with b halved this way, the factors 4 and 2 drop out
    // of the discriminant and the root.
    const float b = glm::dot(o2, d2), c = glm::dot(o2, o2) - r * r;
    const float disc = b * b - a * c;
    if (!(disc >= 0.0f)) return std::nullopt;
    // The far crossing is where the ray leaves the cylinder, going outwards: the inner face.
    const float t = (-b + std::sqrt(disc)) / a;
    // When even the far crossing is negative, the whole cylinder is behind the ray's start.
    if (!(t >= 0.0f)) return std::nullopt;
    const glm::vec2 at = o2 + d2 * t;
    Hit hit;
    // One full turn in canvas units. With a radius of 100 it is about 628, so a raw x of -20 with
    // near at 600 moves up one turn to about 608.
    const float turn = 2.0f * std::numbers::pi_v<float> * radius;
    // The right part goes first, so angle 0 points along forward, matching ToWorld.
    hit.x = middle + std::atan2(at.x, at.y) * radius;
    // A canvas wider than its cylinder's round (content past its rectangle) wraps.
    hit.x += std::round((near - hit.x) / turn) * turn;
    hit.point = rayOrigin + direction * t;
    hit.y = glm::dot(hit.point - origin, up) / unit;
    // t counts lengths of direction, which need not be normalised; this makes it a world distance.
    hit.distance = t * glm::length(direction);
    return hit;
}

glm::vec2 CanvasCurve::CanvasPoint(const glm::vec3& world) const {
    return {glm::dot(world - origin, right) / unit, glm::dot(world - origin, up) / unit};
}

long CanvasCurve::LayerOf(const glm::vec3& world) const {
    const float d = glm::dot(world - origin, forward) / unit;
    // Depth is rounded to whole canvas units, so elements at 1.8 and 2.3 share layer 2. lround has
    // no defined result for NaN or infinity, hence the 0.
    return std::isfinite(d) ? std::lround(d) : 0;
}

std::optional<CanvasCurve::Hit> IntersectCurved(const CanvasCurve& curve, const RectTransform& element,
                                                const glm::vec3& origin, const glm::vec3& direction,
                                                bool& flat) {
    const std::array<glm::vec3, 4> corners = element.GetWorldCorners();
    // Corners 0 and 2 are opposite, so their average is the element's centre.
    const long layer = curve.LayerOf((corners[0] + corners[2]) * 0.5f);
    // Set before any return, so the caller can tell an element that is not bent from one the ray
    // missed.
    flat = !curve.Bends(static_cast<float>(layer));
    if (flat) return std::nullopt;
    // The rectangle as painted: its corners seen straight along the canvas's forward.
    std::array<glm::vec2, 4> q;
    for (int i = 0; i < 4; ++i)
        q[i] = curve.CanvasPoint(corners[i]);
    const glm::vec2 centre = (q[0] + q[2]) * 0.5f;
    auto hit = curve.IntersectRay(origin, direction, static_cast<float>(layer), centre.x);
    if (!hit) return std::nullopt;
    const glm::vec2 p(hit->x, hit->y);
    auto cross = [](glm::vec2 a, glm::vec2 b) { return a.x * b.y - a.y * b.x; };
    // Adds up to twice the signed area. Its sign is the winding, and multiplying by it below makes
    // the inside test work for mirrored elements too; a point exactly on an edge counts as inside.
    float area = 0.0f;
    for (int i = 0; i < 4; ++i)
        area += cross(q[i], q[(i + 1) % 4]);
    if (!(std::abs(area) > 1e-12f)) return std::nullopt; // shrunk away
    for (int i = 0; i < 4; ++i)
        if (cross(q[(i + 1) % 4] - q[i], p - q[i]) * area < 0.0f) return std::nullopt;
    return hit;
}

std::optional<CanvasCurve> CurveOf(const Canvas& root) {
    if (root.renderMode != CanvasRenderMode::WorldSpace) return std::nullopt;
    const SceneObject& object = root.sceneObject();
    const auto* settings = object.GetComponent<CurvedCanvasSettings>();
    if (!settings || !settings->isActiveAndEnabled() || settings->destroyRequested()) return std::nullopt;
    // Clamped again because the field can be set without going through SetAngle.
    const float angle = glm::radians(std::clamp(settings->angle, 0.0f, 360.0f));
    const auto* rect = object.GetComponent<RectTransform>();
    if (!(angle > 0.0f) || !rect) return std::nullopt;
    const UiRect r = rect->rect();
    const Transform& frame = object.transform();
    CanvasCurve curve;
    // The x scale alone serves as world units per canvas unit, for height and depth as well.
    curve.unit = std::abs(frame.lossyScale().x);
    if (!(r.width > 0.0f) || !(curve.unit > 0.0f) || !std::isfinite(curve.unit) || !std::isfinite(r.width))
        return std::nullopt;
    curve.origin = frame.position();
    curve.right = glm::normalize(frame.right());
    curve.up = glm::normalize(frame.up());
    curve.forward = glm::normalize(frame.forward());
    curve.middle = r.center().x;
    // Makes the arc as long as the rectangle is wide: a width of 1000 at 180 degrees gives a
    // radius of about 318.
    curve.radius = r.width / angle;
    curve.angle = angle;
    return curve;
}

REGISTER_TYPE(CurvedCanvasSettings) {
    type.Field("angle", &CurvedCanvasSettings::angle);
    type.Operation("SetAngle", &CurvedCanvasSettings::SetAngle);
}

} // namespace engine
