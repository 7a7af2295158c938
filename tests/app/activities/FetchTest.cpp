// The fetch controller's parts that the sessions do not reach: the gaze mover and its three
// ways to stop, the direct fetch, and the fifth treat stage that no gaze starts.

#include "app/activities/common/DJRecordBobber.h"
#include "app/activities/fetch/BrambleTargetControllerAndMover.h"
#include "app/activities/fetch/FrisbeeFlightPath.h"
#include "tests/TestFrame.h"

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Assets.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs Bramble's controller in a small world with the real fetch animator, calling the gaze and
// treat methods directly and stepping fixed frames. The mover tests share one pattern: a target is
// accepted, the moverRunning flag stays up while Bramble walks, and nearness, time or touch takes
// it down. The log serves as a step counter, since the mover writes a line as it starts and more
// as it goes. The last test needs no world and checks the frisbee's path as plain arithmetic.
class Fetch : public ::testing::Test {
protected:
    void SetUp() override {
        // The asset root has to be set before the animator controller is loaded by name below.
        engine::Assets::SetRoot(STORYBOOK_ASSETS);
        bramble = engine::SceneObject::Create("Bramble");
        auto* animator = bramble->AddComponent<engine::Animator>();
        animator->SetController(engine::AnimatorControllerRef::Load("Bramble_Fetch"));
        controller = bramble->AddComponent<BrambleTargetControllerAndMover>();
        controller->BrambleAnim = engine::Ref<engine::Animator>(animator);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            world.Step(kFrame);
    }
    // The world is declared first, so it is built before the log capture and destroyed after it.
    engine::World world;
    engine::ScopedLogCapture log;
    engine::SceneObject* bramble = nullptr;
    BrambleTargetControllerAndMover* controller = nullptr;
};

TEST_F(Fetch, MoverWalksOnItsOwnLevelAndStopsWithinReach) {
    auto* spot = engine::SceneObject::Create("Spot");
    spot->transform().SetPosition({10.0f, 1.0f, 0.0f});
    controller->MovementSpeed = 2.0f;
    // One frame lets the controller start before it is given a target.
    Frames(1);
    controller->MoveToTargetOnGaze(spot);
    EXPECT_TRUE(controller->moverRunning);
    // The new object sits at the origin, where Bramble is, so accepting it would end the walk at
    // once. The target must stay the first one.
    controller->MoveToTargetOnGaze(engine::SceneObject::Create("Elsewhere")); // one at a time
    EXPECT_EQ(controller->MovementTarget.get(), spot);
    // Five seconds at speed 2 are more than the walk needs. The spot is 1 higher, so a reach of
    // 2.65 leaves about 2.45 along the ground, and Bramble stops near x = 7.55.
    Frames(300);
    EXPECT_FALSE(controller->moverRunning);
    EXPECT_FALSE(controller->MovementTarget);
    const glm::vec3 at = bramble->transform().position();
    EXPECT_EQ(at.y, 0.0f) << "the height is Bramble's own";
    EXPECT_LE(glm::length(at - spot->transform().position()), 2.65f);
    EXPECT_GT(glm::length(at - spot->transform().position()), 2.5f)
        << "it stops as soon as it is within reach";
    EXPECT_EQ(log.Count("Start looping"), 1u)
        << "done with the target, the frame tick does not set off again";
    // Many distance lines show that the way was walked in steps, not covered in one jump.
    EXPECT_GT(log.Count("looping.  Distance to go: "), 10u);
}

TEST_F(Fetch, MoverGivesUpAfterTwentySeconds) {
    auto* spot = engine::SceneObject::Create("FarSpot");
    spot->transform().SetPosition({100.0f, 0.0f, 0.0f});
    controller->MovementSpeed = 0.0f; // never gets there
    Frames(1);
    controller->MoveToTargetOnGaze(spot);
    // 19 s are 1140 frames, still inside the limit. The 75 frames that follow make 1215, or 20.25
    // s, just past it.
    Frames(60 * 19);
    EXPECT_TRUE(controller->moverRunning);
    Frames(75);
    EXPECT_FALSE(controller->moverRunning);
    // With speed 0 the distance stays at 100, so the lines with that number count the mover's
    // steps: about 1200 for 20 s at 60 a second.
    EXPECT_NEAR(static_cast<float>(log.Count("looping.  Distance to go: 100")), 20.0f * 60.0f, 2.0f);
    // One more second shows that giving up also drops the target; otherwise the frame tick would
    // start a second walk.
    Frames(60);
    EXPECT_EQ(log.Count("Start looping"), 1u);
}

TEST_F(Fetch, MoverStopsWhenBrambleTouchesItsTarget) {
    // Kinematic, so the mover alone places Bramble while the body still takes part in contacts.
    bramble->AddComponent<engine::Rigidbody>()->isKinematic = true;
    bramble->AddComponent<engine::SphereCollider>()->radius = 0.5f;
    bramble->transform().SetPosition({-3.0f, 0.0f, 0.0f});
    auto* crate = engine::SceneObject::Create("DeckChair_Crate");
    crate->transform().SetPosition({3.5f, 0.0f, 0.0f});
    // Without this the crate would fall out of Bramble's path before he arrives.
    crate->AddComponent<engine::Rigidbody>()->useGravity = false;
    // Long enough that Bramble touches it while still more than 2.65 from its centre.
    crate->AddComponent<engine::BoxCollider>()->size = {6.0f, 1.0f, 1.0f};
    controller->MovementSpeed = 1.0f;
    Frames(1);
    controller->MoveToTargetOnGaze(crate);
    // The box spans x from 0.5 to 6.5 and Bramble's radius is 0.5, so they touch when he is at x =
    // 0, after 3 units or about 180 frames. His distance to the centre is then 3.5. Plain nearness
    // would stop him only at x = 0.85, about 231 frames in, so the distance check below tells the
    // two stops apart.
    for (int i = 0; i < 240 && controller->moverRunning; ++i)
        Frames(1);
    EXPECT_FALSE(controller->moverRunning);
    EXPECT_TRUE(log.Contains("DeckChair!")) << "a deck chair hit gets its kick";
    EXPECT_GT(glm::length(bramble->transform().position() - crate->transform().position()), 2.65f)
        << "stopped by the touch, not by reaching it";
    EXPECT_FALSE(controller->MovementTarget);
}

TEST_F(Fetch, DirectFetchPlaysItsRunOnceEveryThreeSeconds) {
    Frames(1);
    controller->FetchHiddenItem(1);
    EXPECT_TRUE(controller->isFetching);
    // Item 1 plays the run whose name ends in Two. The state names are compared as text, so they
    // must keep the spelling used in the animator asset.
    EXPECT_EQ(controller->BrambleAnim->GetCurrentStateName(0), "BrambelGray_RunToTwo");
    controller->FetchHiddenItem(2);
    EXPECT_EQ(controller->BrambleAnim->GetCurrentStateName(0), "BrambelGray_RunToTwo");
    // Three seconds are 180 frames; the extra one lets the wait end.
    Frames(181);
    EXPECT_FALSE(controller->isFetching);
    // A number without a run must leave the flag down, or a bad request would block good ones for
    // three seconds.
    controller->FetchHiddenItem(7);
    EXPECT_FALSE(controller->isFetching) << "no run for that item";
}

TEST_F(Fetch, FifthStagePlacesTheTreatOverboardAndLeadsIntoTheFrisbeeGame) {
    auto* bone = engine::SceneObject::Create("DogBone");
    bone->SetActive(false);
    controller->DogBone = engine::Ref<engine::SceneObject>(bone);
    // Each spot's x equals its index, so the treat's position tells which entry was used: the
    // fifth stage takes index 4, at x = 4.
    for (int i = 0; i < 5; ++i) {
        auto* spot = engine::SceneObject::Create("Spot" + std::to_string(i));
        spot->transform().SetPosition({static_cast<float>(i), 0.0f, 1.0f});
        controller->PickupSpawnPositions.emplace_back(spot);
    }
    auto* frisbee = engine::SceneObject::Create("Frisbee");
    frisbee->SetActive(false);
    // The frisbee starts as an ordinary body with its bobber off, so the checks at the end show
    // that the controller changed both.
    frisbee->AddComponent<engine::Rigidbody>();
    frisbee->AddComponent<DJRecordBobber>()->SetEnabled(false);
    controller->pickUp = engine::Ref<engine::SceneObject>(frisbee);
    Frames(1);

    controller->ShowFifthBone();
    Frames(15);
    EXPECT_TRUE(bone->activeSelf());
    EXPECT_EQ(bone->transform().position(), glm::vec3(4.0f, 0.0f, 1.0f));

    controller->BrambleGrabFifthBone();
    // The run may still be blending in or may already be current in this frame, and either counts
    // as started.
    EXPECT_TRUE(controller->BrambleAnim->IsInTransition(0) ||
                controller->BrambleAnim->GetCurrentStateName(0) == "RunToFifthBoneOverBoard");
    // A little over two seconds in, the treat is taken but the pickup is still busy. The next 220
    // frames bring the total to about 5.8 s, by which time the frisbee has appeared and the busy
    // flag is down.
    Frames(60 * 2 + 10);
    EXPECT_FALSE(bone->activeSelf());
    EXPECT_TRUE(controller->pickUpBusy);
    Frames(60 * 3 + 40);
    EXPECT_TRUE(frisbee->activeSelf());
    EXPECT_FALSE(controller->pickUpBusy) << "the frisbee game has begun";
    EXPECT_TRUE(frisbee->GetComponent<engine::Rigidbody>()->isKinematic);
    EXPECT_TRUE(frisbee->GetComponent<DJRecordBobber>()->enabled());
    EXPECT_EQ(controller->CurrentPickupSelected, 0) << "no treat gaze was involved";
}

// A throw gaze while a throw is in progress only hides the targets: the toy keeps its flight,
// Bramble his chase, and the throw is not counted again.
TEST_F(Fetch, AThrowGazeDuringAThrowOnlyHidesTheTargets) {
    auto* frisbee = engine::SceneObject::Create("Frisbee");
    auto* flight = frisbee->AddComponent<engine::Animator>();
    flight->SetController(engine::AnimatorControllerRef::Load("Frisbee_Fetch"));
    controller->pickUp = engine::Ref<engine::SceneObject>(frisbee);
    controller->pickupAnim = engine::Ref<engine::Animator>(flight);
    engine::ParticleSystem* targets[3];
    for (int t = 0; t < 3; ++t) {
        auto* target = engine::SceneObject::Create("Target" + std::to_string(t));
        targets[t] = target->AddComponent<engine::ParticleSystem>();
        target->AddComponent<engine::SphereCollider>();
    }
    controller->FrisbeeLeftTarget = engine::Ref<engine::ParticleSystem>(targets[0]);
    controller->FrisbeeCenterTarget = engine::Ref<engine::ParticleSystem>(targets[1]);
    controller->FrisbeeRightTarget = engine::Ref<engine::ParticleSystem>(targets[2]);
    controller->TimesFrisbeeTriggered = 2;
    controller->pickUpBusy = false;
    Frames(1);

    controller->GazeTriggerFrisbeeTarget(1);
    EXPECT_EQ(controller->TimesFrisbeeTriggered, 3);
    EXPECT_TRUE(controller->pickUpBusy);
    Frames(30);
    const float flown = flight->GetCurrentStateNormalizedTime(0);
    // The targets are back (as a pick-up shows them) when the second gaze comes.
    for (auto* target : targets) {
        target->Play();
        target->sceneObject().GetComponent<engine::SphereCollider>()->SetEnabled(true);
    }
    for (int t : {0, 2, 1}) {
        controller->GazeTriggerFrisbeeTarget(t);
        Frames(1);
        for (auto* target : targets) {
            EXPECT_FALSE(target->isEmitting()) << "gaze at " << t;
            EXPECT_FALSE(target->sceneObject().GetComponent<engine::SphereCollider>()->enabled())
                << "gaze at " << t;
        }
        EXPECT_EQ(controller->TimesFrisbeeTriggered, 3) << "gaze at " << t;
        EXPECT_EQ(flight->GetCurrentStateName(0), "FrisbeeFetch_MiddleThrow") << "gaze at " << t;
        EXPECT_FALSE(flight->IsInTransition(0)) << "gaze at " << t;
        EXPECT_EQ(controller->BrambleAnim->GetCurrentStateName(0), "StartChaseFrisbeeCenter")
            << "gaze at " << t;
    }
    EXPECT_GT(flight->GetCurrentStateNormalizedTime(0), flown) << "the flight was not restarted";
}

TEST(FrisbeeFlight, PointsAreSpreadEvenlyOverTheState) {
    // Three points make two legs, and each gets half of the state whatever its length. At 0.25 the
    // point is halfway along the first leg, (1, 0, 0); at 0.75 it is halfway along the second, (2,
    // 2, 0), although that leg is twice as long.
    const FrisbeeFlight flight{"Throw", {{0, 0, 0}, {2, 0, 0}, {2, 4, 0}}};
    EXPECT_EQ(FrisbeeFlightPath::PointAt(flight, 0.0f), glm::vec3(0, 0, 0));
    EXPECT_EQ(FrisbeeFlightPath::PointAt(flight, 0.25f), glm::vec3(1, 0, 0));
    EXPECT_EQ(FrisbeeFlightPath::PointAt(flight, 0.75f), glm::vec3(2, 2, 0));
    EXPECT_EQ(FrisbeeFlightPath::PointAt(flight, 3.0f), glm::vec3(2, 4, 0)) << "held at the end";
    // A single point has no leg to move along, so the point itself is returned at any time.
    EXPECT_EQ(FrisbeeFlightPath::PointAt(FrisbeeFlight{"One", {{1, 2, 3}}}, 0.5f), glm::vec3(1, 2, 3));
}

} // namespace
