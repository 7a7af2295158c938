#pragma once
// The fetch activity on Bramble's body: four treats pop up one after another on the deck and
// Bramble fetches each the child looks at; then the child picks his frisbee up by gaze, holds
// it before the view and throws it by looking at a target. Left and middle throws come back;
// the right one leads to the DJ battle.

#include "engine/core/Component.h"
#include "engine/core/Sequence.h"
#include "engine/scene/Template.h"

#include <glm/glm.hpp>

#include <string>
#include <vector>

namespace engine {
class Animator;
class ParticleSystem;
class Transform;
} // namespace engine

class PlayAudioSoundGroupOnAnimCall;
class WorldSpace_UIManager;

class BrambleTargetControllerAndMover : public engine::Behaviour {
public:
    static constexpr const char* kTreatHelp = "Help Bramble Find His Treats!";
    static constexpr const char* kPickupHelp = "Pick up Bramble's toy!";
    static constexpr const char* kThrowHelp = "Look at a target to play fetch with Bramble!";

    float MovementSpeed = 0.0f;
    engine::Ref<engine::SceneObject> MovementTarget;
    bool moverRunning = false;
    bool isFetching = false;
    engine::Ref<engine::Animator> BrambleAnim;
    engine::Ref<engine::SceneObject> pickUp;
    bool pickUpBusy = true;
    engine::Ref<engine::Animator> pickupAnim;
    engine::Ref<engine::SceneObject> DogBone;
    engine::Ref<engine::ParticleSystem> FX_DogBoneAttract;
    engine::Ref<engine::SceneObject> BrambleFrisbeeAttachBone;
    glm::vec3 FrisbeeHoldPositionOffsetFromCamera{0.5f, 0.5f, 1.0f};
    glm::vec3 FrisbeeHoldRotationOffsetFromCamera{0.0f};
    bool PlayerHoldingPickup = false;
    engine::Ref<WorldSpace_UIManager> UIManager; // found at start

    engine::TemplateRef SmokePuffPrefab;
    int CurrentPickupSelected = 0;
    std::vector<engine::Ref<engine::SceneObject>> PickupSpawnPositions;
    bool BrambleBusy = false;
    engine::Ref<engine::ParticleSystem> BrambleMouthParticles;
    engine::Ref<engine::ParticleSystem> FX_FrisbeeAttract;
    engine::Ref<engine::ParticleSystem> FrisbeeLeftTarget;
    engine::Ref<engine::ParticleSystem> FrisbeeCenterTarget;
    engine::Ref<engine::ParticleSystem> FrisbeeRightTarget;
    int TimesFrisbeeTriggered = 0;
    engine::Ref<PlayAudioSoundGroupOnAnimCall> SelkaVOAudio;

    void Start() override;
    void Update() override;
    void OnCollisionEnter(const engine::Collision& collision) override;

    void TriggerDogBone();
    void BrambleGrabFirstBone();
    void FrisbeeGazeTrigger();
    void PickupTheFrisbee();
    void GazeTriggerFrisbeeTarget(int t);
    void ShowPickup();
    void HidePickup();
    void BrambleSetRun();
    void BrambleSetIdle();
    void TriggerBrambleJumpDown();
    void TriggerBrambleJumpTurn();
    void TriggerFrisbeeThrowTarget();
    void MoveToTargetOnGaze(engine::SceneObject* target);
    void FetchHiddenItem(int n);

    // The fifth treat stage: defined for the fifth spot, but the fourth stage leads straight
    // into the frisbee game, so no gaze reaches it.
    void BrambleGrabFifthBone();
    void ShowFifthBone();

private:
    engine::Sequence Opening();
    engine::Sequence GrabFirstBone();
    engine::Sequence GrabSecondBone();
    engine::Sequence GrabThirdBone();
    engine::Sequence GrabFourthBone();
    engine::Sequence GrabFifthBone();
    engine::Sequence ShowBone(int spot, float puffSize, bool withHelp);
    engine::Sequence FrisbeeGame();
    engine::Sequence EnableTargetColliders();
    engine::Sequence HoldLoop();
    engine::Sequence ThrowLeftOrMiddle(int t);
    engine::Sequence ThrowRight();
    engine::Sequence AttachToMouth();
    engine::Sequence DropWithSpin(glm::vec3 spin);
    engine::Sequence DropNextFrame(glm::vec3 spin);
    engine::Sequence Mover();
    engine::Sequence EndFetch();

    void StartFrisbeeGame();
    void ShowTargets();
    void HideTargets();
    void SmokePuff(glm::vec3 position, float size);
    void ShowHelp(const std::string& text);
    void HideHelp();
    void PlaySelka(int entry);
    void PlayBramble(int entry);
    void PlayMouthParticles(bool on);
    void PlaceBoneAt(int spot);
    void SetFrisbeeAnimator(bool on);
    void SetFrisbeeBobber(bool on);
    void SetFrisbeeKinematic(bool kinematic);

    engine::SequenceHandle moverHandle;
    engine::SequenceHandle holdHandle;
    engine::SequenceHandle targetCollidersHandle;
};

// On Bramble's animated model: relays his clips' events to his animator.
class BrambleTriggerActions : public engine::Behaviour {
public:
    engine::Ref<engine::Animator> BrambleAnim;

    void Start() override;
    void TriggerBrambleJumpDown();
    void TriggerBrambleJumpUp();
    void TriggerBrambleEndRun();
    void TriggerBrambleChompEat();
    void TriggerBrambleJumpOverboard();
    void TriggerBrambleJumpTurn();

private:
    void CrossFadeTo(const char* state);
};
