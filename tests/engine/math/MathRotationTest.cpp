// Rotations in the engine's left-handed, Y-up, Z-forward conventions.

#include "engine/math/Math.h"

#include <cmath>

#include <gtest/gtest.h>

namespace engine::math {
namespace {

// Checks that rotations built from angles, axes or directions send known vectors where the
// left-handed convention says, and that angles read back describe the same rotation. Results are
// mostly judged by applying the quaternion to vectors and comparing each component within a
// tolerance, since a quaternion and its negative turn things alike. The helpers return assertion
// results, so a failure prints the actual vector or quaternion. Poles, parallel or opposite
// directions and zero vectors get cases of their own, because the usual formulas divide by
// something close to zero there.
testing::AssertionResult NearRotation(const Vector3& actual, const Vector3& expected,
                                      float tolerance = 1e-5f) {
    if (glm::all(glm::lessThanEqual(glm::abs(actual - expected), Vector3(tolerance))))
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not (" << expected.x << ", "
           << expected.y << ", " << expected.z << ")";
}

// Same rotation, judged by where it sends the axes, so q and -q agree.
testing::AssertionResult SameRotation(const Quaternion& actual, const Quaternion& expected,
                                      float tolerance = 1e-5f) {
    // Where the three axes go fixes a rotation completely, so agreement on all of them is enough.
    for (const Vector3& axis : {Right, Up, Forward}) {
        auto r = NearRotation(actual * axis, expected * axis, tolerance);
        if (!r) return r << " for axis (" << axis.x << ", " << axis.y << ", " << axis.z << ")";
    }
    return testing::AssertionSuccess();
}

// Used with ASSERT before the quaternion is applied, so a NaN is reported with the four parts and
// not as a puzzling vector mismatch.
testing::AssertionResult Finite(const Quaternion& q) {
    if (std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "not finite: " << q.w << " " << q.x << " " << q.y << " " << q.z;
}

// Difference of two angles on the circle, in [0, 180].
float CircleDistance(float a, float b) {
    // Taken the short way round: 359.9 and 0.1 differ by 359.8 directly, and 360 - 359.8 leaves
    // 0.2.
    float d = std::fmod(std::abs(a - b), 360.0f);
    return std::min(d, 360.0f - d);
}

TEST(MathEuler, AxesTurnClockwiseLookingAlongThem) {
    struct Case {
        Vector3 euler, in, out;
    };
    // The mixed cases fix the order of the turns. For (90, 90, 90) the Z turn takes Right to Up, X
    // takes Up to Forward and Y takes Forward back to Right. For (90, 90, 0), turning about Y
    // first would end at Right and not at Down.
    const Case cases[] = {
        {{0, 90, 0}, Forward, Right},
        {{0, 90, 0}, Right, Back},
        {{0, -90, 0}, Forward, Left},
        {{90, 0, 0}, Forward, Down},
        {{90, 0, 0}, Up, Forward},
        {{-90, 0, 0}, Forward, Up},
        {{0, 0, 90}, Right, Up},
        {{0, 0, 90}, Up, Left},
        {{0, 180, 0}, Forward, Back},
        // Z first, then X, then Y.
        {{90, 90, 0}, Forward, Down},
        {{0, 90, 90}, Right, Up},
        {{90, 0, 90}, Right, Forward},
        {{90, 90, 90}, Right, Right},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "Euler(" << c.euler.x << ", " << c.euler.y << ", " << c.euler.z << ")");
        EXPECT_TRUE(NearRotation(Euler(c.euler) * c.in, c.out));
        EXPECT_TRUE(NearRotation(Rotate(Euler(c.euler.x, c.euler.y, c.euler.z), c.in), c.out));
    }
    // The axis has length 5, so it must be normalized before use. A zero axis names no direction
    // and gives the identity.
    EXPECT_TRUE(SameRotation(AngleAxis(90, Vector3(0, 5, 0)), Euler(0, 90, 0)));
    EXPECT_TRUE(SameRotation(AngleAxis(-30, Right), Euler(-30, 0, 0)));
    EXPECT_EQ(AngleAxis(45, Zero), Identity());
}

TEST(MathEuler, ReadsBackKnownAngles) {
    struct Case {
        Vector3 in, out;
    };
    // An x of 120 is past the pole, so it reads back as 180 - 120 = 60 with y and z each turned by
    // 180. At the pole, (90, 30, 40) keeps only 30 - 40 = -10, which wraps to 350 with z at 0.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{10, 20, 30}, {10, 20, 30}},
        {{-10, 0, 0}, {350, 0, 0}},
        {{0, -90, 0}, {0, 270, 0}},
        {{0, 400, 0}, {0, 40, 0}},
        {{0, 0, -45}, {0, 0, 315}},
        {{45, 180, 270}, {45, 180, 270}},
        {{-60, 300, 12}, {300, 300, 12}},
        {{89, 1, 2}, {89, 1, 2}},
        // x past the pole reads back as the other solution.
        {{180, 0, 0}, {0, 180, 180}},
        {{120, 10, 20}, {60, 190, 200}},
        // At the poles z folds into y: y - z looking straight down, y + z straight up.
        {{90, 30, 0}, {90, 30, 0}},
        {{90, 30, 40}, {90, 350, 0}},
        {{-90, 10, 10}, {270, 20, 0}},
        {{270, 30, 40}, {270, 70, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Euler(" << c.in.x << ", " << c.in.y << ", " << c.in.z << ")");
        Vector3 e = EulerAngles(Euler(c.in));
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(e[i], 0.0f);
            // The upper end is excluded. A tiny negative angle plus 360 can round to exactly 360
            // in float, so wrapping has to allow for that.
            EXPECT_LT(e[i], 360.0f);
            // Compared on the circle, because an expected 0 may come back as a value just below
            // 360.
            EXPECT_LT(CircleDistance(e[i], c.out[i]), 2e-3f) << "component " << i << " is " << e[i];
        }
    }
    // Scale does not change the rotation a quaternion stands for.
    Vector3 scaled = EulerAngles(Euler(10, 20, 30) * 3.0f);
    // The quaternion was multiplied by 3, so reading its angles must not assume unit length.
    EXPECT_TRUE(NearRotation(scaled, Vector3(10, 20, 30), 1e-3f));
}

TEST(MathEuler, RoundTripsIncludingThePoles) {
    // The values crowd around 90 and -90, where reading the angles changes from the general case
    // to the pole case and precision is lowest.
    const float xs[] = {0,       30, -45,      60,  89,  89.9f, 89.999f, 90,
                        90.001f, 91, -89.999f, -90, 135, 180,   270,     359};
    const float ys[] = {0, 15, 90, 180, 270, 359.5f};
    const float zs[] = {0, 45, -90, 179, 181};
    for (float x : xs) {
        for (float y : ys) {
            for (float z : zs) {
                SCOPED_TRACE(testing::Message() << "Euler(" << x << ", " << y << ", " << z << ")");
                Quaternion q = Euler(x, y, z);
                Vector3 e = EulerAngles(q);
                ASSERT_TRUE(std::isfinite(e.x) && std::isfinite(e.y) && std::isfinite(e.z));
                for (int i = 0; i < 3; ++i) {
                    EXPECT_GE(e[i], 0.0f);
                    EXPECT_LT(e[i], 360.0f);
                }
                // Rotations are compared, not angles, because different triples can name the same
                // rotation, as with every x beyond 90.
                EXPECT_TRUE(SameRotation(Euler(e), q, 2e-5f));
            }
        }
    }
}

TEST(MathRotation, LookRotationFacesTheTarget) {
    struct Case {
        Vector3 forward, up;
    };
    const Case cases[] = {
        {Forward, Up},
        {Right, Up},
        {{1, 1, 1}, Up},
        {{0, -1, 0.01f}, Up},
        {{3, 0, -4}, Up},
        {Forward, Right},
        {{1, 2, 3}, {0, 1, 0.5f}},
        {{0, 0, 5}, {0, 10, 0}},
        {{-1, 0.2f, 0}, {0.3f, 1, -0.2f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "forward (" << c.forward.x << ", " << c.forward.y << ", " << c.forward.z << ")");
        Quaternion q = LookRotation(c.forward, c.up);
        Vector3 f = glm::normalize(c.forward);
        EXPECT_NEAR(glm::length(q), 1.0f, 1e-5f);
        EXPECT_TRUE(NearRotation(q * Forward, f));
        // Up is the given up with its part along forward taken away.
        Vector3 expectedUp = glm::normalize(c.up - f * glm::dot(c.up, f));
        // The tolerance is looser here. When forward is almost opposite to up, as in (0, -1,
        // 0.01), the part of up that remains is about 0.01 long, and normalizing it enlarges
        // rounding errors about a hundredfold.
        EXPECT_TRUE(NearRotation(q * Up, expectedUp, 1e-4f));
    }
    EXPECT_TRUE(SameRotation(LookRotation(Right), Euler(0, 90, 0)));
    EXPECT_TRUE(SameRotation(LookRotation(Back), Euler(0, 180, 0)));
    // Looking down is a positive turn about X, and this direction lies 45 degrees below Forward.
    // In the next check the top tips towards Right, which is a negative turn about Z.
    EXPECT_TRUE(SameRotation(LookRotation(Vector3(0, -1, 1)), Euler(45, 0, 0)));
    EXPECT_TRUE(SameRotation(LookRotation(Forward, Right), Euler(0, 0, -90)));
}

TEST(MathRotation, LookRotationDegenerateInputsStayFinite) {
    // With no forward there is nothing to face, so the result is the identity whatever up is
    // given.
    EXPECT_EQ(LookRotation(Zero), Identity());
    EXPECT_EQ(LookRotation(Zero, Right), Identity());
    struct Case {
        Vector3 forward, up;
    };
    const Case cases[] = {
        {Up, Up},
        {Down, Up},
        {{0, 7, 0}, {0, 2, 0}},
        {Forward, Zero},
        {Right, Right * -3.0f},
        {{0, 1, 1e-9f}, Up},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "forward (" << c.forward.x << ", " << c.forward.y << ", " << c.forward.z << ")");
        Quaternion q = LookRotation(c.forward, c.up);
        ASSERT_TRUE(Finite(q));
        // An up that is zero or parallel to forward leaves the roll open, so only the facing
        // direction is checked. It must still be right, since falling back to the identity would
        // not be enough.
        EXPECT_TRUE(NearRotation(q * Forward, glm::normalize(c.forward)));
    }
}

TEST(MathRotation, FromToRotationTurnsTheShortestWay) {
    struct Case {
        Vector3 from, to;
    };
    const Case cases[] = {
        {Forward, Right},
        {Up, Up},
        {Up, Down},
        {Right, Left},
        {Forward, Back},
        {{1, 2, 3}, {-1, -2, -3}},
        {{2, 0, 0}, {0.999f, 0.001f, 0}},
        {{1, 0, 0}, {-1, 1e-4f, 0}},
        {{1, 1, 0}, {0, 0, -3}},
        {{0, 0, 1}, {0, 0, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.from.x << ", " << c.from.y << ", " << c.from.z << ") -> ("
                                        << c.to.x << ", " << c.to.y << ", " << c.to.z << ")");
        Quaternion q = FromToRotation(c.from, c.to);
        ASSERT_TRUE(Finite(q));
        EXPECT_NEAR(glm::length(q), 1.0f, 1e-5f);
        EXPECT_TRUE(NearRotation(q * glm::normalize(c.from), glm::normalize(c.to), 1e-4f));
        // The scalar part is the cosine of half the angle, so 0.7071 gives 90 degrees. The
        // absolute value treats q and -q alike, and the limit of 1 keeps acos from returning NaN
        // when rounding lifts the value slightly above 1.
        float turned = 2.0f * std::acos(std::min(1.0f, std::abs(q.w))) * Rad2Deg;
        // Reaching the target is not enough: a half turn about the line midway between Forward and
        // Right also sends one to the other, but by 180 degrees and not 90.
        EXPECT_NEAR(turned, Angle(c.from, c.to), 0.05f);
    }
    // Nearly opposite: the small turn off 180 degrees must survive rounding.
    EXPECT_TRUE(NearRotation(FromToRotation(Right, Vector3(-1, 1e-4f, 0)) * Right,
                             glm::normalize(Vector3(-1, 1e-4f, 0)), 1e-7f));
    // A zero vector has no direction to turn from or to, so either one gives the identity.
    EXPECT_EQ(FromToRotation(Zero, Up), Identity());
    EXPECT_EQ(FromToRotation(Up, Zero), Identity());
}

TEST(MathRotation, AngleBetweenRotations) {
    EXPECT_NEAR(Angle(Identity(), Euler(0, 90, 0)), 90.0f, 1e-4f);
    // Headings of 10 and 350 lie 20 degrees apart across 0, not 340. The next line shows that a
    // negated quaternion counts as the same rotation.
    EXPECT_NEAR(Angle(Euler(0, 10, 0), Euler(0, 350, 0)), 20.0f, 1e-4f);
    EXPECT_NEAR(Angle(Euler(30, 0, 0), -Euler(30, 0, 0)), 0.0f, 1e-4f);
    EXPECT_NEAR(Angle(Euler(0, 0, 0), Euler(0, 180, 0)), 180.0f, 1e-4f);
    // An extra turn of 25 degrees is measured as 25 whatever the starting rotation or the axis.
    EXPECT_NEAR(Angle(Euler(20, 30, 40), Euler(20, 30, 40) * AngleAxis(25, Vector3(1, 2, 3))), 25.0f, 1e-3f);
    // acos would read this as 0.
    EXPECT_NEAR(Angle(Identity(), AngleAxis(0.01f, Up)), 0.01f, 1e-4f);
}

TEST(MathRotation, SlerpEndsMidpointAndClamping) {
    const Quaternion a = Euler(0, 0, 0), b = Euler(0, 90, 0);
    EXPECT_TRUE(SameRotation(Slerp(a, b, 0.0f), a));
    EXPECT_TRUE(SameRotation(Slerp(a, b, 1.0f), b));
    EXPECT_TRUE(SameRotation(Slerp(a, b, 0.5f), Euler(0, 45, 0)));
    EXPECT_TRUE(SameRotation(Slerp(a, b, 0.25f), Euler(0, 22.5f, 0)));
    EXPECT_TRUE(SameRotation(Slerp(a, b, -1.0f), a));
    EXPECT_TRUE(SameRotation(Slerp(a, b, 3.0f), b));
    // Without clamping, t carries on along the same arc: 2 gives twice the 90 degrees, and -0.5
    // gives 45 degrees the other way.
    EXPECT_TRUE(SameRotation(SlerpUnclamped(a, b, 2.0f), Euler(0, 180, 0), 1e-4f));
    EXPECT_TRUE(SameRotation(SlerpUnclamped(a, b, -0.5f), Euler(0, -45, 0), 1e-4f));
    // -b is the same rotation; the result must still take the short way.
    EXPECT_TRUE(SameRotation(Slerp(a, -b, 0.5f), Euler(0, 45, 0)));
    // Halfway from 350 to 10 is 0, so the path crosses the wrap and does not go round through 180.
    EXPECT_TRUE(SameRotation(Slerp(Euler(0, 350, 0), Euler(0, 10, 0), 0.5f), Identity()));
    EXPECT_NEAR(glm::length(Slerp(Euler(10, 20, 30), Euler(-40, 70, 5), 0.3f)), 1.0f, 1e-5f);
}

TEST(MathRotation, RotateTowardsStepsAndStops) {
    const Quaternion from = Identity(), to = Euler(0, 90, 0);
    EXPECT_TRUE(SameRotation(RotateTowards(from, to, 30), Euler(0, 30, 0)));
    EXPECT_TRUE(SameRotation(RotateTowards(from, to, 0), from));
    EXPECT_TRUE(SameRotation(RotateTowards(from, to, 90), to));
    // A step larger than the remaining angle returns the target itself, which is why exact
    // equality can be asked for here and not for the step of exactly 90 above.
    EXPECT_EQ(RotateTowards(from, to, 500), to);
    // The two headings are 30 degrees apart across 0, so a step of 10 from 350 ends at 0.
    EXPECT_TRUE(SameRotation(RotateTowards(Euler(0, 350, 0), Euler(0, 20, 0), 10), Identity()));
}

TEST(MathRotation, TrsScalesThenRotatesThenMoves) {
    Matrix4x4 m = TRS(Vector3(1, 2, 3), Euler(0, 90, 0), Vector3(1, 2, 3));
    // (1, 1, 1) scaled is (1, 2, 3); turning right sends (x, y, z) to (z, y, -x).
    Vector4 p = m * Vector4(1, 1, 1, 1);
    // The turn makes (1, 2, 3) into (3, 2, -1), and adding the position (1, 2, 3) gives (4, 4, 2).
    // A different order of the three parts would give another point.
    EXPECT_TRUE(NearRotation(Vector3(p), Vector3(4, 4, 2)));
    EXPECT_FLOAT_EQ(p.w, 1.0f);
    // With w at 0 the position is not added: Forward is scaled to length 3 and turned to Right.
    Vector4 direction = m * Vector4(0, 0, 1, 0);
    EXPECT_TRUE(NearRotation(Vector3(direction), Vector3(3, 0, 0)));
    EXPECT_EQ(TRS(Zero, Identity(), One), Matrix4x4(1.0f));
}

} // namespace
} // namespace engine::math
