// Animation curves: Hermite evaluation and the JSON form used in content files.

#include "engine/math/AnimationCurve.h"

#include <limits>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace engine {
namespace {

using nlohmann::json;

// Checks curve evaluation against values worked out by hand, then the reading and writing of
// curves as JSON. A curve keeps its keys sorted by time and picks the segment around the asked
// time; inside it the two values and the two facing tangents give the result, and outside the keys
// the nearest end value holds. The JSON tests rely on that same sorting and on exact key
// comparison, and malformed input must give no curve and one precise message.
TEST(CurveEvaluate, EmptyAndSingleKey) {
    AnimationCurve empty;
    EXPECT_EQ(empty.Evaluate(-1), 0.0f);
    EXPECT_EQ(empty.Evaluate(0), 0.0f);
    EXPECT_EQ(empty.Evaluate(3), 0.0f);
    EXPECT_EQ(empty.length(), 0u);

    // The tangents of 3 and -3 must have no effect, because with one key there is no segment for
    // them to shape. Duration runs from the first key to the last, so it is 0.
    AnimationCurve one({{2.0f, 7.5f, 3.0f, -3.0f}});
    for (float t : {-10.0f, 2.0f, 2.5f, 100.0f})
        EXPECT_EQ(one.Evaluate(t), 7.5f) << "t=" << t;
    EXPECT_EQ(one.duration(), 0.0f);
}

TEST(CurveEvaluate, HitsKeysExactlyAndClampsOutside) {
    // Awkward values and steep tangents: the segment formula must still give back each key.
    AnimationCurve curve({{0.1f, 0.3f, 0, 5.0f}, {0.7f, -1.9f, -8.0f, 2.0f}, {3.3f, 0.123f, 1.0f, 0}});
    // Compared exactly and not within a tolerance: at the end of a segment, rounding in the
    // polynomial could otherwise miss the key's value by a last digit.
    for (const Keyframe& k : curve.keys())
        EXPECT_EQ(curve.Evaluate(k.time), k.value) << "t=" << k.time;
    EXPECT_EQ(curve.Evaluate(0.0f), 0.3f);
    EXPECT_EQ(curve.Evaluate(-50.0f), 0.3f);
    EXPECT_EQ(curve.Evaluate(3.4f), 0.123f);
    EXPECT_EQ(curve.Evaluate(1e9f), 0.123f);
    // Measured between the end keys, 3.3 - 0.1, and not from time 0.
    EXPECT_FLOAT_EQ(curve.duration(), 3.2f);
    EXPECT_EQ(curve.length(), 3u);
}

TEST(CurveEvaluate, KnownSegmentValues) {
    struct Case {
        // A key is written as time, value, in-tangent, out-tangent.
        Keyframe k0, k1;
        float t, value;
    };
    // For the second case s is 0.25, so 3 * 0.0625 - 2 * 0.015625 = 0.15625. The infinite tangent
    // in the last case has to be handled apart from the formula, where it would make the result
    // infinite.
    const Case cases[] = {
        // Zero tangents from 0 to 1 ease in and out: 3s^2 - 2s^3.
        {{0, 0, 0, 0}, {1, 1, 0, 0}, 0.5f, 0.5f},
        {{0, 0, 0, 0}, {1, 1, 0, 0}, 0.25f, 0.15625f},
        {{0, 0, 0, 0}, {1, 1, 0, 0}, 0.75f, 0.84375f},
        // Tangents are per second, so a longer segment must scale them: slope 1 over 10 s
        // from 0 to 10 is the straight line.
        {{0, 0, 0, 1}, {10, 10, 1, 0}, 2.5f, 2.5f},
        {{0, 0, 0, 1}, {10, 10, 1, 0}, 7.0f, 7.0f},
        // Out-tangent 2 on the left, flat on the right: 0.5 + 0.125 * 2.
        {{0, 0, 0, 2}, {1, 1, 0, 0}, 0.5f, 0.75f},
        // The left key's in-tangent and the right key's out-tangent play no part.
        {{0, 0, 99, 2}, {1, 1, 0, -99}, 0.5f, 0.75f},
        // Shifted and scaled segment, zero tangents: the midpoint is the mean.
        {{4, 10, 0, 0}, {6, 20, 0, 0}, 5.0f, 15.0f},
        // An infinite tangent holds the left value.
        {{0, 1, 0, std::numeric_limits<float>::infinity()}, {1, 3, 0, 0}, 0.5f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "t=" << c.t << " over [" << c.k0.time << ", " << c.k1.time << "]");
        EXPECT_NEAR(AnimationCurve({c.k0, c.k1}).Evaluate(c.t), c.value, 1e-5f);
    }
}

TEST(CurveEvaluate, SlopeFollowsTheTangents) {
    // The segment is 4 s long, so tangents used without scaling by its length would show slopes of
    // 0.75 and -0.5 in place of 3 and -2.
    AnimationCurve curve({{0, 0, 0, 3.0f}, {4, 1, -2.0f, 0}});
    // Small enough that the bend of the curve shifts the measured slope by less than the
    // tolerance, yet large enough that float rounding does not swamp the difference.
    const float h = 1e-3f;
    EXPECT_NEAR((curve.Evaluate(h) - curve.Evaluate(0)) / h, 3.0f, 0.01f);
    EXPECT_NEAR((curve.Evaluate(4) - curve.Evaluate(4 - h)) / h, -2.0f, 0.01f);
}

TEST(CurveEvaluate, Factories) {
    AnimationCurve linear = AnimationCurve::Linear(1, 2, 3, 8);
    // The step is exact in binary, so the loop lands on 3.0 itself and includes the last key.
    for (float t = 1.0f; t <= 3.0f; t += 0.125f)
        EXPECT_NEAR(linear.Evaluate(t), 2 + 3 * (t - 1), 1e-5f) << t;
    EXPECT_EQ(linear.Evaluate(0), 2.0f);
    EXPECT_EQ(linear.Evaluate(4), 8.0f);

    AnimationCurve ease = AnimationCurve::EaseInOut(0, 0, 2, 1);
    EXPECT_FLOAT_EQ(ease.Evaluate(1), 0.5f);
    // A tenth of the way in, the eased value is 3 * 0.01 - 2 * 0.001 = 0.028, below half of the
    // linear 0.1. At 1.8 it is 0.972.
    EXPECT_LT(ease.Evaluate(0.2f), 0.1f * 0.5f); // slower than linear at the start
    EXPECT_GT(ease.Evaluate(1.8f), 0.95f);

    AnimationCurve constant = AnimationCurve::Constant(0, 2, 7);
    for (float t : {-1.0f, 0.0f, 0.7f, 2.0f, 5.0f})
        EXPECT_EQ(constant.Evaluate(t), 7.0f);

    // A zero-length line must not divide by zero.
    AnimationCurve point = AnimationCurve::Linear(1, 2, 1, 5);
    // Both keys sit at time 1, so the slope between them has no finite value. Past that time the
    // later key's 5 holds.
    EXPECT_TRUE(std::isfinite(point.Evaluate(1)));
    EXPECT_EQ(point.Evaluate(2), 5.0f);
}

TEST(CurveEvaluate, KeysStaySortedAndEqualTimesStep) {
    AnimationCurve curve({{2, 20, 0, 0}, {0, 0, 0, 0}, {1, 10, 0, 0}});
    ASSERT_EQ(curve.length(), 3u);
    EXPECT_EQ(curve.keys()[0].time, 0.0f);
    EXPECT_EQ(curve.keys()[2].time, 2.0f);

    // AddKey returns the index where the key landed. With keys at 0, 1 and 2, a key at 1.5 becomes
    // index 2, and each later call counts the keys added before it.
    EXPECT_EQ(curve.AddKey(1.5f, 15), 2u);
    EXPECT_EQ(curve.AddKey(-1, -10), 0u);
    EXPECT_EQ(curve.AddKey(9, 90), 5u);
    // A second key at an existing time goes after it, making a step there.
    EXPECT_EQ(curve.AddKey(1, 50), 3u);
    for (std::size_t i = 1; i < curve.length(); ++i)
        EXPECT_LE(curve.keys()[i - 1].time, curve.keys()[i].time);
    // At the shared time the later key wins, so the value jumps from 10 to 50 there, while just
    // before it the curve is still close to 10.
    EXPECT_EQ(curve.Evaluate(1), 50.0f);
    EXPECT_NEAR(curve.Evaluate(0.9999f), 10.0f, 1e-3f);
    EXPECT_EQ(curve.Evaluate(-1), -10.0f);
}

TEST(CurveJson, ReadsBothKeyForms) {
    const json doc = json::parse(R"({"keys": [
        [0, 1, 0.5, 2],
        {"time": 1, "value": 3, "in": -1, "out": 4},
        [2, 5],
        {"time": 3, "value": 6}
    ]})");
    std::string error;
    auto curve = CurveFromJson(doc, error);
    ASSERT_TRUE(curve) << error;
    // Tangents that are left out, in either form, are read as 0.
    const std::vector<Keyframe> expected = {{0, 1, 0.5f, 2}, {1, 3, -1, 4}, {2, 5, 0, 0}, {3, 6, 0, 0}};
    EXPECT_EQ(curve->keys(), expected);
    EXPECT_EQ(curve->Evaluate(1), 3.0f);

    // An empty list is a valid curve that evaluates to 0, not an error.
    auto empty = CurveFromJson(json::parse(R"({"keys": []})"), error);
    ASSERT_TRUE(empty) << error;
    EXPECT_EQ(empty->Evaluate(5), 0.0f);
}

TEST(CurveJson, SortsKeysByTime) {
    std::string error;
    auto curve = CurveFromJson(json::parse(R"({"keys": [[2, 20], [0, 0], [1, 10]]})"), error);
    ASSERT_TRUE(curve) << error;
    ASSERT_EQ(curve->length(), 3u);
    EXPECT_EQ(curve->keys()[0].value, 0.0f);
    EXPECT_EQ(curve->keys()[1].value, 10.0f);
    EXPECT_EQ(curve->keys()[2].value, 20.0f);
}

TEST(CurveJson, RoundTrip) {
    // Values such as 1/3 and 1e-7 have no short exact decimal form, so equality after the round
    // trip shows that enough digits are written to restore each float.
    AnimationCurve curve({{0.1f, 0.2f, 0.3f, -0.4f}, {1.0f / 3, 1e-7f, 12345.678f, 0}, {2, -5, 0, 0.575f}});
    std::string error;
    auto back = CurveFromJson(json::parse(CurveToJson(curve).dump()), error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, curve);
}

TEST(CurveJson, RejectsMalformedInput) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Key numbers in the messages count from 0. A boolean is not taken as a number, a misspelt
    // field is reported and not skipped, and 1e300 is valid JSON but too large for a float.
    const Case cases[] = {
        {R"([])", R"(curve: expected an object with a "keys" array)"},
        {R"({})", R"(curve: expected a "keys" array)"},
        {R"({"keys": 3})", R"(curve: expected a "keys" array)"},
        {R"({"keys": [], "wrap": 1})", R"(curve: unknown field "wrap")"},
        {R"({"keys": [[0, 0], [1, 1], ["a", 2]]})", "curve key 2: expected a number for time"},
        {R"({"keys": [[0, "x"]]})", "curve key 0: expected a number for value"},
        {R"({"keys": [[true, 0]]})", "curve key 0: expected a number for time"},
        {R"({"keys": [[0, 0, 1, null]]})", "curve key 0: expected a number for out"},
        {R"({"keys": [[0, 0, 1]]})",
         "curve key 0: expected [time, value] or [time, value, in, out], got 3 numbers"},
        {R"({"keys": [[0]]})",
         "curve key 0: expected [time, value] or [time, value, in, out], got 1 numbers"},
        {R"({"keys": [[0, 0], 5]})", "curve key 1: expected an array or an object"},
        {R"({"keys": [{"time": 0}]})", "curve key 0: missing value"},
        {R"({"keys": [{"value": 0}]})", "curve key 0: missing time"},
        {R"({"keys": [{"time": 0, "value": 1, "inn": 0}]})", R"(curve key 0: unknown field "inn")"},
        {R"({"keys": [{"time": 0, "value": 1, "in": "fast"}]})", "curve key 0: expected a number for in"},
        {R"({"keys": [[1e300, 0]]})", "curve key 0: time is out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_FALSE(CurveFromJson(json::parse(c.text), error));
        // The whole text is compared, so changing the wording of a message means changing this
        // table.
        EXPECT_EQ(error, c.error);
    }
}

} // namespace
} // namespace engine
