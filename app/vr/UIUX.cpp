/*
 * Drives the gaze reticle, the interface cameras and the headset request from one object that
 * outlives scene changes. Start finds the reticle images by name, and StartGazeReticle and
 * StopGazeReticle then run a single timer sequence that shrinks the star until it is small again.
 * The headset request fades an overlay in and unlocks its buttons; the Yes and 360 buttons store
 * the viewing mode in GameData, load the next scene and hide the overlay two frames later. Update
 * keeps the cameras aligned with the main camera.
 */
#include "app/vr/UIUX.h"

#include "app/core/GameData.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/UrlOpener.h"
#include "engine/scene/Registry.h"
#include "engine/tween/Tween.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/xr/Camera.h"

namespace {

// Scale units per second: from the default 0.42 down to 0.22 is 0.2 units, so the dwell lasts
// about one second.
constexpr float kStarShrinkPerSecond = 0.2f;

// Gives null both when no object has the name and when the object has no Image; callers test the
// result before use.
engine::Image* FindImage(const char* name) {
    engine::SceneObject* object = engine::SceneObject::Find(name);
    return object ? object->GetComponent<engine::Image>() : nullptr;
}

engine::CanvasGroup* GroupOf(const engine::Ref<engine::SceneObject>& object) {
    return object ? object->GetComponent<engine::CanvasGroup>() : nullptr;
}

} // namespace

void UIUX::Start() {
    if (engine::SceneObject* controller = engine::SceneObject::Find("UIController"))
        GameUI = engine::Ref<UIUX>(controller->GetComponent<UIUX>());
    ReticleRadial = engine::Ref<engine::Image>(FindImage("UISelectionCircle"));
    ReticleDot = engine::Ref<engine::Image>(FindImage("UISelectionDot"));
    ReticleActiveSelection = engine::Ref<engine::Image>(FindImage("UISelectionActive"));
    ReticleStar = engine::Ref<engine::Image>(FindImage("UISelectionStar"));
    // The ring starts empty and hidden, while the dot is the reticle's resting look.
    if (ReticleRadial) {
        ReticleRadial->fillAmount = 0.0f;
        ReticleRadial->sceneObject().SetActive(false);
    }
    if (ReticleDot) ReticleDot->sceneObject().SetActive(true);
    if (ReticleActiveSelection) ReticleActiveSelection->sceneObject().SetActive(false);
    if (ReticleStar) ReticleStar->transform().SetLocalScale(ReticleStarScaleSmall);
    // Keeps the object through scene loads. SetVRModeAtStart::Awake looks for "UIController" for
    // this reason, and either reuses or destroys it.
    engine::SceneObject::DontDestroyOnLoad(&sceneObject());
}

void UIUX::Update() {
    // The main camera is fetched each frame because it changes with the scene while this object
    // stays.
    engine::Camera* main = engine::Camera::main();
    if (UICameraMatchMainCameraRotation && UICamera && main)
        UICamera->transform().SetEulerAngles(main->transform().eulerAngles());
    if (VRCameraMatchRotationParent && main)
        VRCameraMatchRotationParent->transform().SetRotation(main->transform().rotation());
}

void UIUX::StartGazeReticle() {
    // A repeated call during a running dwell is ignored, so the star does not jump back to large.
    if (GazeReticleCoroutineStarted) return;
    if (!ReticleStar) {
        // The dwell animation is the star's; without it there is nothing to time.
        if (!reportedMissingStar_)
            engine::Log::Error("UIUX on '" + sceneObject().path() +
                               "': no reticle star \"UISelectionStar\" to animate");
        reportedMissingStar_ = true;
        return;
    }
    // The order matters: GazeTimer shrinks the star once inside this call, and setting the large
    // scale afterwards makes the dwell start from the full size. The timer has to wait a frame
    // before it can finish, so it cannot clear the flag before it is set here.
    gazeTimer_ = StartSequence(GazeTimer());
    GazeReticleCoroutineStarted = true;
    ReticleStar->transform().SetLocalScale(ReticleStarScaleLarge);
}

// Also works with no timer running. The star keeps the scale it had reached, and the next start
// sets it large again.
void UIUX::StopGazeReticle() {
    if (gazeTimer_) StopSequence(gazeTimer_);
    gazeTimer_.reset();
    GazeReticleCoroutineStarted = false;
    if (ReticleActiveSelection) ReticleActiveSelection->sceneObject().SetActive(false);
}

engine::Sequence UIUX::GazeTimer() {
    auto shrink = [this] {
        const float s = engine::Time::deltaTime() * kStarShrinkPerSecond;
        ReticleStar->transform().SetLocalScale(ReticleStar->transform().localScale() - engine::Vector3(s));
    };
    // The first step runs at once, before the star is set large.
    shrink();
    co_await engine::NextFrame();
    // The star is tested again after each wait, as it may have been destroyed in between. The
    // scale shrinks evenly on the three axes, so x alone decides the end.
    while (ReticleStar && ReticleStar->transform().localScale().x > ReticleStarScaleSmall.x) {
        shrink();
        co_await engine::NextFrame();
    }
    // The handle is dropped first so that StopGazeReticle does not try to stop the very sequence
    // that is calling it.
    gazeTimer_.reset();
    StopGazeReticle();
}

void UIUX::RequestPutPhoneInHeadset() {
    StartSequence(RequestHeadset());
}

// Fades the overlay picture in over 1.5 s, waits until 2 s have passed, then fades the buttons in
// over another 2 s.
engine::Sequence UIUX::RequestHeadset() {
    engine::SceneObject* overlay = RequestVRHeadsetOverlay.AR_RequestVRHeadsetOverlay.get();
    if (!overlay) {
        engine::Log::Error("UIUX on '" + sceneObject().path() + "': the headset request has no overlay");
        co_return;
    }
    engine::Image* image = overlay->GetComponentInChildren<engine::Image>(true);
    // The picture and buttons are made transparent before the overlay is activated, otherwise they
    // would show at full strength for a moment.
    if (image) image->rendererAlpha = 0.0f;
    if (engine::CanvasGroup* buttons = GroupOf(RequestVRHeadsetOverlay.buttonsCanvasGroup)) {
        buttons->alpha = 0.0f;
        buttons->interactable = false;
    }
    overlay->SetActive(true);
    if (image) image->CrossFadeAlpha(1.0f, 1.5f, false);
    co_await engine::WaitRealtime(2.0f);

    // The group is looked up again because the earlier pointer may no longer be valid after the
    // wait.
    engine::CanvasGroup* buttons = GroupOf(RequestVRHeadsetOverlay.buttonsCanvasGroup);
    if (buttons) engine::Tween::Alpha(buttons, 1.0f, 2.0f);
    if (engine::SceneObject* button360 = RequestVRHeadsetOverlay.Button_360.get())
        if (auto* rect = button360->GetComponent<engine::RectTransform>())
            engine::Tween::MoveAnchoredX(rect, rect->transform().position().x - 5.0f, 2.0f);
    // Clicks are accepted from the start of the button fade, not from its end.
    if (buttons) buttons->interactable = true;
    co_await engine::NextFrame();
}

// Keeps a second choice from being made while the next scene is already loading.
void UIUX::LockButtons() {
    if (engine::CanvasGroup* buttons = GroupOf(RequestVRHeadsetOverlay.buttonsCanvasGroup))
        buttons->interactable = false;
}

void UIUX::Button_RequestHeadset_Yes() {
    engine::Log::Info("YES!!!! USING HEADSET");
    LockButtons();
    // The mode is stored before the load because SetVRModeAtStart::Start reads it in the scene
    // that follows.
    GameData::VR360mode = false;
    GameData::LoadNextScene();
    StartSequence(HideOverlayAfterChoice());
}

void UIUX::Button_RequestHeadset_360Mode() {
    engine::Log::Info("360 Mode");
    LockButtons();
    GameData::VR360mode = true;
    GameData::LoadNextScene();
    StartSequence(HideOverlayAfterChoice());
}

// The buttons are not locked and the overlay stays, so the user can come back from the page and
// still choose.
void UIUX::Button_RequestHeadset_No() {
    engine::Log::Info("NO!!!!");
    engine::UrlOpener::Current().Open(kGetAViewerUrl);
}

engine::Sequence UIUX::HideOverlayAfterChoice() {
    co_await engine::NextFrame();
    co_await engine::NextFrame();
    if (engine::SceneObject* overlay = RequestVRHeadsetOverlay.AR_RequestVRHeadsetOverlay.get())
        overlay->SetActive(false);
}

REGISTER_TYPE(UIUX) {
    type.Field("VRCameraMatchRotationParent", &UIUX::VRCameraMatchRotationParent);
    type.Field("UICameraMatchMainCameraRotation", &UIUX::UICameraMatchMainCameraRotation);
    type.Field("UICamera", &UIUX::UICamera);
    type.Field("RequestVRHeadsetOverlay", &UIUX::RequestVRHeadsetOverlay);
    type.Field("GameUI", &UIUX::GameUI);
    type.Field("ReticleRadial", &UIUX::ReticleRadial);
    type.Field("ReticleDot", &UIUX::ReticleDot);
    type.Field("ReticleActiveSelection", &UIUX::ReticleActiveSelection);
    type.Field("ReticleStar", &UIUX::ReticleStar);
    type.Field("ReticleStarScaleSmall", &UIUX::ReticleStarScaleSmall);
    type.Field("ReticleStarScaleLarge", &UIUX::ReticleStarScaleLarge);
    type.Field("GazeReticleCoroutineStarted", &UIUX::GazeReticleCoroutineStarted);
    type.Operation("StartGazeReticle", &UIUX::StartGazeReticle);
    type.Operation("StopGazeReticle", &UIUX::StopGazeReticle);
    type.Operation("RequestPutPhoneInHeadset", &UIUX::RequestPutPhoneInHeadset);
    type.Operation("Button_RequestHeadset_Yes", &UIUX::Button_RequestHeadset_Yes);
    type.Operation("Button_RequestHeadset_360Mode", &UIUX::Button_RequestHeadset_360Mode);
    type.Operation("Button_RequestHeadset_No", &UIUX::Button_RequestHeadset_No);
}
