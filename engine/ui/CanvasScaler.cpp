/*
 * Turns a screen size into one scale factor, either the constant or a blend of the width and
 * height ratios, and falls back to 1 for unusable input.
 */
#include "engine/ui/CanvasScaler.h"

#include "engine/scene/Registry.h"

#include <algorithm>
#include <cmath>

namespace engine {

float CanvasScaler::ScaleFor(glm::vec2 screen) const {
    float scale = scaleFactor;
    if (uiScaleMode == CanvasScaleMode::ScaleWithScreenSize) {
        if (!(referenceResolution.x > 0.0f && referenceResolution.y > 0.0f && screen.x > 0.0f &&
              screen.y > 0.0f))
            return 1.0f;
        // Blended in log space, so that half way between a factor of 2 and one of 0.5 is 1.
        const float w = std::log2(screen.x / referenceResolution.x);
        const float h = std::log2(screen.y / referenceResolution.y);
        // For a 1600 by 600 screen against 800 by 600, w is 1 and h is 0; a match of 0.5 gives
        // 2^0.5, about 1.41.
        const float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
        scale = std::exp2(std::lerp(w, h, match));
    }
    // Also catches a constant scaleFactor that is zero, negative or NaN.
    return std::isfinite(scale) && scale > 0.0f ? scale : 1.0f;
}

REGISTER_TYPE(CanvasScaleMode) {
    type.Enum({{"ConstantPixelSize", 0}, {"ScaleWithScreenSize", 1}});
}

REGISTER_TYPE(CanvasScaler) {
    type.Field("uiScaleMode", &CanvasScaler::uiScaleMode);
    type.Field("scaleFactor", &CanvasScaler::scaleFactor);
    type.Field("referenceResolution", &CanvasScaler::referenceResolution);
    type.Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight);
}

} // namespace engine
