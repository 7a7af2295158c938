#pragma once
// A light: what it adds to a scene is read by the renderer; headless it is its settings.

#include "engine/core/Component.h"
#include "engine/math/Types.h"

namespace engine {

enum class LightType { Directional, Point, Spot };

class Light final : public Behaviour {
public:
    LightType type = LightType::Point;
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    float intensity = 1.0f;
    float range = 10.0f;     // point and spot lights, world units
    float spotAngle = 30.0f; // spot lights, full cone angle in degrees
};

} // namespace engine
