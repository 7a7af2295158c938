#pragma once
// The sky behind a scene: the renderer fills what the scene leaves empty with a gradient from
// `ground` (straight down) through `horizon` to `zenith` (straight up), and a sun's glow around
// `sunDirection` (towards the sun, world space; glow 0 leaves it out). The first enabled one in
// the world is the sky; without one the camera's background colour shows. Headless it is its
// settings.

#include "engine/core/Component.h"
#include "engine/math/Types.h"

namespace engine {

class SkyGradient final : public Behaviour {
public:
    Color zenith{0.22f, 0.48f, 0.88f, 1.0f};
    Color horizon{0.74f, 0.87f, 0.98f, 1.0f};
    Color ground{0.52f, 0.62f, 0.72f, 1.0f};
    Vector3 sunDirection{0.3f, 0.6f, 0.75f};
    float sunGlow = 0.35f;
};

} // namespace engine
