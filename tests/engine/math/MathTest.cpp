// Scalar and vector helpers, and number text.

#include "engine/math/Math.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

namespace engine::math {
namespace {

// Compares component by component with an absolute tolerance, the bound included, so it suits
// values of about unit size. A NaN component fails, because comparisons with NaN are false.
// Returning an AssertionResult rather than a bool lets EXPECT_TRUE print both vectors on failure.
testing::AssertionResult Near(const Vector3& actual, const Vector3& expected, float tolerance = 1e-5f) {
    if (glm::all(glm::lessThanEqual(glm::abs(actual - expected), Vector3(tolerance))))
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not (" << expected.x << ", "
           << expected.y << ", " << expected.z << ")";
}

// ---- scalars

TEST(MathScalar, InterpolationHelpers) {
    EXPECT_EQ(Clamp01(-0.5f), 0.0f);
    EXPECT_EQ(Clamp01(0.25f), 0.25f);
    EXPECT_EQ(Clamp01(3.0f), 1.0f);

    EXPECT_FLOAT_EQ(InverseLerp(10, 20, 15), 0.5f);
    // A reversed range works because both differences change sign: (15 - 20) / (10 - 20) = 0.5.
    EXPECT_FLOAT_EQ(InverseLerp(20, 10, 15), 0.5f);
    EXPECT_EQ(InverseLerp(10, 20, 30), 1.0f);
    EXPECT_EQ(InverseLerp(10, 20, 0), 0.0f);
    // An empty range would divide 0 by 0; the rule is to answer 0, not NaN.
    EXPECT_EQ(InverseLerp(5, 5, 5), 0.0f);

    EXPECT_FLOAT_EQ(SmoothStep(0, 1, 0.5f), 0.5f);
    // The curve is t * t * (3 - 2t): 0.0625 * 2.5 = 0.15625. The third argument is the fraction
    // itself, not a value between the two ends as in GLSL's smoothstep, so the calls from 10 to 20
    // pass 0.5, not 15.
    EXPECT_FLOAT_EQ(SmoothStep(0, 1, 0.25f), 0.15625f);
    EXPECT_FLOAT_EQ(SmoothStep(10, 20, 0.5f), 15.0f);
    EXPECT_EQ(SmoothStep(10, 20, -1.0f), 10.0f);
    EXPECT_EQ(SmoothStep(10, 20, 2.0f), 20.0f);
}

TEST(MathScalar, RepeatAndPingPong) {
    // Repeat has a period of length, PingPong one of twice length. At t = 2, length 2, Repeat is
    // therefore back at 0 while PingPong stands at its peak of 2. Negative t continues the same
    // pattern: -0.5 gives 1.5 and 0.5.
    struct Case {
        float t, length, repeat, pingPong;
    };
    const Case cases[] = {
        {0.0f, 2.0f, 0.0f, 0.0f},  {1.0f, 2.0f, 1.0f, 1.0f},  {2.0f, 2.0f, 0.0f, 2.0f},
        {3.0f, 2.0f, 1.0f, 1.0f},  {5.5f, 2.0f, 1.5f, 1.5f},  {4.0f, 2.0f, 0.0f, 0.0f},
        {-0.5f, 2.0f, 1.5f, 0.5f}, {-3.0f, 2.0f, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "t=" << c.t << " length=" << c.length);
        EXPECT_NEAR(Repeat(c.t, c.length), c.repeat, 1e-6f);
        EXPECT_NEAR(PingPong(c.t, c.length), c.pingPong, 1e-6f);
    }
    // A hair below zero must wrap to the bottom of the range, not to length itself.
    float r = Repeat(-1e-9f, 1.0f);
    EXPECT_GE(r, 0.0f);
    // 1 - 1e-9 rounds to exactly 1 in float, so simply adding length to a negative remainder would
    // return length and break the half-open range. Hence the strict comparison.
    EXPECT_LT(r, 1.0f);
}

TEST(MathScalar, Angles) {
    struct Case {
        float current, target, delta;
    };
    // Results lie in (-180, 180]. A half turn is reported as +180 whichever way it is written, so
    // 0 to -180 gives 180, while 0 to 181 is shorter backwards and gives -179. Whole turns drop
    // out: 720 to 45 is 45.
    const Case cases[] = {
        {10, 350, -20}, {350, 10, 20},  {0, 180, 180}, {0, 540, 180},
        {0, -180, 180}, {0, 181, -179}, {720, 45, 45}, {-90, 90, 180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.current << " -> " << c.target);
        EXPECT_NEAR(DeltaAngle(c.current, c.target), c.delta, 1e-4f);
    }

    // Travel takes the short way through 0: from 350 to 10 the difference is +20, so a step of 5
    // gives 355, and in the other direction 10 goes down to 5.
    EXPECT_FLOAT_EQ(MoveTowardsAngle(350, 10, 5), 355.0f);
    EXPECT_FLOAT_EQ(MoveTowardsAngle(10, 350, 5), 5.0f);
    // A step of 30 covers the gap of 20, so the result is the target as passed in, 10, and not the
    // equivalent 370.
    EXPECT_EQ(MoveTowardsAngle(350, 10, 30), 10.0f);
}

TEST(MathScalar, MoveTowardsStopsAtTarget) {
    EXPECT_EQ(MoveTowards(0.0f, 10.0f, 3.0f), 3.0f);
    EXPECT_EQ(MoveTowards(10.0f, 0.0f, 3.0f), 7.0f);
    EXPECT_EQ(MoveTowards(0.0f, 10.0f, 20.0f), 10.0f);
    // A negative step moves away from the target, with nothing to stop it there: 0 heading for 10
    // goes to -1.
    EXPECT_EQ(MoveTowards(0.0f, 10.0f, -1.0f), -1.0f);
    EXPECT_EQ(MoveTowards(10.0f, 0.0f, -1.0f), 11.0f);

    EXPECT_TRUE(Near(MoveTowards(Zero, Vector3(3, 4, 0), 1.0f), Vector3(0.6f, 0.8f, 0)));
    // The distance is 5, so this step just reaches. Exact equality is asked for because arriving
    // must return the target itself, not a rounded sum.
    EXPECT_EQ(MoveTowards(Zero, Vector3(3, 4, 0), 5.0f), Vector3(3, 4, 0));
    EXPECT_EQ(MoveTowards(Zero, Vector3(3, 4, 0), 50.0f), Vector3(3, 4, 0));
    // Start and target coincide, so there is no direction to normalize; dividing by the zero
    // distance would give NaN.
    EXPECT_EQ(MoveTowards(One, One, 1.0f), One);
    EXPECT_TRUE(Near(MoveTowards(Zero, Vector3(0, 0, 2), -0.5f), Vector3(0, 0, -0.5f)));
}

TEST(MathScalar, Approximately) {
    // The tolerance has to grow with the operands but keep a floor near zero. A gap of 0.5 passes
    // at 1e6 while 0.001 fails at 1, and against 0, where a purely relative tolerance would shrink
    // away, 1e-7 still passes.
    EXPECT_TRUE(Approximately(1.0f, 1.0f + 1e-7f));
    EXPECT_TRUE(Approximately(0.0f, 1e-7f));
    EXPECT_TRUE(Approximately(1e6f, 1e6f + 0.5f));
    EXPECT_TRUE(Approximately(0.1f + 0.2f, 0.3f));
    EXPECT_FALSE(Approximately(1.0f, 1.001f));
    EXPECT_FALSE(Approximately(0.0f, 1e-4f));
    EXPECT_FALSE(Approximately(1e6f, 1e6f + 2.0f));
}

// ---- lerp

TEST(MathLerp, ClampedAgainstUnclamped) {
    struct Case {
        float t, clamped, unclamped;
    };
    // From 2 to 6.
    const Case cases[] = {{-1, 2, -2}, {0, 2, 2}, {0.25f, 3, 3}, {1, 6, 6}, {1.5f, 6, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "t=" << c.t);
        EXPECT_FLOAT_EQ(Lerp(2.0f, 6.0f, c.t), c.clamped);
        EXPECT_FLOAT_EQ(LerpUnclamped(2.0f, 6.0f, c.t), c.unclamped);

        Vector2 v2 = Lerp(Vector2(2, -2), Vector2(6, -6), c.t);
        EXPECT_FLOAT_EQ(v2.x, c.clamped);
        EXPECT_FLOAT_EQ(v2.y, -c.clamped);
        EXPECT_FLOAT_EQ(LerpUnclamped(Vector2(2, -2), Vector2(6, -6), c.t).y, -c.unclamped);

        EXPECT_TRUE(Near(Lerp(Vector3(2), Vector3(6), c.t), Vector3(c.clamped)));
        EXPECT_TRUE(Near(LerpUnclamped(Vector3(2), Vector3(6), c.t), Vector3(c.unclamped)));

        Color color = Lerp(Color(2, 2, 2, 0), Color(6, 6, 6, 1), c.t);
        EXPECT_FLOAT_EQ(color.r, c.clamped);
        // Alpha runs from 0 to 1 while the other channels run from 2 to 6, so (clamped - 2) / 4
        // recovers the clamped t that alpha should equal.
        EXPECT_FLOAT_EQ(color.a, (c.clamped - 2) / 4);
        EXPECT_FLOAT_EQ(LerpUnclamped(Color(2), Color(6), c.t).g, c.unclamped);
    }
}

TEST(MathLerp, EndsAreExact) {
    // a + (b - a) * t misses b at t = 1 for such values.
    const float a = 0.1f, b = 0.7f;
    EXPECT_EQ(Lerp(a, b, 1.0f), b);
    EXPECT_EQ(Lerp(a, b, 0.0f), a);
    // The z component shows the loss plainly: floats near 1e7 are 1 apart, so -3.3 - 1e7 rounds to
    // -10000003, and adding 1e7 back gives -3 instead of -3.3.
    EXPECT_EQ(Lerp(Vector3(a, -a, 1e7f), Vector3(b, 1e-7f, -3.3f), 1.0f), Vector3(b, 1e-7f, -3.3f));
    EXPECT_EQ(Lerp(Color(a, b, a, b), Color(b, a, 0.3f, 1), 1.0f), Color(b, a, 0.3f, 1));
}

// ---- vectors

TEST(MathVector, AngleBetweenDirections) {
    EXPECT_FLOAT_EQ(Angle(Right, Forward), 90.0f);
    EXPECT_FLOAT_EQ(Angle(Right, Left), 180.0f);
    EXPECT_FLOAT_EQ(Angle(Vector3(2, 0, 0), Vector3(1, 1, 0)), 45.0f);
    EXPECT_EQ(Angle(Up, Up * 3.0f), 0.0f);
    // A zero vector has no direction; the answer is defined as 0 rather than NaN.
    EXPECT_EQ(Angle(Zero, Up), 0.0f);
    // acos would round this to 0.
    EXPECT_NEAR(Angle(Right, Vector3(1, 1e-4f, 0)), 1e-4f * Rad2Deg, 1e-6f);
}

TEST(MathVector, Projection) {
    // The axis need not be unit length, since the dot product is divided by the axis's squared
    // length: 10 / 25 * 5 = 2.
    EXPECT_TRUE(Near(Project(Vector3(1, 2, 3), Vector3(0, 5, 0)), Vector3(0, 2, 0)));
    EXPECT_TRUE(Near(Project(Vector3(1, 1, 0), Vector3(2, 0, 2)), Vector3(0.5f, 0, 0.5f)));
    EXPECT_EQ(Project(Vector3(1, 2, 3), Zero), Zero);

    EXPECT_TRUE(Near(ProjectOnPlane(Vector3(1, 2, 3), Up * 5.0f), Vector3(1, 0, 3)));
    // With no plane to project on, the vector comes back unchanged, which agrees with Project
    // giving zero for a zero axis.
    EXPECT_EQ(ProjectOnPlane(Vector3(1, 2, 3), Zero), Vector3(1, 2, 3));
    Vector3 n(1, 2, -2);
    EXPECT_NEAR(glm::dot(ProjectOnPlane(Vector3(4, -1, 7), n), n), 0.0f, 1e-5f);
}

TEST(MathVector, OrthoNormalizeGivesAnOrthonormalPair) {
    struct Case {
        Vector3 normal, tangent;
        // Set when normal and tangent are parallel or one is zero, so that they span no plane. The
        // result must still be a unit, perpendicular pair, but which tangent is chosen is left
        // open.
        bool degenerate;
    };
    const Case cases[] = {
        {{0, 3, 0}, {1, 1, 0}, false}, {{1, 2, 3}, {-2, 0, 5}, false}, {{0, 0, 1}, {0.001f, 0, 1}, false},
        {{0, 2, 0}, {0, -5, 0}, true}, {{1, 1, 1}, {0, 0, 0}, true},   {{0, 0, 0}, {1, 0, 0}, true},
        {{1, 0, 0}, {1, 0, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "normal (" << c.normal.x << ", " << c.normal.y << ", " << c.normal.z << ") tangent ("
                     << c.tangent.x << ", " << c.tangent.y << ", " << c.tangent.z << ")");
        // Copies, because OrthoNormalize writes its results into both arguments and the checks
        // below still need the inputs.
        Vector3 n = c.normal, t = c.tangent;
        OrthoNormalize(n, t);
        EXPECT_NEAR(glm::length(n), 1.0f, 1e-5f);
        EXPECT_NEAR(glm::length(t), 1.0f, 1e-5f);
        EXPECT_NEAR(glm::dot(n, t), 0.0f, 1e-5f);
        // Normalizing a zero normal would yield NaN, so for that input only length and
        // perpendicularity are checked.
        if (glm::length(c.normal) > 0) {
            EXPECT_TRUE(Near(n, glm::normalize(c.normal)));
        }
        if (!c.degenerate) {
            // Still in the plane of the inputs, on the tangent's side of the normal.
            EXPECT_NEAR(glm::dot(t, glm::normalize(glm::cross(c.normal, c.tangent))), 0.0f, 1e-5f);
            // A flipped tangent would pass every check above; this one pins its sign.
            EXPECT_GT(glm::dot(t, c.tangent), 0.0f);
        }
    }
    Vector3 n(0, 3, 0), t(1, 1, 0);
    OrthoNormalize(n, t);
    EXPECT_TRUE(Near(n, Up));
    EXPECT_TRUE(Near(t, Right));
}

// ---- text

TEST(MathText, ShortestRoundTripText) {
    struct Case {
        float value;
        const char* text;
    };
    // Floats get the fewest digits that still identify the float: 0.1f + 0.2f gives the same float
    // as 0.3f, hence "0.3". Negative zero drops its sign.
    const Case cases[] = {
        {0.1f, "0.1"},        {5.0f, "5"},
        {0.575f, "0.575"},    {-1.25f, "-1.25"},
        {0.0f, "0"},          {-0.0f, "0"},
        {100.0f, "100"},      {16777216.0f, "16777216"},
        {1e20f, "1e+20"},     {1.0f / 3, "0.33333334"},
        {0.1f + 0.2f, "0.3"}, {1.5e-7f, "1.5e-07"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToText(c.value), c.text) << "for " << c.value;

    EXPECT_EQ(ToText(0.1), "0.1");
    EXPECT_EQ(ToText(5.0), "5");
    EXPECT_EQ(ToText(0.1 + 0.2), "0.30000000000000004");
    EXPECT_EQ(ToText(-0.0), "0");
    // Widening 0.1f keeps the float's exact value, which as a double is not the nearest to 0.1 and
    // needs 17 digits. Passing a float through the double overload therefore changes the text.
    EXPECT_EQ(ToText(static_cast<double>(0.1f)), "0.10000000149011612");
}

TEST(MathText, ReadsBackBitForBit) {
    // The largest float and the smallest subnormal cover both ends of the range. Negative zero is
    // left out since its text is "0", which reads back without the sign.
    const float values[] = {0.1f,
                            1.0f / 3,
                            3.14159265f,
                            -2.5e-30f,
                            6.02e23f,
                            123456.79f,
                            std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::denorm_min()};
    for (float v : values) {
        std::string text = ToText(v);
        // strtof rounds straight to float; reading a double first and narrowing it could round
        // twice.
        float back = std::strtof(text.c_str(), nullptr);
        EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0) << text;
    }
    double d = 2.0 / 3;
    EXPECT_EQ(std::strtod(ToText(d).c_str(), nullptr), d);
}

} // namespace
} // namespace engine::math
