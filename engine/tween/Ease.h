#pragma once
// Easing functions over normalised time: t in [0, 1] maps to the eased fraction of the way from
// the start value to the end value (0 at t = 0, 1 at t = 1).

#include <cstdint>

namespace engine {

enum class Ease : std::uint8_t {
    Linear,
    InQuad,    // t^2
    OutQuad,   // 1 - (1 - t)^2
    InOutQuad, // 2t^2 up to the middle, mirrored after
    OutBounce, // four parabolic bounces settling on 1
    // A damped overshoot: 1 - (1 - t) e^(-4t) cos(3 pi t). The (1 - t) factor makes it end exactly
    // at 1; it first reaches 1 at t = 1/6, peaks near 1.21 (t = 0.28), and meets 1 again at t = 1/2
    // and 5/6.
    Spring,
};

// t is clamped to [0, 1]; the result may leave [0, 1] (Spring overshoots).
float Evaluate(Ease ease, float t);

} // namespace engine
