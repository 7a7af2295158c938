// Easing functions against values worked out by hand, and the shape each one must have.

#include "engine/tween/Ease.h"

#include <gtest/gtest.h>

#include <cmath>

namespace engine {
namespace {

TEST(TweenEase, KnownValues) {
    struct Case {
        Ease ease;
        float t, value;
    };
    const Case cases[] = {
        {Ease::Linear, 0.3f, 0.3f},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::InQuad, 0.8f, 0.64f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::OutQuad, 0.2f, 0.36f},
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.5f, 0.5f},
        {Ease::InOutQuad, 0.75f, 0.875f},
        // The bounces touch 1 at t = 1/2.75, 2/2.75 and 2.5/2.75; in between they dip back.
        {Ease::OutBounce, 1.0f / 2.75f, 1.0f},
        {Ease::OutBounce, 2.0f / 2.75f, 1.0f},
        {Ease::OutBounce, 1.5f / 2.75f, 0.75f},
        {Ease::OutBounce, 0.2f, 7.5625f * 0.04f},
        {Ease::OutBounce, 2.25f / 2.75f, 0.9375f},
        // Spring: 1 - (1 - t) e^(-4t) cos(3 pi t) meets 1 at t = 1/6 and 1/2; at 1/3 the cosine is -1.
        {Ease::Spring, 1.0f / 6.0f, 1.0f},
        {Ease::Spring, 0.5f, 1.0f},
        {Ease::Spring, 1.0f / 3.0f, 1.0f + (2.0f / 3.0f) * std::exp(-4.0f / 3.0f)},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Evaluate(c.ease, c.t), c.value, 1e-5f)
            << "ease " << static_cast<int>(c.ease) << " t=" << c.t;
}

TEST(TweenEase, EveryEaseRunsFromZeroToOneAndClampsTime) {
    for (Ease ease :
         {Ease::Linear, Ease::InQuad, Ease::OutQuad, Ease::InOutQuad, Ease::OutBounce, Ease::Spring}) {
        SCOPED_TRACE(static_cast<int>(ease));
        EXPECT_EQ(Evaluate(ease, 0.0f), 0.0f);
        EXPECT_EQ(Evaluate(ease, 1.0f), 1.0f);
        EXPECT_EQ(Evaluate(ease, -2.0f), 0.0f);
        EXPECT_EQ(Evaluate(ease, 3.0f), 1.0f);
        // No jumps: small steps in time make small steps in value.
        for (float t = 0.0f; t < 1.0f; t += 0.001f)
            EXPECT_LT(std::abs(Evaluate(ease, t + 0.001f) - Evaluate(ease, t)), 0.02f) << t;
    }
}

TEST(TweenEase, QuadsRiseSteadilyAndOnlySpringOvershoots) {
    float peak = 0.0f;
    for (float t = 0.01f; t <= 1.0f; t += 0.01f) {
        for (Ease ease : {Ease::InQuad, Ease::OutQuad, Ease::InOutQuad})
            EXPECT_GT(Evaluate(ease, t), Evaluate(ease, t - 0.01f));
        EXPECT_LE(Evaluate(Ease::OutBounce, t), 1.0f + 1e-6f);
        peak = std::max(peak, Evaluate(Ease::Spring, t));
    }
    EXPECT_NEAR(peak, 1.206f, 0.005f);
}

} // namespace
} // namespace engine
