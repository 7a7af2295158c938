/*
 * Runs Bramble's scene as timed sequences: a run of treats first, then a frisbee game that ends by
 * loading the DJ scene. Each treat trigger starts the sequence for the current bone, which hides
 * it and brings out the next one; the fourth leads into the frisbee game. There a pick-up starts a
 * hold loop and shows the targets, and a chosen target starts the throw; left and middle throws
 * end in a drop that allows another pick-up. BrambleBusy, pickUpBusy and PlayerHoldingPickup gate
 * the entry points and are cleared by the sequences, so the waits and the order of the flags
 * matter. A separate mover carries the object toward MovementTarget, and BrambleTriggerActions
 * only cross-fades its own animator.
 */
#include "app/activities/fetch/BrambleTargetControllerAndMover.h"

#include "app/activities/common/DJRecordBobber.h"
#include "app/core/GameData.h"
#include "app/core/PlayAudioSoundGroupOnAnimCall.h"
#include "app/vr/WorldSpace_UIManager.h"

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/math/Math.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Registry.h"
#include "engine/xr/Camera.h"

#include <glm/gtc/quaternion.hpp>

#include <string>

namespace {

constexpr float kCrossFade = 0.1f;
// Share of the remaining gap closed per frame, not per second: a gap of 1 becomes 0.97, then about
// 0.941, and under 0.05 after 100 frames.
constexpr float kHoldFactor = 0.03f;
constexpr float kHoldSpinDegreesPerSecond = 35.0f;
// Compared with the full 3D distance, height included, although Mover itself only moves in x and
// z.
constexpr float kMoverArrivesWithin = 2.65f;
constexpr float kMoverGivesUpAfter = 20.0f;
const glm::vec3 kMouthLocalPosition{0.0f, 0.043f, -0.018f};
const glm::vec3 kDropForce{-0.2f, 0.0f, 0.5f};

// One throw: the frisbee's animator state, the two states for Bramble's animator, and the seconds
// before the throw's sequence takes its first step.
struct Throw {
    const char* flight;
    const char* body;
    const char* chase;
    float firstWait;
};
// Indexed by the t of GazeTriggerFrisbeeTarget: 0 left, 1 middle, 2 right. The order must stay in
// step with the tests on t there and in ThrowLeftOrMiddle, and with the fixed index 2 in
// ThrowRight.
const Throw kThrows[] = {
    {"FrisbeeFetch_LeftThrow", "BramBody_FetchLeftFrisbee", "StartChaseFrisbeeLeft", 5.0f},
    {"FrisbeeFetch_MiddleThrow", "BramBody_FetchCentralFrisbee", "StartChaseFrisbeeCenter", 5.9f},
    {"FrisbeeFetch_RightThrow", "BramBody_FetchRightFrisbee", "StartChaseFrisbeeRight", 2.5f},
};

void SetTarget(const engine::Ref<engine::ParticleSystem>& target, bool playing) {
    if (!target) return;
    if (playing)
        target->Play();
    else
        target->Stop();
}

// The collider sits on the same object as the particles but is switched apart from them, so a
// target can be visible before it can be hit.
void SetTargetCollider(const engine::Ref<engine::ParticleSystem>& target, bool on) {
    if (!target) return;
    if (auto* collider = target->GetComponent<engine::Collider>()) collider->SetEnabled(on);
}

} // namespace

void BrambleTargetControllerAndMover::Start() {
    UIManager = engine::Ref<WorldSpace_UIManager>(WorldSpace_UIManager::Find());
    if (pickUp) pickupAnim = engine::Ref<engine::Animator>(pickUp->GetComponent<engine::Animator>());
    // Leaves all three targets stopped and without colliders until the first pick-up shows them.
    HideTargets();
    // A source that is already set wins; the search by name is only the fallback, and if it finds
    // nothing PlaySelka stays silent.
    if (!SelkaVOAudio)
        if (engine::SceneObject* selka = engine::SceneObject::Find("SelkaVOAudioSource"))
            SelkaVOAudio = engine::Ref<PlayAudioSoundGroupOnAnimCall>(
                selka->GetComponent<PlayAudioSoundGroupOnAnimCall>());
    StartSequence(Opening());
}

engine::Sequence BrambleTargetControllerAndMover::Opening() {
    co_await engine::Wait(3.0f);
    ShowHelp(kTreatHelp);
    PlaySelka(3);
    co_await engine::Wait(1.0f);
    if (!PickupSpawnPositions.empty() && PickupSpawnPositions[0])
        SmokePuff(PickupSpawnPositions[0]->transform().position(), 1.5f);
    // The puff gets a head start so that the bone appears inside the smoke; ShowBone uses the same
    // delay.
    co_await engine::Wait(0.2f);
    PlaceBoneAt(0);
}

// Treat stages.

void BrambleTargetControllerAndMover::TriggerDogBone() {
    // While a grab is under way a second trigger is dropped, not queued.
    if (BrambleBusy) return;
    if (FX_DogBoneAttract) FX_DogBoneAttract->Stop();
    engine::Log::Info("Trigger Dog Bone");
    // Checked before BrambleBusy is set: no sequence would start for an index outside 0 to 3, so
    // nothing would clear the flag again.
    if (CurrentPickupSelected < 0 || CurrentPickupSelected > 3) return;
    BrambleBusy = true;
    switch (CurrentPickupSelected) {
    case 0:
        BrambleGrabFirstBone();
        break;
    case 1:
        StartSequence(GrabSecondBone());
        break;
    case 2:
        StartSequence(GrabThirdBone());
        break;
    case 3:
        StartSequence(GrabFourthBone());
        break;
    }
    // Moves on only when a grab has started, so a trigger refused by BrambleBusy does not skip a
    // bone. After the fourth bone the value is 4, which the range check turns away.
    ++CurrentPickupSelected;
}

void BrambleTargetControllerAndMover::BrambleGrabFirstBone() {
    StartSequence(GrabFirstBone());
}

// The waits follow the animation by time alone, with no callback from the animator. The bone
// vanishes at 6.0 seconds, the mouth particles run from 7.2 to 9.3, and the next bone is started
// at 14.4.
engine::Sequence BrambleTargetControllerAndMover::GrabFirstBone() {
    HideHelp();
    if (BrambleAnim) BrambleAnim->Play("StartGetFirstBone");
    co_await engine::Wait(3.5f);
    if (BrambleAnim) {
        BrambleAnim->CrossFade("GrabFirstBone", 0.05f);
        BrambleAnim->CrossFade("BrambleJumpDownGetBonesPart2", 0.05f);
    }
    co_await engine::Wait(2.5f);
    if (DogBone) DogBone->SetActive(false);
    PlayBramble(1);
    co_await engine::Wait(1.2f);
    PlayMouthParticles(true);
    co_await engine::Wait(2.1f);
    PlayMouthParticles(false);
    co_await engine::Wait(5.1f);
    // ShowBone runs as its own sequence, so this one does not wait for the puff, the bone and the
    // help text.
    StartSequence(ShowBone(1, 2.0f, true));
    BrambleBusy = false;
}

engine::Sequence BrambleTargetControllerAndMover::GrabSecondBone() {
    HideHelp();
    if (BrambleAnim) {
        BrambleAnim->CrossFade("RunToSecondBone", kCrossFade);
        BrambleAnim->CrossFade("StartGetSecondBone", kCrossFade);
    }
    BrambleSetRun();
    co_await engine::Wait(8.5f);
    PlayBramble(1);
    BrambleSetIdle();
    if (DogBone) DogBone->SetActive(false);
    BrambleBusy = false;
    co_await engine::Wait(8.0f);
    StartSequence(ShowBone(2, 3.0f, true));
}

// Bone hidden at 5.0 seconds, mouth particles until 7.1, next bone started at 12.2. The fourth
// bone is brought out without the treat help.
engine::Sequence BrambleTargetControllerAndMover::GrabThirdBone() {
    HideHelp();
    if (BrambleAnim) {
        BrambleAnim->CrossFade("RunToThirdBone", kCrossFade);
        BrambleAnim->Play("StartGetThirdBone");
    }
    co_await engine::Wait(5.0f);
    PlayBramble(1);
    BrambleSetIdle();
    if (DogBone) DogBone->SetActive(false);
    PlayMouthParticles(true);
    co_await engine::Wait(2.1f);
    PlayMouthParticles(false);
    co_await engine::Wait(5.1f);
    engine::Log::Info("Call Show Fourth Bone");
    StartSequence(ShowBone(3, 3.0f, false));
    BrambleBusy = false;
}

// The last step of the treat run: the bone goes at 3.35 seconds, and the frisbee game starts at
// 7.55 instead of another bone.
engine::Sequence BrambleTargetControllerAndMover::GrabFourthBone() {
    HideHelp();
    if (BrambleAnim) {
        BrambleAnim->CrossFade("RunFromThirdBoneToPlayer", kCrossFade);
        BrambleAnim->CrossFade("StartGetFourthBone", kCrossFade);
    }
    co_await engine::Wait(3.35f);
    if (DogBone) DogBone->SetActive(false);
    co_await engine::Wait(1.0f);
    PlayBramble(1);
    BrambleSetIdle();
    PlayMouthParticles(true);
    co_await engine::Wait(2.1f);
    PlayMouthParticles(false);
    co_await engine::Wait(1.1f);
    StartFrisbeeGame(); // BrambleBusy stays set: no more treats
}

void BrambleTargetControllerAndMover::BrambleGrabFifthBone() {
    StartSequence(GrabFifthBone());
}

// Spot 4 is the fifth entry of PickupSpawnPositions. TriggerDogBone never reaches this bone, as it
// handles only indices 0 to 3.
void BrambleTargetControllerAndMover::ShowFifthBone() {
    StartSequence(ShowBone(4, 3.0f, true));
}

// Neither tests nor changes BrambleBusy or CurrentPickupSelected. The bone goes at 2.1 seconds and
// the frisbee game starts at 5.1.
engine::Sequence BrambleTargetControllerAndMover::GrabFifthBone() {
    HideHelp();
    if (BrambleAnim) {
        BrambleAnim->CrossFade("RunToFifthBoneOverBoard", kCrossFade);
        BrambleAnim->CrossFade("StartGetFifthBone", kCrossFade);
    }
    co_await engine::Wait(1.0f);
    PlayBramble(0);
    co_await engine::Wait(1.1f);
    if (DogBone) DogBone->SetActive(false);
    co_await engine::Wait(3.0f);
    StartFrisbeeGame();
}

// Puff first, bone 0.2 seconds later, help text 0.5 seconds after that. The spot must not be
// negative, since only the upper end is tested before indexing; the callers pass 1 to 4.
engine::Sequence BrambleTargetControllerAndMover::ShowBone(int spot, float puffSize, bool withHelp) {
    if (spot == 3) engine::Log::Info(" Show Fourth Bone puff");
    if (spot < static_cast<int>(PickupSpawnPositions.size()) &&
        PickupSpawnPositions[static_cast<std::size_t>(spot)])
        SmokePuff(PickupSpawnPositions[static_cast<std::size_t>(spot)]->transform().position(), puffSize);
    co_await engine::Wait(0.2f);
    PlaceBoneAt(spot);
    co_await engine::Wait(0.5f);
    if (withHelp) ShowHelp(kTreatHelp);
}

// With a spot outside the list, or an empty entry, the bone is still switched on and keeps its
// present place, so the treat run can go on.
void BrambleTargetControllerAndMover::PlaceBoneAt(int spot) {
    if (!DogBone) return;
    if (spot >= 0 && spot < static_cast<int>(PickupSpawnPositions.size()))
        if (engine::SceneObject* at = PickupSpawnPositions[static_cast<std::size_t>(spot)].get()) {
            DogBone->transform().SetPosition(at->transform().position());
            DogBone->transform().SetRotation(at->transform().rotation());
        }
    DogBone->SetActive(true);
}

// The frisbee game.

void BrambleTargetControllerAndMover::StartFrisbeeGame() {
    if (BrambleAnim) BrambleAnim->CrossFade("BramBody_IdleInMiddle", kCrossFade);
    StartSequence(FrisbeeGame());
}

engine::Sequence BrambleTargetControllerAndMover::FrisbeeGame() {
    if (pickUp) pickupAnim = engine::Ref<engine::Animator>(pickUp->GetComponent<engine::Animator>());
    // Off while the frisbee waits, is held or is dropped: those phases place it by code, bobber or
    // physics, and an animator that drives the same transform would work against them. Only a
    // throw turns it on.
    SetFrisbeeAnimator(false);
    co_await engine::Wait(0.5f);
    ShowHelp(kPickupHelp);
    if (pickUp) pickUp->SetActive(true);
    SetFrisbeeBobber(true);
    SetFrisbeeKinematic(true);
    if (pickUp) SmokePuff(pickUp->transform().position(), 0.75f);
    // From here FrisbeeGazeTrigger can get past its guard, so this comes after the frisbee has
    // been made visible.
    pickUpBusy = false;
    PlaySelka(4);
}

void BrambleTargetControllerAndMover::FrisbeeGazeTrigger() {
    if (PlayerHoldingPickup || pickUpBusy) return;
    PickupTheFrisbee();
    // Must follow the call: PickupTheFrisbee returns at once when the flag is already set.
    PlayerHoldingPickup = true;
}

void BrambleTargetControllerAndMover::PickupTheFrisbee() {
    if (PlayerHoldingPickup || !pickUp) return;
    if (FX_FrisbeeAttract) FX_FrisbeeAttract->Stop();
    // Must come before the throw count changes: which targets appear depends on how many throws
    // were made so far.
    ShowTargets();
    pickUp->SetParent(nullptr, true);
    SetFrisbeeKinematic(true);
    SetFrisbeeBobber(false);
    // Set before HoldLoop starts, because the loop runs only while this is true.
    PlayerHoldingPickup = true;
    // Ends an earlier hold, so that two loops never pull the frisbee in the same frame.
    StopSequence(holdHandle);
    holdHandle = StartSequence(HoldLoop());
    ShowHelp(kThrowHelp);
    SmokePuff(pickUp->transform().position(), 1.0f);
}

// Targets open up with the number of throws: with none made only the centre shows, after one also
// the left, after two or more all three. The right one, which leads to the next scene, therefore
// comes last.
void BrambleTargetControllerAndMover::ShowTargets() {
    SetTarget(FrisbeeCenterTarget, true);
    if (TimesFrisbeeTriggered >= 1) SetTarget(FrisbeeLeftTarget, true);
    if (TimesFrisbeeTriggered >= 2) SetTarget(FrisbeeRightTarget, true);
    StopSequence(targetCollidersHandle);
    targetCollidersHandle = StartSequence(EnableTargetColliders());
}

// Gives the player two seconds with the targets in view before they can be hit. The count cannot
// change during the wait, since a throw calls HideTargets, which stops this sequence, before it
// adds to the count.
engine::Sequence BrambleTargetControllerAndMover::EnableTargetColliders() {
    co_await engine::Wait(2.0f);
    SetTargetCollider(FrisbeeCenterTarget, true);
    if (TimesFrisbeeTriggered >= 1) SetTargetCollider(FrisbeeLeftTarget, true);
    if (TimesFrisbeeTriggered >= 2) SetTargetCollider(FrisbeeRightTarget, true);
}

void BrambleTargetControllerAndMover::HideTargets() {
    // A throw within the two seconds must not leave colliders to come on after the targets hid.
    StopSequence(targetCollidersHandle);
    targetCollidersHandle = {};
    for (const auto* target : {&FrisbeeLeftTarget, &FrisbeeCenterTarget, &FrisbeeRightTarget}) {
        SetTarget(*target, false);
        SetTargetCollider(*target, false);
    }
}

// Eases the frisbee toward a point in front of the camera, worked out anew each frame so that it
// trails the player's head. It ends when PlayerHoldingPickup falls or the frisbee is gone; without
// a main camera it just waits for the next frame.
engine::Sequence BrambleTargetControllerAndMover::HoldLoop() {
    while (PlayerHoldingPickup && pickUp) {
        if (engine::Camera* camera = engine::Camera::main()) {
            engine::Transform& frisbee = pickUp->transform();
            const glm::vec3 destination = camera->ViewportToWorldPoint(FrisbeeHoldPositionOffsetFromCamera);
            // Used as it stands: the camera's own rotation is not added, so turning the head moves
            // the frisbee but does not change the rotation it is pulled to.
            const glm::quat toward = engine::math::Euler(FrisbeeHoldRotationOffsetFromCamera);
            glm::quat from = frisbee.rotation();
            // A quaternion and its negative are the same rotation, but glm::mix, unlike
            // glm::slerp, does not pick the nearer of the two.
            if (glm::dot(from, toward) < 0.0f) from = -from; // the short way round
            // The result is read back next frame, so normalising keeps rounding errors from
            // building up.
            frisbee.SetRotation(glm::normalize(glm::mix(from, toward, kHoldFactor)));
            // Works against the pull above, so the frisbee leans rather than spins round. At 60
            // frames a second this adds about 0.58 degrees a frame while the pull removes 3
            // percent of the offset; the two balance near 19 degrees.
            frisbee.Rotate({0.0f, kHoldSpinDegreesPerSecond * engine::Time::deltaTime(), 0.0f});
            frisbee.SetPosition(engine::math::Lerp(frisbee.position(), destination, kHoldFactor));
        }
        co_await engine::NextFrame();
    }
}

void BrambleTargetControllerAndMover::GazeTriggerFrisbeeTarget(int t) {
    // Comes before the guards, so the targets are hidden even when the call is then turned away.
    HideTargets();
    if (pickUpBusy) return;
    if (t < 0 || t > 2) return;
    pickUpBusy = true;
    // PlayerHoldingPickup stays true until the drop is over, so the loop would not end by itself
    // and would drag the frisbee back during its flight animation.
    StopSequence(holdHandle);
    holdHandle = {};
    HideHelp();
    const Throw& how = kThrows[t];
    // The animator has to be on before the flight state is asked for below.
    SetFrisbeeAnimator(true);
    if (pickUp) pickUp->SetActive(true);
    if (pickupAnim) pickupAnim->CrossFade(how.flight, 0.04f, -1, 0.0f);
    if (BrambleAnim) {
        BrambleAnim->CrossFade(how.body, kCrossFade);
        BrambleAnim->Play(how.chase);
    }
    if (t == 2)
        StartSequence(ThrowRight());
    else
        StartSequence(ThrowLeftOrMiddle(t));
    // Read by ShowTargets at the next pick-up to decide which targets appear.
    ++TimesFrisbeeTriggered;
}

// Left: in the mouth at 5.0 seconds, dropped from 8.5. Middle: in the mouth at 5.9, dropped from
// 9.6.
engine::Sequence BrambleTargetControllerAndMover::ThrowLeftOrMiddle(int t) {
    co_await engine::Wait(kThrows[t].firstWait);
    // The flight animation must let go before AttachToMouth places the frisbee, and a kinematic
    // body stays with the mouth instead of falling.
    SetFrisbeeAnimator(false);
    SetFrisbeeBobber(false);
    SetFrisbeeKinematic(true);
    StartSequence(AttachToMouth());
    if (t == 0) {
        co_await engine::Wait(3.5f);
        StartSequence(DropWithSpin({5.0f, 0.0f, 0.0f}));
    } else {
        co_await engine::Wait(3.7f);
        StartSequence(DropNextFrame({3.0f, 0.0f, 0.0f}));
        co_await engine::Wait(2.0f);
        // A new pick-up still has to wait: PlayerHoldingPickup stays set until DropWithSpin ends
        // about a second later.
        pickUpBusy = false;
    }
}

// Ends the game, so it neither attaches nor drops the frisbee and leaves pickUpBusy set. Voice
// lines start at 2.5 and 4.0 seconds, the music object is switched off with the second, and the
// scene load follows at 8.0.
engine::Sequence BrambleTargetControllerAndMover::ThrowRight() {
    co_await engine::Wait(kThrows[2].firstWait);
    PlaySelka(1);
    co_await engine::Wait(1.5f);
    PlaySelka(2);
    if (engine::SceneObject* music = engine::SceneObject::Find("SceneMusic")) music->SetActive(false);
    co_await engine::Wait(4.0f);
    GameData::LoadSceneWithLoadingBar(SceneName::ZV4_DJ);
}

engine::Sequence BrambleTargetControllerAndMover::AttachToMouth() {
    if (!pickUp || !BrambleFrisbeeAttachBone) co_return;
    // Parent first: the position and angles set below are local to the mouth bone.
    pickUp->SetParent(BrambleFrisbeeAttachBone.get(), true);
    co_await engine::NextFrame();
    // Tested again because the frisbee may have been destroyed during the frame's wait.
    if (!pickUp) co_return;
    pickUp->transform().SetLocalPosition(kMouthLocalPosition);
    pickUp->transform().SetLocalEulerAngles({0.0f, 0.0f, 0.0f});
}

engine::Sequence BrambleTargetControllerAndMover::DropNextFrame(glm::vec3 spin) {
    co_await engine::NextFrame();
    StartSequence(DropWithSpin(spin));
}

// Lets go of the frisbee, gives it two seconds of physics, then freezes it where it landed and, a
// second later, opens it for the next pick-up.
engine::Sequence BrambleTargetControllerAndMover::DropWithSpin(glm::vec3 spin) {
    // Animator off and physics on are applied in two frames running, while the frisbee is still in
    // the mouth; it is released in the frame after that.
    for (int pass = 0; pass < 2; ++pass) {
        SetFrisbeeAnimator(false);
        SetFrisbeeKinematic(false);
        if (pass == 0) SetFrisbeeBobber(false);
        co_await engine::NextFrame();
    }
    if (!pickUp) co_return;
    pickUp->SetParent(nullptr, true);
    // The body must already be non-kinematic here, as physics does not move a kinematic body by
    // forces or torque.
    if (auto* body = pickUp->GetComponent<engine::Rigidbody>()) {
        body->AddTorque(spin, engine::ForceMode::Impulse);
        body->AddForce(kDropForce, engine::ForceMode::Impulse);
    }
    co_await engine::Wait(2.0f);
    SetFrisbeeBobber(true);
    SetFrisbeeKinematic(true);
    if (pickUp) SmokePuff(pickUp->transform().position(), 0.75f);
    co_await engine::Wait(1.0f);
    // Both flags are cleared together, since FrisbeeGazeTrigger tests both; only then do the help
    // text and the attract effect invite the player again.
    pickUpBusy = false;
    PlayerHoldingPickup = false;
    ShowHelp(kPickupHelp);
    if (FX_FrisbeeAttract) FX_FrisbeeAttract->Play();
}

void BrambleTargetControllerAndMover::ShowPickup() {
    if (pickUp) pickUp->SetActive(true);
}

void BrambleTargetControllerAndMover::HidePickup() {
    if (pickUp) pickUp->SetActive(false);
}

void BrambleTargetControllerAndMover::SetFrisbeeAnimator(bool on) {
    if (pickupAnim) pickupAnim->SetEnabled(on);
}

void BrambleTargetControllerAndMover::SetFrisbeeBobber(bool on) {
    if (!pickUp) return;
    if (auto* bobber = pickUp->GetComponent<DJRecordBobber>()) bobber->SetEnabled(on);
}

void BrambleTargetControllerAndMover::SetFrisbeeKinematic(bool kinematic) {
    if (!pickUp) return;
    if (auto* body = pickUp->GetComponent<engine::Rigidbody>()) body->isKinematic = kinematic;
}

// Bramble's animator.

void BrambleTargetControllerAndMover::BrambleSetRun() {
    // Run and Idle are always written as a pair, here and in BrambleSetIdle, so that the animator
    // never sees both set.
    if (!BrambleAnim) return;
    BrambleAnim->SetBool("Run", true);
    BrambleAnim->SetBool("Idle", false);
}

void BrambleTargetControllerAndMover::BrambleSetIdle() {
    if (!BrambleAnim) return;
    BrambleAnim->SetBool("Run", false);
    BrambleAnim->SetBool("Idle", true);
}

void BrambleTargetControllerAndMover::TriggerBrambleJumpDown() {
    if (BrambleAnim) BrambleAnim->CrossFade("BrambleJumpDown", kCrossFade);
}

void BrambleTargetControllerAndMover::TriggerBrambleJumpTurn() {
    if (BrambleAnim) BrambleAnim->CrossFade("BrambleJumpTurn", kCrossFade);
}

void BrambleTargetControllerAndMover::TriggerFrisbeeThrowTarget() {
    if (!BrambleBusy) engine::Log::Info("Trigger Frisbee");
}

// Deck chairs, the gaze mover and the direct fetch.

void BrambleTargetControllerAndMover::OnCollisionEnter(const engine::Collision& collision) {
    engine::SceneObject* other = collision.sceneObject.get();
    engine::Rigidbody* body = collision.rigidbody.get();
    // A prefix test: rfind from position 0 matches only at the start, so "DeckChair (2)" counts
    // and "OldDeckChair" does not. The body may be null for colliders without one.
    if (body && body->sceneObject().name().rfind("DeckChair", 0) == 0) {
        engine::Log::Info("DeckChair!");
        // Mostly upward: 8 to 12 on y against 0 to 3 on x and z.
        body->AddForce({engine::Random::Range(0.0f, 3.0f), engine::Random::Range(8.0f, 12.0f),
                        engine::Random::Range(0.0f, 3.0f)},
                       engine::ForceMode::Impulse);
    }
    // Touching the target counts as arrival, even beyond the mover's own distance limit. A stopped
    // sequence does not reach its closing lines, so the flag, handle and target are reset here; a
    // target left set would make Update start off again.
    if (other && other == MovementTarget.get() && moverRunning) {
        moverRunning = false;
        StopSequence(moverHandle);
        moverHandle = {};
        MovementTarget = {};
    }
}

void BrambleTargetControllerAndMover::MoveToTargetOnGaze(engine::SceneObject* target) {
    // A new target is ignored while a mover is still at work; it does not replace the current one.
    if (moverHandle.state()) return;
    MovementTarget = engine::Ref<engine::SceneObject>(target);
    moverHandle = StartSequence(Mover());
}

void BrambleTargetControllerAndMover::Update() {
    // Picks up a MovementTarget that was set directly, without MoveToTargetOnGaze. The handle is
    // tested as well because Mover drops its flag a frame before it lets go of the handle.
    if (!moverRunning && !moverHandle.state() && MovementTarget) moverHandle = StartSequence(Mover());
}

engine::Sequence BrambleTargetControllerAndMover::Mover() {
    if (moverRunning) co_return;
    moverRunning = true;
    float timer = 0.0f;
    engine::Log::Info("Start looping");
    while (MovementTarget) {
        engine::Transform& self = transform();
        const glm::vec3 target = MovementTarget->transform().position();
        // Height counts here but is never closed below: a target more than 2.65 above or below
        // cannot be reached by this loop alone, and the 20-second limit ends the attempt.
        const float distance = glm::length(self.position() - target);
        if (distance <= kMoverArrivesWithin) break;
        engine::Log::Info("looping.  Distance to go: " + engine::math::ToText(distance));
        // Keeps the mover's own height, so it slides along its level instead of rising or sinking
        // to the target.
        const glm::vec3 flat{target.x, self.position().y, target.z};
        // Moves by a share of what is left, so it slows on approach. With MovementSpeed 1 at 60
        // frames a second, a gap of 10 shrinks by about 0.17 in the first frame.
        self.SetPosition(
            engine::math::Lerp(self.position(), flat, engine::Time::deltaTime() * MovementSpeed));
        timer += engine::Time::deltaTime();
        if (timer > kMoverGivesUpAfter) break;
        co_await engine::NextFrame();
    }
    // Done with this target: arrived or given up. Without clearing it the frame tick would set
    // off again at once, and a target out of reach would loop for ever.
    MovementTarget = {};
    moverRunning = false;
    // The handle is held one frame longer, so Update and MoveToTargetOnGaze, which both test it,
    // cannot start another mover in the frame this one finishes.
    co_await engine::NextFrame();
    moverHandle = {};
}

void BrambleTargetControllerAndMover::FetchHiddenItem(int n) {
    if (isFetching) return;
    if (!BrambleAnim) BrambleAnim = engine::Ref<engine::Animator>(GetComponent<engine::Animator>());
    static const char* const kRuns[] = {"BrambelGray_RunToOne", "BrambelGray_RunToTwo",
                                        "BrambelGray_RunToThree"};
    // Must stay ahead of the array access and of isFetching, so that a bad index neither reads
    // past the three names nor blocks later fetches.
    if (n < 0 || n > 2) return;
    if (BrambleAnim) BrambleAnim->Play(kRuns[n]);
    isFetching = true;
    StartSequence(EndFetch());
}

// Reopens FetchHiddenItem after a fixed three seconds, whatever the length of the run animation.
engine::Sequence BrambleTargetControllerAndMover::EndFetch() {
    co_await engine::Wait(3.0f);
    isFetching = false;
}

// Helpers.

void BrambleTargetControllerAndMover::SmokePuff(glm::vec3 position, float size) {
    if (!SmokePuffPrefab) return;
    // The quaternion takes w first, so this is the identity: the puff appears unrotated, and is
    // then scaled evenly by size.
    if (engine::SceneObject* puff =
            engine::Instantiate(SmokePuffPrefab, position, glm::quat(1.0f, 0.0f, 0.0f, 0.0f)))
        puff->transform().SetLocalScale({size, size, size});
}

void BrambleTargetControllerAndMover::ShowHelp(const std::string& text) {
    if (UIManager) UIManager->ShowVRHelp(text);
}

void BrambleTargetControllerAndMover::HideHelp() {
    if (UIManager) UIManager->HideVRHelp();
}

void BrambleTargetControllerAndMover::PlaySelka(int entry) {
    if (SelkaVOAudio) SelkaVOAudio->PlayCharAudioEevent(entry);
}

// The sound group is looked up on the object that carries BrambleAnim, not on this one, so without
// an animator there is no sound either.
void BrambleTargetControllerAndMover::PlayBramble(int entry) {
    if (!BrambleAnim) return;
    if (auto* group = BrambleAnim->GetComponent<PlayAudioSoundGroupOnAnimCall>())
        group->PlayCharAudioEevent(entry);
}

void BrambleTargetControllerAndMover::PlayMouthParticles(bool on) {
    if (!BrambleMouthParticles) return;
    if (on)
        BrambleMouthParticles->Play();
    else
        BrambleMouthParticles->Stop();
}

// Bramble's model.

void BrambleTriggerActions::Start() {
    // Looks for the animator on this same object; if there is none, the triggers below do nothing.
    BrambleAnim = engine::Ref<engine::Animator>(GetComponent<engine::Animator>());
}

void BrambleTriggerActions::CrossFadeTo(const char* state) {
    if (BrambleAnim) BrambleAnim->CrossFade(state, kCrossFade);
}

void BrambleTriggerActions::TriggerBrambleJumpDown() {
    CrossFadeTo("BrambleJumpDown");
}
void BrambleTriggerActions::TriggerBrambleJumpUp() {
    CrossFadeTo("BrambleJumpUp");
}
// Leads to the same state as TriggerBrambleJumpUp.
void BrambleTriggerActions::TriggerBrambleEndRun() {
    CrossFadeTo("BrambleJumpUp");
}
void BrambleTriggerActions::TriggerBrambleChompEat() {
    CrossFadeTo("BrambleChompThenEat");
}
void BrambleTriggerActions::TriggerBrambleJumpOverboard() {
    CrossFadeTo("BrambleJumpOverboard");
}
void BrambleTriggerActions::TriggerBrambleJumpTurn() {
    CrossFadeTo("BrambleJumpTurn");
}

// The registered names are plain text apart from the C++ members, so renaming a member does not
// rename its entry, and anything that looks it up by text depends on the spelling here.
REGISTER_TYPE(BrambleTargetControllerAndMover) {
    using B = BrambleTargetControllerAndMover;
    // The same scene that ThrowRight loads; a change to one belongs in the other.
    LoadsSceneWithLoadingBar(type, SceneName::ZV4_DJ);
    type.Field("MovementSpeed", &B::MovementSpeed);
    type.Field("MovementTarget", &B::MovementTarget);
    type.Field("moverRunning", &B::moverRunning);
    type.Field("isFetching", &B::isFetching);
    type.Field("BrambleAnim", &B::BrambleAnim);
    type.Field("pickUp", &B::pickUp);
    type.Field("pickUpBusy", &B::pickUpBusy);
    type.Field("pickupAnim", &B::pickupAnim);
    type.Field("DogBone", &B::DogBone);
    type.Field("FX_DogBoneAttract", &B::FX_DogBoneAttract);
    type.Field("BrambleFrisbeeAttachBone", &B::BrambleFrisbeeAttachBone);
    type.Field("FrisbeeHoldPositionOffsetFromCamera", &B::FrisbeeHoldPositionOffsetFromCamera);
    type.Field("FrisbeeHoldRotationOffsetFromCamera", &B::FrisbeeHoldRotationOffsetFromCamera);
    type.Field("PlayerHoldingPickup", &B::PlayerHoldingPickup);
    type.Field("UIManager", &B::UIManager);
    type.Field("SmokePuffPrefab", &B::SmokePuffPrefab);
    type.Field("CurrentPickupSelected", &B::CurrentPickupSelected);
    type.Field("PickupSpawnPositions", &B::PickupSpawnPositions);
    type.Field("BrambleBusy", &B::BrambleBusy);
    type.Field("BrambleMouthParticles", &B::BrambleMouthParticles);
    type.Field("FX_FrisbeeAttract", &B::FX_FrisbeeAttract);
    type.Field("FrisbeeLeftTarget", &B::FrisbeeLeftTarget);
    type.Field("FrisbeeCenterTarget", &B::FrisbeeCenterTarget);
    type.Field("FrisbeeRightTarget", &B::FrisbeeRightTarget);
    type.Field("TimesFrisbeeTriggered", &B::TimesFrisbeeTriggered);
    type.Field("SelkaVOAudio", &B::SelkaVOAudio);
    type.Operation("TriggerDogBone", &B::TriggerDogBone);
    type.Operation("BrambleGrabFirstBone", &B::BrambleGrabFirstBone);
    type.Operation("FrisbeeGazeTrigger", &B::FrisbeeGazeTrigger);
    type.Operation("PickupTheFrisbee", &B::PickupTheFrisbee);
    type.Operation("GazeTriggerFrisbeeTarget", &B::GazeTriggerFrisbeeTarget);
    type.Operation("ShowPickup", &B::ShowPickup);
    type.Operation("HidePickup", &B::HidePickup);
    type.Operation("BrambleSetRun", &B::BrambleSetRun);
    type.Operation("BrambleSetIdle", &B::BrambleSetIdle);
    type.Operation("TriggerBrambleJumpDown", &B::TriggerBrambleJumpDown);
    type.Operation("TriggerBrambleJumpTurn", &B::TriggerBrambleJumpTurn);
    type.Operation("TriggerFrisbeeThrowTarget", &B::TriggerFrisbeeThrowTarget);
    type.Operation("MoveToTargetOnGaze", &B::MoveToTargetOnGaze);
    type.Operation("FetchHiddenItem", &B::FetchHiddenItem);
}

REGISTER_TYPE(BrambleTriggerActions) {
    using T = BrambleTriggerActions;
    type.Field("BrambleAnim", &T::BrambleAnim);
    type.Operation("TriggerBrambleJumpDown", &T::TriggerBrambleJumpDown);
    type.Operation("TriggerBrambleJumpUp", &T::TriggerBrambleJumpUp);
    type.Operation("TriggerBrambleEndRun", &T::TriggerBrambleEndRun);
    type.Operation("TriggerBrambleChompEat", &T::TriggerBrambleChompEat);
    type.Operation("TriggerBrambleJumpOverboard", &T::TriggerBrambleJumpOverboard);
    type.Operation("TriggerBrambleJumpTurn", &T::TriggerBrambleJumpTurn);
}
