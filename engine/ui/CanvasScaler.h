#pragma once
// How a root overlay canvas scales with the screen: a constant factor, or from a reference
// resolution, matching the width (0), the height (1) or a blend of the two in log space.

#include "engine/core/Component.h"

#include <glm/glm.hpp>

#include <cstdint>

namespace engine {

enum class CanvasScaleMode : std::int32_t { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };

class CanvasScaler : public Behaviour {
public:
    CanvasScaleMode uiScaleMode = CanvasScaleMode::ConstantPixelSize;
    float scaleFactor = 1.0f; // ConstantPixelSize
    glm::vec2 referenceResolution{800.0f, 600.0f};
    float matchWidthOrHeight = 0.0f; // 0: width, 1: height

    // The factor for a screen of this many pixels; never 0, negative or not finite (1 then).
    float ScaleFor(glm::vec2 screenPixels) const;
};

} // namespace engine
