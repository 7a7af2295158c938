#pragma once
// The shared gaze interface (the "UI" scene's "UIController"): keeps the interface cameras turned
// with the head, animates the gaze reticle's dwell star, and runs the request to put the phone
// into the stereo viewer, after which the next scene loads in the chosen viewing mode.

#include "app/core/RequestVRHeadsetDataClass.h"

#include "engine/core/Component.h"
#include "engine/math/Types.h"

namespace engine {
class Camera;
class Image;
} // namespace engine

class UIUX : public engine::Behaviour {
public:
    engine::Ref<engine::SceneObject> VRCameraMatchRotationParent;
    bool UICameraMatchMainCameraRotation = false;
    engine::Ref<engine::Camera> UICamera;
    RequestVRHeadsetDataClass RequestVRHeadsetOverlay;
    engine::Ref<UIUX> GameUI;
    engine::Ref<engine::Image> ReticleRadial;
    engine::Ref<engine::Image> ReticleDot;
    engine::Ref<engine::Image> ReticleActiveSelection;
    engine::Ref<engine::Image> ReticleStar;
    engine::Vector3 ReticleStarScaleSmall{0.22f, 0.22f, 0.22f};
    engine::Vector3 ReticleStarScaleLarge{0.42f, 0.42f, 0.42f};
    bool GazeReticleCoroutineStarted = false;

    // Where the "No" button sends the user to get a viewer.
    static constexpr const char* kGetAViewerUrl = "https://www.example.com/storybook/get-a-viewer";

    void Start() override;
    void Update() override;

    void StartGazeReticle();
    void StopGazeReticle();
    void RequestPutPhoneInHeadset();
    void Button_RequestHeadset_Yes();
    void Button_RequestHeadset_360Mode();
    void Button_RequestHeadset_No();

private:
    engine::Sequence GazeTimer();
    engine::Sequence RequestHeadset();
    engine::Sequence HideOverlayAfterChoice();
    void LockButtons();

    engine::SequenceHandle gazeTimer_;
    bool reportedMissingStar_ = false;
};
