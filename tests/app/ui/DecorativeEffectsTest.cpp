// The decorative UI effects: the float-and-bob depth tween, the curve glide between two objects,
// the portrait rotator with its aspect-fitted scaling, and the sprite dance.

#include "app/ui/ARUI_FloatEffect.h"
#include "app/ui/AtomDotBlender.h"
#include "app/ui/RectRotator.h"
#include "app/ui/SpriteDanceBouncer.h"
#include "tests/TestFrame.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/math/Math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Gives each test its own world and a way to watch a value frame by frame. An effect that
// overshoots for a moment is caught this way, where a look at the end value would miss it.
class DecorativeEffects : public ::testing::Test {
protected:
    // Steps `seconds` of real time, tracking the range `read` gives over them.
    template <class Read>
    std::pair<float, float> RangeOver(float seconds, Read read) {
        // The value before the first step belongs to the range. A float that starts at 0 and moves
        // to negative z can therefore be checked for a high end of exactly 0.
        float lo = read(), hi = lo;
        for (int i = 0, n = static_cast<int>(std::lround(seconds / kFrame)); i < n; ++i) {
            world.Step(kFrame);
            lo = std::min(lo, read());
            hi = std::max(hi, read());
        }
        return {lo, hi};
    }
    engine::World world;
};

TEST_F(DecorativeEffects, FloatComesForwardBobsAndSinksBackForGood) {
    struct Case {
        const char* name;
        float sinkAfter; // seconds after creation
        bool bobbed;
    };
    for (const Case c :
         {Case{"sink during the bob", 5.0f, true}, Case{"sink during the float", 1.0f, false}}) {
        SCOPED_TRACE(c.name);
        auto* object = engine::SceneObject::Create("Balloon");
        // The z of 50 is there to be overwritten: the effect puts the object at its start depth on
        // creation. The x of 3 must come through the whole run untouched.
        object->transform().SetLocalPosition({3.0f, 4.0f, 50.0f});
        auto* effect = object->AddComponent<ARUI_FloatEffect>(); // floats at creation, from startZ 0
        auto z = [&] { return object->transform().localPosition().z; };
        EXPECT_EQ(z(), 0.0f);
        if (c.bobbed) {
            auto [lo, hi] = RangeOver(3.0f, z);
            EXPECT_EQ(hi, 0.0f);
            EXPECT_NEAR(lo, -100.0f, 1e-3f);
            // The float takes the first 3 s, so the 2 s left in this case show the bob alone,
            // between -100 and -120.
            std::tie(lo, hi) = RangeOver(c.sinkAfter - 3.0f, z);
            EXPECT_NEAR(hi, -100.0f, 0.01f);
            EXPECT_NEAR(lo, -120.0f, 0.01f);
        } else {
            world.Run(static_cast<int>(std::lround(c.sinkAfter / kFrame)), kFrame);
            // One second into the three-second float the object is on its way, so the sink has to
            // start from a depth that is neither end.
            EXPECT_LT(z(), 0.0f);
            EXPECT_GT(z(), -100.0f);
        }
        effect->StartSink();
        // One frame more than the 3 s of the sink, so that the final position has been written
        // when it is checked.
        world.Run(static_cast<int>(std::lround(3.0f / kFrame)) + 1, kFrame);
        EXPECT_NEAR(z(), 0.0f, 1e-4f);
        auto [lo, hi] = RangeOver(3.0f, z);
        // An exact comparison on purpose: after the sink the depth may not change at all, not even
        // by a rounding step.
        EXPECT_EQ(lo, hi) << "no bob resumes";
        EXPECT_EQ(object->transform().localPosition().x, 3.0f);
        engine::SceneObject::Destroy(object);
        world.Step(kFrame);
    }
}

TEST_F(DecorativeEffects, BlendGlidesInRealTimeAndFollowsMovingEnds) {
    auto* from = engine::SceneObject::Create("From");
    auto* to = engine::SceneObject::Create("To");
    to->transform().SetPosition({10.0f, 0.0f, 0.0f});
    auto* dot = engine::SceneObject::Create("Dot")->AddComponent<AtomDotBlender>();
    // The two curves end at different values, 1 and 2, so the final position shows which of them a
    // blend used.
    dot->DotsToButtonsCurve = engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    dot->DotsFromButtonsCurve = engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 2.0f); // overshoots
    auto x = [&] { return dot->transform().position().x; };
    world.Step(kFrame);
    engine::Time::SetTimeScale(0.25f);

    dot->StartBlend(from, to, true, 0.5f);
    EXPECT_TRUE(dot->isToButtons);
    // 14 frames are 0.23 s of a 0.5 s blend. A frame moves the dot 10 / 30 = 0.33 units, so the
    // tolerance is about one frame; on scaled time x would be only about 1.2.
    world.Run(14, kFrame);
    EXPECT_NEAR(x(), 5.0f, 0.4f) << "half-way after a quarter second of real time";
    world.Run(15, kFrame);
    EXPECT_EQ(x(), 10.0f);
    to->transform().SetPosition({0.0f, 10.0f, 0.0f});
    world.Run(10, kFrame);
    EXPECT_EQ(x(), 10.0f) << "a finished blend lets go";

    // The ends keep their order and only the flag changes, which selects the second curve. Its
    // final value of 2 carries the dot past the target: from 0 towards z = 4 it stops at z = 8.
    dot->StartBlend(from, to, false, 0.5f);
    world.Run(14, kFrame);
    to->transform().SetPosition({0.0f, 0.0f, 4.0f}); // moved mid-way
    world.Run(20, kFrame);
    EXPECT_EQ(dot->transform().position(), glm::vec3(0.0f, 0.0f, 8.0f))
        << "twice the way, to where it is now";

    // Moves the start away from the target, so a blend that merely began at its start would be
    // noticed. The position is checked without a step, as a blend of zero length finishes inside
    // StartBlend.
    from->transform().SetPosition({1.0f, 1.0f, 1.0f});
    dot->StartBlend(from, to, true, 0.0f);
    EXPECT_EQ(dot->transform().position(), glm::vec3(0.0f, 0.0f, 4.0f)) << "no length: there at once";
}

TEST_F(DecorativeEffects, RotatorTurnsThePortraitLayoutAndFitsTheScaling) {
    struct Case {
        const char* name;
        glm::vec2 templateSize;
        bool right, left, half, testMode;
        glm::vec2 reference; // of the scaler afterwards
        glm::vec2 rotatedSize;
        float angle;
    };
    // What the scaler and the rotated rect hold when the rotator leaves them alone; the last three
    // cases expect these values back.
    const glm::vec2 untouched{800.0f, 600.0f}, unsized{100.0f, 100.0f};
    // The reference width is 750 and the height falls from 1000 at aspect 1.3 to 750 at 1.7, held
    // at those ends outside the range. For 1.6 it is 750 + 250 * (1.7 - 1.6) / 0.4 = 812.5. A
    // quarter turn swaps the template's sides, so 1600 by 1000 becomes 1000 by 1600. In the
    // "upside down only" row the half turn wins over `right` and resizes nothing.
    const Case cases[] = {
        {"aspect 1.6 to the right",
         {1600, 1000},
         true,
         false,
         false,
         false,
         {750, 812.5f},
         {1000, 1600},
         270},
        {"aspect 1.6 to the left", {1600, 1000}, false, true, false, false, {750, 812.5f}, {1000, 1600}, 90},
        {"wider than 1.7", {2000, 1000}, true, false, false, false, {750, 750}, {1000, 2000}, 270},
        {"narrower than 1.3", {1200, 1000}, true, false, false, false, {750, 1000}, {1000, 1200}, 270},
        {"upside down only", {1600, 1000}, true, false, true, false, untouched, unsized, 180},
        {"no turn asked", {1600, 1000}, false, false, false, false, untouched, unsized, 0},
        {"test mode", {1600, 1000}, true, false, false, true, untouched, unsized, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* holder = engine::SceneObject::Create("Rotator");
        auto* scaler = holder->AddComponent<engine::CanvasScaler>();
        // An unusual value, so the check on `startingScreenMatchValue` proves it was read from
        // this scaler.
        scaler->matchWidthOrHeight = 0.7f;
        auto* layout = engine::SceneObject::Create("Template", holder)->AddComponent<engine::RectTransform>();
        layout->sizeDelta = c.templateSize;
        auto* rotated = engine::SceneObject::Create("Rotated")->AddComponent<engine::RectTransform>();
        auto* rotator = holder->AddComponent<RectRotator>();
        rotator->parentCanvasScaler = engine::Ref<engine::CanvasScaler>(scaler);
        rotator->templateRect = engine::Ref<engine::RectTransform>(layout);
        rotator->rotatedRect = engine::Ref<engine::RectTransform>(rotated);
        rotator->rotateRight = c.right;
        rotator->rotateLeft = c.left;
        rotator->rotate180 = c.half;
        rotator->TEST_MODE = c.testMode;
        // The rotator does its work in this frame, so its references and flags have to be set
        // before it.
        world.Step(kFrame);
        EXPECT_EQ(rotator->startingScreenMatchValue, 0.7f);
        EXPECT_NEAR(scaler->referenceResolution.x, c.reference.x, 1e-3f);
        EXPECT_NEAR(scaler->referenceResolution.y, c.reference.y, 1e-3f);
        EXPECT_EQ(rotated->size(), c.rotatedSize);
        EXPECT_NEAR(rotated->transform().localEulerAngles().z, c.angle, 1e-3f);
        engine::SceneObject::Destroy(holder);
        // The rotated rect is not a child of the holder, so it has to be destroyed separately.
        engine::SceneObject::Destroy(&rotated->sceneObject());
        world.Step(kFrame);
    }
}

TEST_F(DecorativeEffects, SpritesBreatheFromTheirOwnRandomPhase) {
    engine::ScopedLogCapture log;
    auto* bouncer = engine::SceneObject::Create("Dance")->AddComponent<SpriteDanceBouncer>();
    for (int i = 0; i < 3; ++i)
        bouncer->ObjectsToBounceDance.emplace_back(engine::SceneObject::Create("Sprite" + std::to_string(i)));
    // Three different factors, set before the first step because the original scale is recorded on
    // start. They show that each axis uses its own value.
    bouncer->ObjectsToBounceDance[2]->transform().SetLocalScale({2.0f, 3.0f, 5.0f});
    world.Step(kFrame); // Start, then the first Update
    ASSERT_EQ(bouncer->BouncePosition.size(), 3u);
    EXPECT_EQ(bouncer->OriginalScale[2], glm::vec3(2.0f, 3.0f, 5.0f));
    EXPECT_NE(bouncer->BouncePosition[0], bouncer->BouncePosition[1]);
    const auto& lines = log.sink().lines();
    ASSERT_EQ(lines.size(), 3u) << "each start angle is logged";
    for (std::size_t j = 0; j < 3; ++j) {
        const float logged = std::stof(lines[j].text);
        EXPECT_GE(logged, 0.0f);
        EXPECT_LE(logged, 360.0f);
        // The first update has already moved the angle on by 5 degrees a second, 0.083 for one
        // frame. The tolerance also covers the digits lost in the logged text.
        EXPECT_NEAR(bouncer->BouncePosition[j], logged + 5.0f * kFrame, 1e-3f);
    }

    bouncer->BouncePosition[0] = 359.95f; // wraps in this frame
    for (int frame = 0; frame < 120; ++frame) {
        // Copied before the step because a frame sets the scale from the current angle and
        // advances the angle afterwards.
        const std::vector<float> before = bouncer->BouncePosition;
        world.Step(kFrame);
        for (std::size_t j = 0; j < 3; ++j) {
            const float a = glm::radians(before[j]);
            // One is added to the original scale, so a sprite of scale 1 works from 2 and the
            // third one from 3 and 4.
            const glm::vec3 base = bouncer->OriginalScale[j] + glm::vec3(1.0f);
            const glm::vec3 s = bouncer->ObjectsToBounceDance[j]->transform().localScale();
            EXPECT_NEAR(s.x, (std::abs(std::cos(a)) / 3.0f + 1.0f) * 0.1f * base.x, 1e-5f);
            EXPECT_NEAR(s.y, (std::abs(std::sin(a)) / 3.0f + 1.0f) * 0.1f * base.y, 1e-5f);
            EXPECT_EQ(s.z, 1.0f);
            // The third sprite has a larger base and would break these limits. For the others the
            // factor runs from 1 to 4/3, and times 0.1 * 2 that is 0.2 to 0.267.
            if (j < 2) {
                EXPECT_GE(std::min(s.x, s.y), 0.2f - 1e-6f);
                EXPECT_LE(std::max(s.x, s.y), 0.8f / 3.0f + 1e-6f);
            }
        }
    }
    // The first frame takes 359.95 past 360, and the other 119 add about 9.92 degrees, so the
    // angle ends just below 10.
    EXPECT_LT(bouncer->BouncePosition[0], 10.0f) << "past 360 the angle starts again";
}

} // namespace
