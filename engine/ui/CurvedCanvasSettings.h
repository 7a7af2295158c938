#pragma once
// How far a world-space canvas bends around its viewer: `angle` degrees of arc across its width
// (0: flat). The bend is for drawing only; hit tests take the canvas as flat.

#include "engine/core/Component.h"

namespace engine {

class CurvedCanvasSettings : public Behaviour {
public:
    float angle = 90.0f; // degrees, 0..360

    void SetAngle(float degrees);
};

} // namespace engine
