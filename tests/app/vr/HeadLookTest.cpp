// Head look: the bend goals of a chain, its spread over the bones, the enable-time pose, and
// the look-at weights of the head tracker.

#include "app/vr/HeadLookController.h"
#include "app/vr/HeadTracker.h"
#include "tests/TestFrame.h"

#include "engine/core/World.h"
#include "engine/math/Math.h"
#include "engine/scene/Assets.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

namespace math = engine::math;

// A character at the origin facing +Z: Spine > Neck > Head, one unit apart upwards.
class HeadLook : public ::testing::Test {
protected:
    void SetUp() override {
        character = engine::SceneObject::Create("Character");
        character->SetActive(false); // fields first, then the enable-time set-up
        spine = engine::SceneObject::Create("Spine", character);
        neck = engine::SceneObject::Create("Neck", spine);
        head = engine::SceneObject::Create("Head", neck);
        neck->transform().SetLocalPosition({0, 1, 0});
        head->transform().SetLocalPosition({0, 1, 0});
        // Added while the character is inactive, so a test can still fill in segments and options;
        // activating the character then measures the chains and keeps the pose.
        look = character->AddComponent<HeadLookController>();
    }
    // The reference points into the segments vector, so finish setting the fields before adding
    // another segment, which may move the elements.
    BendingSegment& AddSegment(engine::SceneObject* first, engine::SceneObject* last) {
        BendingSegment s;
        s.firstTransform = engine::Ref<engine::SceneObject>(first);
        s.lastTransform = engine::Ref<engine::SceneObject>(last);
        look->segments.push_back(s);
        return look->segments.back();
    }
    // A target at the head's height, `degrees` to the right of straight ahead.
    void TargetAt(float degrees) {
        // Zero degrees lies along +Z and 90 along +X, ten units away. The head's position is read
        // at the time of the call, so the target stays put when the head moves later.
        const float r = glm::radians(degrees);
        look->target = head->transform().position() + 10.0f * glm::vec3(std::sin(r), 0.0f, std::cos(r));
    }
    // Measured in world space, so a bone's result includes the turns of its parents. It is zero
    // along +Z and positive towards +X, matching TargetAt.
    float Yaw(engine::SceneObject* bone) {
        const glm::vec3 f = bone->transform().forward();
        return glm::degrees(std::atan2(f.x, f.z));
    }

    engine::World world;
    engine::SceneObject *character, *spine, *neck, *head;
    HeadLookController* look;
};

// The goal is the larger of two sizes: the angle beyond the dead zone times the multiplier, or the
// full angle less 30. It is capped at 80 and takes its sign from angle and multiplier together. So
// 60 gives 36 (over 30), 100 gives 70 (over 60), and 150 gives 120, capped to 80. With a dead zone
// of 20, an angle of 60 gives 40 * 0.6 = 24, so 30 wins.
TEST_F(HeadLook, HorizontalGoalsFollowTheMultiplierDeadZoneAndLimits) {
    struct Case {
        float threshold, multiplier, angle, goal;
    };
    const Case cases[] = {
        {0, 0.6f, 10, 6},  {0, 0.6f, 60, 36},  {0, 0.6f, 100, 70}, {0, 0.6f, 150, 80},   {0, 0.6f, -60, -36},
        {20, 0.6f, 15, 0}, {20, 0.6f, 60, 30}, {0, -0.6f, 10, -6}, {0, -0.6f, 100, -70}, {0, 0.6f, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "threshold " << c.threshold << ", multiplier " << c.multiplier
                                        << ", angle " << c.angle);
        BendingSegment s;
        s.thresholdAngleDifference = c.threshold;
        s.bendingMultiplier = c.multiplier;
        EXPECT_NEAR(HeadLookController::BendGoal(c.angle, s), c.goal, 1e-4f);
    }
}

TEST_F(HeadLook, AngleAroundAxisIsSignedByTheAxis) {
    // Around the up axis a turn from +Z towards +X counts as positive, the same sense as Yaw and
    // TargetAt use.
    EXPECT_NEAR(HeadLookController::AngleAroundAxis({0, 0, 1}, {1, 0, 1}, {0, 1, 0}), 45.0f, 1e-3f);
    EXPECT_NEAR(HeadLookController::AngleAroundAxis({0, 0, 1}, {-1, 0, 1}, {0, 1, 0}), -45.0f, 1e-3f);
    // Parts along the axis do not count.
    EXPECT_NEAR(HeadLookController::AngleAroundAxis({0, 5, 1}, {1, -3, 0}, {0, 1, 0}), 90.0f, 1e-3f);
}

TEST_F(HeadLook, ATurnIsSpreadEvenlyOverTheChain) {
    BendingSegment& s = AddSegment(spine, head);
    s.responsiveness = 60.0f; // reaches its goal in one frame of 1/60 s
    character->SetActive(true);
    // The length counts both end bones: spine, neck and head. It is worked out on activation, not
    // when the segment is added.
    EXPECT_EQ(look->segments[0].chainLength, 3);
    TargetAt(60.0f);
    world.Step(kFrame);
    // With the default multiplier 60 * 0.6 = 36, which beats 60 - 30. Split over three bones that
    // is 12 degrees each, hence 12, 24 and 36 below.
    EXPECT_NEAR(look->segments[0].angleH, 36.0f, 1e-3f);
    // Each bone turns a third in world space; children ride along with their parents.
    EXPECT_NEAR(Yaw(spine), 12.0f, 0.05f);
    EXPECT_NEAR(Yaw(neck), 24.0f, 0.05f);
    EXPECT_NEAR(Yaw(head), 36.0f, 0.05f);
}

TEST_F(HeadLook, OverrideAnimationStartsEachFrameFromTheEnablePose) {
    BendingSegment& s = AddSegment(neck, head);
    s.responsiveness = 60.0f;
    look->overrideAnimation = true;
    character->SetActive(true);
    TargetAt(60.0f);
    // Several frames are needed to tell the difference: a bend laid on top of the previous frame's
    // result would have gone far past 36 by the fifth.
    world.Run(5, kFrame);
    EXPECT_NEAR(Yaw(head), 36.0f, 0.05f) << "the bend is not added up frame after frame";

    // If this rotation survived into the next frame, the head would end well away from 36. The
    // enable-time pose has to be written back before the bend is applied.
    head->transform().SetLocalRotation(math::Euler(0, -50, 0)); // an "animated" head
    world.Step(kFrame);
    EXPECT_NEAR(Yaw(head), 36.0f, 0.05f) << "the procedural look replaces the animated motion";
}

TEST_F(HeadLook, NothingMovesWhilePausedDisabledOrAtZeroEffect) {
    // Full speed in one frame means that a look which is not held back would show at once as a
    // turn of 36 degrees, so a single step is enough for each check.
    AddSegment(neck, head).responsiveness = 60.0f;
    look->overrideAnimation = true;
    character->SetActive(true);
    TargetAt(60.0f);
    world.time().timeScale = 0.0f;
    world.Step(kFrame);
    EXPECT_NEAR(Yaw(head), 0.0f, 1e-4f) << "paused";
    world.time().timeScale = 1.0f;

    look->effect = 0.0f;
    world.Step(kFrame);
    EXPECT_NEAR(Yaw(head), 0.0f, 1e-4f) << "zero effect";

    look->effect = 1.0f;
    look->HeadtrackingEnabled = false;
    world.Step(kFrame);
    EXPECT_NEAR(Yaw(head), 0.0f, 1e-4f) << "tracking switched off";
    // Switching the component off and on resets the flag, so a HeadtrackingEnabled set to false
    // does not outlast a disable.
    look->SetEnabled(false);
    look->SetEnabled(true);
    EXPECT_TRUE(look->HeadtrackingEnabled) << "enabling sets it again";
}

TEST_F(HeadLook, EffectFadesOutAndBackToItsStartLevel) {
    AddSegment(neck, head);
    // Set before the first step, because Start records the level that the fade later returns to.
    look->effect = 0.8f;
    character->SetActive(true);
    world.Step(kFrame); // Start keeps 0.8 as the level to return to
    look->DisableHeadTracking();
    world.Run(10, kFrame);
    // Exact equality, here and for 0.8 below: the fade has to land on its end value within ten
    // frames, not just come close to it.
    EXPECT_EQ(look->effect, 0.0f);
    look->EnableHeadTracking();
    world.Run(10, kFrame);
    EXPECT_EQ(look->effect, 0.8f);
}

TEST_F(HeadLook, ProtectedJointKeepsItsChildDirection) {
    AddSegment(spine, head).responsiveness = 60.0f;
    NonAffectedJoints joint;
    joint.joint = engine::Ref<engine::SceneObject>(neck);
    look->nonAffectedJoints.push_back(joint);
    // The head sits forward of the neck, off the turn axis, and the target is high and to the side,
    // so the bend above the neck would swing the head round and up without the correction.
    head->transform().SetLocalPosition({0.0f, 0.6f, 0.8f});
    character->SetActive(true);
    look->target = head->transform().position() + glm::vec3(6.0f, 5.0f, 4.0f);
    const glm::vec3 before = head->transform().position() - neck->transform().position();
    world.Step(kFrame);
    const glm::vec3 after = head->transform().position() - neck->transform().position();
    EXPECT_LT(math::Angle(before, after), 0.05f);
    EXPECT_GT(std::abs(Yaw(spine)), 1.0f) << "the chain did bend";
    EXPECT_GT(math::Angle(glm::vec3(0, 0, 1), head->transform().forward()), 1.0f) << "the head turned";
}

TEST_F(HeadLook, EachFrameBendsFromTheUnbentPose) {
    AddSegment(neck, head).responsiveness = 60.0f;
    character->SetActive(true);
    TargetAt(60.0f);
    world.Step(kFrame);
    const glm::quat first = head->transform().rotation();
    EXPECT_NEAR(Yaw(head), 36.0f, 0.05f);
    world.Step(kFrame);
    EXPECT_LT(math::Angle(first * glm::vec3(0, 0, 1), head->transform().rotation() * glm::vec3(0, 0, 1)),
              0.01f)
        << "a second frame of the same bend gives the same head pose";
    EXPECT_NEAR(Yaw(head), 36.0f, 0.05f);

    // A pose something else set since the last bend is the one the next bend starts from.
    head->transform().SetLocalRotation(math::Euler(0, -50, 0));
    world.Step(kFrame);
    EXPECT_NEAR(Yaw(head), -50.0f + 18.0f + 18.0f, 0.05f);

    // Switched off, the chain is left unbent.
    look->SetEnabled(false);
    EXPECT_NEAR(Yaw(head), -50.0f, 0.05f);
}

TEST_F(HeadLook, AHighTargetBendsTheChainUp) {
    AddSegment(head, head).responsiveness = 60.0f; // turns about its own place: the target stays put
    character->SetActive(true);
    struct Case {
        float elevation, pitch;
    };
    // 0.6 of the angle, at least enough to stay within 30 degrees, at most 80.
    const Case cases[] = {{45, 27}, {-30, -18}, {85, 55}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "elevation " << c.elevation);
        const float r = glm::radians(c.elevation);
        look->target = head->transform().position() + 10.0f * glm::vec3(0.0f, std::sin(r), std::cos(r));
        world.Run(3, kFrame);
        const glm::vec3 f = head->transform().forward();
        EXPECT_NEAR(glm::degrees(std::asin(f.y)), c.pitch, 0.05f);
        EXPECT_NEAR(f.x, 0.0f, 1e-4f) << "no turn to the side";
    }
}

TEST_F(HeadLook, TheBendApproachesItsGoalAtTheResponsiveness) {
    AddSegment(neck, head).responsiveness = 5.0f;
    character->SetActive(true);
    TargetAt(60.0f);
    // Each frame closes 5/60 of the remaining way to the 36 degree goal.
    float expected = 0.0f;
    for (int frame = 1; frame <= 30; ++frame) {
        world.Step(kFrame);
        expected += (36.0f - expected) * (5.0f / 60.0f);
        if (frame == 1 || frame == 2 || frame == 30) {
            SCOPED_TRACE(testing::Message() << "frame " << frame);
            EXPECT_NEAR(look->segments[0].angleH, expected, 1e-3f);
            EXPECT_NEAR(Yaw(head), expected, 0.05f);
        }
    }
    EXPECT_GT(expected, 30.0f);
    EXPECT_LT(expected, 36.0f);
}

TEST_F(HeadLook, BendsOverTheAnimatedPoseWithoutAddingUp) {
    const std::string previousRoot = engine::Assets::root();
    engine::Assets::SetRoot(STORYBOOK_TEST_DATA);
    auto* animator = character->AddComponent<engine::Animator>();
    std::string error;
    animator->SetController(engine::AnimatorControllerRef::FromJson(
        nlohmann::json::parse(R"({"layers": [{"name": "Base", "ikPass": false,
            "states": [{"name": "Nod", "clip": "ClipNod", "loop": true}]}]})"),
        "nod", &error));
    ASSERT_TRUE(animator->controller) << error;
    AddSegment(head, head).responsiveness = 60.0f;
    character->SetActive(true);
    TargetAt(60.0f);
    for (int frame = 1; frame <= 5; ++frame) {
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        world.Step(kFrame);
        const glm::vec3 f = head->transform().forward();
        EXPECT_NEAR(Yaw(head), 36.0f, 0.1f) << "the bend is not added to last frame's";
        EXPECT_NEAR(glm::degrees(std::asin(f.y)), 10.0f, 0.1f)
            << "the clip's nod, not the nod of every frame";
    }
    engine::Assets::SetRoot(previousRoot);
}

TEST(HeadTrackerFade, FadesOverFramesAndSetsTheLookAtWeights) {
    engine::World world;
    engine::SceneObject* character = engine::SceneObject::Create("Character");
    engine::SceneObject* target = engine::SceneObject::Create("Target");
    target->transform().SetPosition({1, 2, 3});
    auto* animator = character->AddComponent<engine::Animator>();
    auto* tracker = character->AddComponent<HeadTracker>();
    tracker->looktarget = engine::Ref<engine::SceneObject>(target);

    // The fade value rises from this frame on, so 45 more frames reach about 46 * 0.02 = 0.92,
    // still below 1.
    world.Step(kFrame); // Start starts the fade-in
    EXPECT_TRUE(tracker->canlook);
    world.Run(45, kFrame);
    EXPECT_LT(tracker->fadevalue(), 1.0f);
    world.Run(5, kFrame);
    const float full = tracker->fadevalue();
    // The value may stop up to one step past 1, as nothing clamps it, so the tolerance is one step
    // of 0.02 plus a little for rounding.
    EXPECT_NEAR(full, 1.0f, 0.021f) << "+0.02 a frame: about 50 frames from 0 to 1, not clamped";
    world.Run(10, kFrame);
    EXPECT_EQ(tracker->fadevalue(), full) << "the fade-in has ended";

    // Called by hand, since this is where the tracker passes its weights and target position to
    // the animator. The overall weight is the fade value; the shares for body, head, eyes and
    // clamp are fixed.
    tracker->OnAnimatorIK(0);
    EXPECT_NEAR(animator->lookAtWeight().weight, tracker->fadevalue(), 1e-6f);
    EXPECT_FLOAT_EQ(animator->lookAtWeight().body, 0.21f);
    EXPECT_FLOAT_EQ(animator->lookAtWeight().head, 0.79f);
    EXPECT_FLOAT_EQ(animator->lookAtWeight().eyes, 0.0f);
    EXPECT_FLOAT_EQ(animator->lookAtWeight().clamp, 0.4f);
    EXPECT_EQ(animator->lookAtPosition(), glm::vec3(1, 2, 3));

    tracker->StopLooking = true;
    // After 120 frames the value has dropped by 120 * 0.008 = 0.96, so a little is left and
    // canlook must still hold; ten more frames take it past zero.
    world.Run(120, kFrame);
    EXPECT_TRUE(tracker->canlook);
    world.Run(10, kFrame);
    EXPECT_FALSE(tracker->canlook) << "-0.008 a frame: about 125 frames from 1 to 0";
    // The request clears itself when the fade-out ends, so it has to be set again for another one.
    EXPECT_FALSE(tracker->StopLooking);
}

} // namespace
