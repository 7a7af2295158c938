#pragma once
// How far a world-space canvas bends around its viewer: `angle` degrees of arc across its width
// (0: flat).
//
// A bent canvas lies on a vertical cylinder (the axis along the canvas's up) whose arc through
// the canvas's rectangle is as long as the rectangle is wide: radius = width / angle. The axis
// stands that radius in front of the rectangle's middle, on the side the viewer faces it from
// (against the canvas's forward), so the canvas is concave towards its viewer: its middle stays
// where the flat canvas was and its edges come round towards the viewer. The picture keeps its
// lengths across the canvas's own plane; the layers in front of or behind it (elements at other
// depths along forward) lie on cylinders about the same axis, each point on the same line from
// the axis as its place on the canvas's own cylinder. A layer at or behind the axis, and a canvas
// whose rectangle has no width, stay flat. Drawing and the world ray test both use CanvasCurve.

#include "engine/core/Component.h"

#include <glm/glm.hpp>

#include <optional>

namespace engine {

class Canvas;

class CurvedCanvasSettings : public Behaviour {
public:
    float angle = 90.0f; // degrees, 0..360

    void SetAngle(float degrees);
};

// The cylinder of a bent root canvas. Canvas points are (x, y) in canvas units from the canvas's
// pivot along its right and up, at `depth` canvas units along its forward.
struct CanvasCurve {
    glm::vec3 origin{0.0f}; // the canvas's pivot
    glm::vec3 right{1, 0, 0}, up{0, 1, 0}, forward{0, 0, 1};
    float unit = 1.0f;   // world units per canvas unit
    float middle = 0.0f; // canvas x of the rectangle's middle, where the canvas is not moved
    float radius = 1.0f; // canvas units, at depth 0
    float angle = 0.0f;  // radians across the rectangle

    // A layer at this depth lies on the cylinder (else it stays flat).
    bool Bends(float depth) const { return radius + depth > 0.0f; }
    // The world point where the canvas point is drawn.
    glm::vec3 ToWorld(float x, float y, float depth) const;
    // The drawn surface's normal there, along the canvas's forward at its middle (away from the
    // viewer).
    glm::vec3 NormalAt(float x) const;

    struct Hit {
        float x = 0.0f, y = 0.0f; // the canvas point met, with x the nearest of its wraps to `near`
        glm::vec3 point{0.0f};
        float distance = 0.0f; // along the ray, in world units
    };
    // Where a ray meets the depth layer's cylinder from inside (the side the canvas is seen
    // from): the far crossing of the cylinder, as a viewer in front of the canvas looks.
    std::optional<Hit> IntersectRay(const glm::vec3& rayOrigin, const glm::vec3& direction, float depth,
                                    float near = 0.0f) const;

    // The canvas point of a world point, and the layer (whole canvas units along forward) a world
    // point belongs to, as the canvas is painted: each element goes to the layer of its middle.
    glm::vec2 CanvasPoint(const glm::vec3& world) const;
    long LayerOf(const glm::vec3& world) const;
};

class RectTransform;
// Where a world ray meets an element of a bent canvas as it is drawn: on its layer's cylinder,
// inside the element's rectangle as painted. Nothing when it misses; `flat` is set when the
// element's layer does not bend, for the caller to test the plane.
std::optional<CanvasCurve::Hit> IntersectCurved(const CanvasCurve& curve, const RectTransform& element,
                                                const glm::vec3& origin, const glm::vec3& direction,
                                                bool& flat);

// The curve of a world-space root canvas whose enabled CurvedCanvasSettings (on the canvas's own
// object) gives an angle above 0 and whose rectangle has a width; nothing when it is flat.
std::optional<CanvasCurve> CurveOf(const Canvas& root);

} // namespace engine
