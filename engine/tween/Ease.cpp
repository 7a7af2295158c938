/*
 * Maps clamped time to an eased fraction and registers the curve names for the enum; the
 * registered numbers must follow the enum's order.
 */
#include "engine/tween/Ease.h"

#include "engine/math/Types.h"
#include "engine/scene/Registry.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// The arcs join at height 1 because n is d squared: at t = 1/d the first gives n/d^2 = 1, and the
// second starts from 0.25 + 0.75 = 1. The later arcs dip to 0.9375 and 0.984375.
float OutBounce(float t) {
    constexpr float n = 7.5625f;
    constexpr float d = 2.75f;
    if (t < 1.0f / d) return n * t * t;
    if (t < 2.0f / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

float Spring(float t) {
    return 1.0f - (1.0f - t) * std::exp(-4.0f * t) * std::cos(3.0f * math::Pi * t);
}

} // namespace

float Evaluate(Ease ease, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    switch (ease) {
    case Ease::Linear:
        return t;
    case Ease::InQuad:
        return t * t;
    case Ease::OutQuad:
        return t * (2.0f - t);
    case Ease::InOutQuad:
        return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
    case Ease::OutBounce:
        return OutBounce(t);
    case Ease::Spring:
        return Spring(t);
    }
    // A value outside the enum eases linearly.
    return t;
}

} // namespace engine

REGISTER_TYPE_NAMED(engine::Ease, "Ease") {
    type.Enum(
        {{"Linear", 0}, {"InQuad", 1}, {"OutQuad", 2}, {"InOutQuad", 3}, {"OutBounce", 4}, {"Spring", 5}});
}
