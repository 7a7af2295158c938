// The fireworks controller's rocket show and tap bursts, and the rose launcher.

#include "app/ar/AR_Fireworks_Controller.h"
#include "app/ar/RoseFireScript.h"
#include "tests/TestFrame.h"

#include "engine/core/World.h"
#include "engine/physics/Rigidbody.h"

#include <gtest/gtest.h>

namespace {

// The controller gets its particle systems by hand, and its show advances only when a test steps
// the world. Tests read its index fields directly to learn which rocket or burst was chosen.
class Fireworks : public ::testing::Test {
protected:
    engine::ParticleSystem* MakeSystem(const std::string& name) {
        engine::SceneObject* object = engine::SceneObject::Create(name);
        // The object is inactive while it is set up, so the system cannot start on its own before
        // playOnAwake has been turned off.
        object->SetActive(false);
        auto* system = object->AddComponent<engine::ParticleSystem>();
        system->playOnAwake = false;
        system->looping = false;
        system->duration = 1.0f;
        system->rateOverTime = 20.0f;
        system->startLifetime = 1.0f;
        object->SetActive(true);
        return system;
    }
    void MakeController(int rockets, int bursts) {
        controller = engine::SceneObject::Create("Fireworks")->AddComponent<AR_Fireworks_Controller>();
        for (int i = 0; i < rockets; ++i)
            controller->FireworkRoots.emplace_back(MakeSystem("Rocket" + std::to_string(i)));
        for (int i = 0; i < bursts; ++i)
            controller->BurstRoots.emplace_back(MakeSystem("Burst" + std::to_string(i)));
    }
    // Gives a number of frames, not seconds. The added 0.5 makes a cast to int round to the
    // nearest frame; used uncast as a loop limit, N + 0.5 lets the loop run N + 1 times.
    float Seconds(float s) { return s / kFrame + 0.5f; }

    engine::World world;
    AR_Fireworks_Controller* controller = nullptr;
};

TEST_F(Fireworks, TapBurstsNeverRepeatAndTheLastComesUpLessOften) {
    MakeController(2, 3);
    std::vector<int> counts(3, 0);
    // No index equals -1, so the first tap passes the no-repeat check.
    int previous = -1;
    for (int tap = 0; tap < 3000; ++tap) {
        controller->ShowBurst();
        ASSERT_NE(controller->nextBurstIndex, previous) << "tap " << tap;
        ASSERT_GE(controller->nextBurstIndex, 0);
        ASSERT_LT(controller->nextBurstIndex, 3);
        previous = controller->nextBurstIndex;
        counts[static_cast<std::size_t>(previous)] += 1;
    }
    // The choice is random, so only the tendency is checked: over 3000 taps the last entry must
    // come up less often than either other one, but still at least once.
    EXPECT_LT(counts[2], counts[0]);
    EXPECT_LT(counts[2], counts[1]);
    EXPECT_GT(counts[2], 0);
    EXPECT_TRUE(controller->BurstRoots[static_cast<std::size_t>(previous)]->isPlaying());
}

TEST_F(Fireworks, ShowFiresARocketEveryDelayAndAvoidsTheLastOne) {
    MakeController(3, 2);
    engine::SceneObject* takeoff = engine::SceneObject::Create("Takeoff");
    controller->audio_Takeoff =
        engine::Ref<engine::AudioSource>(takeoff->AddComponent<engine::AudioSource>());

    controller->StartFireworksShow();
    EXPECT_TRUE(controller->isShowing);
    // No step has run yet, so a valid index here proves that the first rocket leaves within the
    // start call itself.
    const int first = controller->lastFireworkIndex;
    ASSERT_GE(first, 0);
    EXPECT_TRUE(controller->FireworkRoots[static_cast<std::size_t>(first)]->isPlaying());

    int previous = first, rockets = 1;
    for (int frame = 0; frame < Seconds(30.0f); ++frame) {
        world.Step(kFrame);
        // A launch is recognised by a changed index. This counts correctly only because the same
        // rocket never goes twice in a row; a repeat would be missed. The total is the first
        // rocket plus 30 / 3 = 10 more.
        if (controller->lastFireworkIndex != previous) {
            ++rockets;
            previous = controller->lastFireworkIndex;
        }
    }
    EXPECT_EQ(rockets, 11) << "one at once, then one every 3 s";

    // A restart goes on avoiding the rocket the earlier run fired last.
    const int last = controller->lastFireworkIndex;
    controller->StartFireworksShow();
    EXPECT_NE(controller->lastFireworkIndex, last);
}

TEST_F(Fireworks, StopEndsTheShowAfterTheDelayEvenIfRestartedMeanwhile) {
    MakeController(2, 2);
    controller->StartFireworksShow();
    world.Step(kFrame);
    controller->StopFireworksShow();
    EXPECT_FALSE(controller->isShowing);
    // The restart comes 1 s after the stop was requested. The later 2.1 s brings the total to 3.1
    // s, just past the stop's 3 s delay, so the pending stop acts on the new run.
    world.Run(static_cast<int>(Seconds(1.0f)), kFrame);
    controller->StartFireworksShow(); // within the stop's 3 s
    EXPECT_TRUE(controller->fireworkShowCo.running());
    world.Run(static_cast<int>(Seconds(2.1f)), kFrame);
    EXPECT_FALSE(controller->fireworkShowCo.running()) << "the pending stop ended the new show";
    EXPECT_TRUE(controller->isShowing) << "the flag stays as the restart set it";
}

// With a single rocket and a single burst, a rule that keeps picking until the index differs from
// the last could never finish. The test completes only if one entry is allowed to repeat.
TEST_F(Fireworks, RequestFlagsAreServedInOrderAndASingleEntryDoesNotHang) {
    MakeController(1, 1);
    // The flags stand in for direct calls: the controller reads them during its update, acts, and
    // clears them.
    controller->TEST_StartShow = true;
    controller->TEST_Tap = true;
    world.Step(kFrame);
    EXPECT_FALSE(controller->TEST_StartShow);
    EXPECT_FALSE(controller->TEST_Tap);
    EXPECT_TRUE(controller->isShowing);
    EXPECT_EQ(controller->lastFireworkIndex, 0);
    EXPECT_EQ(controller->lastBurstIndex, 0);
    controller->ShowBurst();
    EXPECT_EQ(controller->lastBurstIndex, 0) << "the only burst fires again";
}

TEST(RoseFire, LaunchesOnceItHasARigidBody) {
    engine::World world;
    engine::SceneObject* rose = engine::SceneObject::Create("Rose");
    auto* script = rose->AddComponent<RoseFireScript>();
    script->SetFireVelocity({0, 2, 5});
    // The velocity is already set, but there is no body to give it to, so the script must leave
    // itself unfired and not use up its one launch.
    world.Step(kFrame);
    EXPECT_FALSE(script->hasFired) << "no rigid body yet: tried again next frame";

    auto* body = rose->AddComponent<engine::Rigidbody>();
    // Gravity would change the velocity during the step and break the exact comparison.
    body->useGravity = false;
    world.Step(kFrame);
    EXPECT_TRUE(script->hasFired);
    EXPECT_EQ(body->velocity, glm::vec3(0, 2, 5));

    // Zeroing the velocity makes a second launch visible, since otherwise the body would still
    // carry the value of the first.
    body->velocity = glm::vec3(0.0f);
    world.Step(kFrame);
    EXPECT_EQ(body->velocity, glm::vec3(0.0f)) << "fires once";
    script->TEST = true;
    world.Step(kFrame);
    EXPECT_EQ(body->velocity, glm::vec3(0, 2, 5)) << "the request flag applies again";
}

} // namespace
