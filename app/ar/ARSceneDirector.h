#pragma once
// Runs the AR scene: starts the tracker, waits for the scene's UI manager and wires its actions,
// keeps the current book target, and loads the activity of that target when the child picks VR
// or 360 mode.

#include "app/ar/AR_Target.h"
#include "app/core/SceneName.h"

#include "engine/core/Component.h"

class PlayAudioSoundGroupOnAnimCall;
class UIScreen_Manager;

class ARSceneDirector : public engine::Behaviour {
public:
    engine::Ref<UIScreen_Manager> UIManager;
    AR_Target LastFrameARTarget = AR_Target::None;
    AR_Target PriorARTarget = AR_Target::None;
    SceneName NextSceneToLaod = SceneName::None;
    bool SceneChangedThisFrame = false;
    engine::Ref<PlayAudioSoundGroupOnAnimCall> SelkaAR_VO;
    bool IsFullBook = true;

    AR_Target CurrentARTarget() const { return currentARTarget_; }
    // Remembers the old value in PriorARTarget.
    void SetCurrentARTarget(AR_Target target);

    void Awake() override;
    void Start() override;
    void Update() override;

    void EnterArModeFor(AR_Target target);
    void TermsAccepted();
    void EnterVRTriggered();
    void Enter360Triggered();
    void PlayWithoutBookTriggered();
    void StopARTracking();
    void Init();
    void LoadSceneInCorrectViewingMode(bool is360);

    // The activity scene a target leads to.
    static SceneName VRSceneFor(AR_Target target, bool isFullBook);

    engine::SceneObject* arCamera() const { return arCamera_.get(); }

private:
    engine::Sequence InitSequence();
    engine::Sequence WaitThenLoad();

    AR_Target currentARTarget_ = AR_Target::None;
    engine::Ref<engine::SceneObject> arCamera_;
};
