/*
 * Applies the rotation flags to rotatedRect on each update, sizing it from templateRect so that
 * the turned layout covers the template's area. A half turn needs no resizing and takes precedence
 * over the quarter turns. With no flag set, the last rotation and size stay.
 */
#include "app/ui/RectRotator.h"

#include "engine/math/Math.h"
#include "engine/scene/Registry.h"

namespace {

// Layout aspects between which the reference resolution goes from square to portrait.
constexpr float kWideAspect = 1.7f;
constexpr float kNarrowAspect = 1.3f;
constexpr glm::vec2 kWideReference{750.0f, 750.0f};
constexpr glm::vec2 kNarrowReference{750.0f, 1000.0f};

} // namespace

void RectRotator::Start() {
    if (parentCanvasScaler) startingScreenMatchValue = parentCanvasScaler->matchWidthOrHeight;
}

void RectRotator::Update() {
    if (TEST_MODE || !rotatedRect) return;
    auto& rotated = rotatedRect->transform();
    if (rotate180) {
        rotated.SetLocalEulerAngles({0.0f, 0.0f, 180.0f});
        return;
    }
    if ((!rotateRight && !rotateLeft) || !templateRect) return;
    const glm::vec2 size = templateRect->size();
    const float w = size.x, h = size.y;
    // A template without height has no aspect: the scaling is left as it is.
    if (parentCanvasScaler && h > 0.0f) {
        // Gives 0 at an aspect of 1.7 or wider and 1 at 1.3 or narrower. An aspect of 1.5 gives
        // 0.5, hence a reference of 750 by 875.
        const float g = engine::math::Clamp01((kWideAspect - w / h) / (kWideAspect - kNarrowAspect));
        parentCanvasScaler->referenceResolution = engine::math::Lerp(kWideReference, kNarrowReference, g);
    }
    // Width and height change places because the quarter turn swaps the axes: a 1600 by 900
    // template makes a rect 900 wide and 1600 high.
    rotatedRect->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, h);
    rotatedRect->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, w);
    // Right wins when both flags are set.
    rotated.SetLocalEulerAngles({0.0f, 0.0f, rotateRight ? -90.0f : 90.0f});
}

REGISTER_TYPE(RectRotator) {
    type.Field("parentCanvasScaler", &RectRotator::parentCanvasScaler);
    type.Field("templateRect", &RectRotator::templateRect);
    type.Field("rotatedRect", &RectRotator::rotatedRect);
    type.Field("rotateRight", &RectRotator::rotateRight);
    type.Field("rotateLeft", &RectRotator::rotateLeft);
    type.Field("rotate180", &RectRotator::rotate180);
    type.Field("TEST_MODE", &RectRotator::TEST_MODE);
    type.Field("startingScreenMatchValue", &RectRotator::startingScreenMatchValue);
}
