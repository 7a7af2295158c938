#pragma once
// Brings the XR settings into the viewing mode a scene runs in (stereo, 360 or flat) and makes
// sure the shared gaze interface scene "UI" is there when the scene wants it, and gone when not.
// Precedence: FORCE2DNoneMode (flat) over the 360 flag (global, FORCEVR360Mode or
// EULAStyleVR360ModeMenu) over EnableVR_AtStart (stereo) over flat.

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"

#include <string>

class SetVRModeAtStart : public engine::Behaviour {
public:
    // The screen-space interface scene, loaded beside a scene that has none.
    static constexpr const char* kUIScene = "UI";

    bool EnableVR_AtStart = false;
    bool VR360Mode = false;
    bool FORCEVR360Mode = false;
    bool FORCE2DNoneMode = false;
    engine::Ref<engine::SceneObject> ObjectToDisableAfterVRIsEnabled;
    bool LoadUISceneAtStart = false;
    bool EULAStyleVR360ModeMenu = false;

    void Awake() override;
    void Start() override;
    void Update() override;

    void LoadVRMode_Cardboard();
    void LoadVRMode_Cardboard360Mode();
    void LoadVRMode_None();
    // Several frames: the platform loads a device on a later frame.
    engine::Sequence LoadDevice(std::string newDevice, bool VR_Enabled);

private:
    bool reportedMissingCamera_ = false;
};
