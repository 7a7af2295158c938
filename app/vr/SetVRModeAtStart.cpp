#include "app/vr/SetVRModeAtStart.h"

#include "app/core/GameData.h"

#include "engine/core/Log.h"
#include "engine/scene/Registry.h"
#include "engine/scene/SceneManager.h"
#include "engine/xr/Camera.h"
#include "engine/xr/XRSettings.h"
#include "engine/xr/XrSystem.h"

namespace {
constexpr const char* kCardboard = "cardboard";
} // namespace

void SetVRModeAtStart::Awake() {
    engine::Log::Info(engine::XRSettings::loadedDeviceName());
    // Every scene opens facing its action, as its rig is placed, whichever way the head was
    // turned in the scene before.
    engine::XRSettings::system().head().Recenter();
    engine::SceneObject* uiController = engine::SceneObject::Find("UIController");
    if (LoadUISceneAtStart) {
        // A copy carried over from an earlier scene serves this one too.
        if (!uiController) engine::SceneManager::Get().LoadScene(kUIScene, engine::LoadSceneMode::Additive);
    } else if (uiController) {
        engine::SceneObject::Destroy(uiController);
    }
}

void SetVRModeAtStart::Start() {
    const std::string device = engine::XRSettings::loadedDeviceName();
    engine::Log::Info("*************8**************");
    engine::Log::Info("XR Device Name: " + device);
    engine::Log::Info(GameData::VR360mode ? "True" : "False");

    // The outcome overwrites whatever VR360Mode held before, because Update relies on it from here
    // on.
    VR360Mode = GameData::VR360mode || FORCEVR360Mode || EULAStyleVR360ModeMenu;
    if (FORCE2DNoneMode) {
        EnableVR_AtStart = false;
        VR360Mode = false;
    } else if (VR360Mode) {
        if (device != kCardboard) LoadVRMode_Cardboard360Mode();
        // XR goes off at once, also when "cardboard" was already loaded and no switch was started.
        engine::XRSettings::SetEnabled(false);
        return;
    } else if (EnableVR_AtStart) {
        // After a 360 scene "cardboard" is loaded but XR is off; the second test catches that
        // case, and LoadDevice then skips the load and just enables XR.
        if (device != kCardboard || !engine::XRSettings::enabled()) LoadVRMode_Cardboard();
        return;
    }
    // Flat: "cardboard" loaded with XR off is left as it is.
    if (device != kCardboard || engine::XRSettings::enabled()) LoadVRMode_None();
}

void SetVRModeAtStart::Update() {
    if (!VR360Mode && !EULAStyleVR360ModeMenu) return;
    engine::Camera* camera = engine::Camera::main();
    if (!camera) {
        if (!reportedMissingCamera_)
            engine::Log::Error("SetVRModeAtStart on '" + sceneObject().path() +
                               "': no main camera to turn with the head in 360 mode");
        reportedMissingCamera_ = true;
        return;
    }
    // Clearing the flag lets a later loss of the camera be reported again, once per gap and not
    // once per frame.
    reportedMissingCamera_ = false;
    camera->transform().SetLocalRotation(engine::InputTracking::GetLocalRotation(engine::XRNode::CenterEye));
}

void SetVRModeAtStart::LoadVRMode_Cardboard() {
    StartSequence(LoadDevice(kCardboard, true));
}

void SetVRModeAtStart::LoadVRMode_Cardboard360Mode() {
    StartSequence(LoadDevice(kCardboard, false));
}

void SetVRModeAtStart::LoadVRMode_None() {
    StartSequence(LoadDevice("None", false));
}

// The name is taken by value because the sequence outlives the call that started it; a reference
// could dangle after the first wait.
engine::Sequence SetVRModeAtStart::LoadDevice(std::string newDevice, bool VR_Enabled) {
    engine::Log::Info("**************LoadCardboard************");
    engine::Log::Info("*****8***** Try to load: " + newDevice);
    // Going between stereo and 360 keeps the same device, so only the enabled state changes and
    // the two-frame wait is skipped.
    if (engine::XRSettings::loadedDeviceName() != newDevice) {
        engine::XRSettings::LoadDeviceByName(newDevice);
        co_await engine::NextFrame();
        co_await engine::NextFrame();
    }
    if (engine::XRSettings::enabled() != VR_Enabled) engine::XRSettings::SetEnabled(VR_Enabled);
    if (!VR_Enabled) co_await engine::NextFrame();
    // The camera is looked up after the waits, and its aspect is reset once the new XR state is in
    // place.
    if (engine::Camera* camera = engine::Camera::main()) camera->ResetAspect();
    co_await engine::NextFrame();
    if (ObjectToDisableAfterVRIsEnabled) ObjectToDisableAfterVRIsEnabled->SetActive(false);
}

REGISTER_TYPE(SetVRModeAtStart) {
    type.LoadsScene(SetVRModeAtStart::kUIScene);
    type.Field("EnableVR_AtStart", &SetVRModeAtStart::EnableVR_AtStart);
    type.Field("VR360Mode", &SetVRModeAtStart::VR360Mode);
    type.Field("FORCEVR360Mode", &SetVRModeAtStart::FORCEVR360Mode);
    type.Field("FORCE2DNoneMode", &SetVRModeAtStart::FORCE2DNoneMode);
    type.Field("ObjectToDisableAfterVRIsEnabled", &SetVRModeAtStart::ObjectToDisableAfterVRIsEnabled);
    type.Field("LoadUISceneAtStart", &SetVRModeAtStart::LoadUISceneAtStart);
    type.Field("EULAStyleVR360ModeMenu", &SetVRModeAtStart::EULAStyleVR360ModeMenu);
    type.Operation("LoadVRMode_Cardboard", &SetVRModeAtStart::LoadVRMode_Cardboard);
    type.Operation("LoadVRMode_Cardboard360Mode", &SetVRModeAtStart::LoadVRMode_Cardboard360Mode);
    type.Operation("LoadVRMode_None", &SetVRModeAtStart::LoadVRMode_None);
}
