// Viewing modes: which of stereo, 360 and flat a scene's flags and the global 360 flag choose,
// what each leaves in the XR settings, who turns the camera, and what changes when the settings
// already match.

#include "app/vr/SetVRModeAtStart.h"
#include "app/core/GameData.h"
#include "tests/TestFrame.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/math/Math.h"
#include "engine/xr/Camera.h"
#include "engine/xr/XRSettings.h"
#include "engine/xr/XrSystem.h"

#include <gtest/gtest.h>

namespace {

namespace math = engine::math;

// Each test builds a camera and a SetVRModeAtStart by hand, lets frames pass and reads the outcome
// back from XRSettings, the component's own fields, the camera's yaw and the captured log. Frames
// steps World::Current() and not the member world, so the same helper also drives a world that a
// test creates for itself. AddMode activates the component before it returns, so whatever Awake or
// Start depends on, such as GameData::VR360mode or the camera, has to be in place before that
// call.
class ViewingModes : public ::testing::Test {
protected:
    // GameData is class state that outlives a world. It is reset on both sides so that a global
    // 360 flag set by one test cannot choose the mode in the next.
    void SetUp() override { GameData::ResetClassState(); }
    void TearDown() override { GameData::ResetClassState(); }

    // A second call replaces cameraObject, so CameraYaw reads the camera added last.
    void AddCamera() {
        cameraObject = engine::SceneObject::Create("Main Camera");
        cameraObject->SetTag("MainCamera");
        cameraObject->AddComponent<engine::Camera>();
    }
    // The component is set up inactive so that its flags are in place before Awake.
    SetVRModeAtStart* AddMode(bool stereo, bool force360, bool force2D, bool eulaStyle) {
        engine::SceneObject* object = engine::SceneObject::Create("VRMode");
        object->SetActive(false);
        auto* mode = object->AddComponent<SetVRModeAtStart>();
        mode->EnableVR_AtStart = stereo;
        mode->FORCEVR360Mode = force360;
        mode->FORCE2DNoneMode = force2D;
        mode->EULAStyleVR360ModeMenu = eulaStyle;
        object->SetActive(true);
        return mode;
    }
    void Frames(int n) { engine::World::Current().Run(n, kFrame); }
    // Yaw is brought into -180 to 180 so that it compares with signed angles: a reading of 350
    // comes back as -10.
    float CameraYaw() const {
        const float yaw = math::EulerAngles(cameraObject->transform().localRotation()).y;
        return yaw > 180.0f ? yaw - 360.0f : yaw;
    }

    engine::World world;
    engine::SceneObject* cameraObject = nullptr;
    // One capture covers the whole test, even when the test moves through several worlds.
    engine::ScopedLogCapture log;
};

TEST_F(ViewingModes, EveryRowOfThePrecedence) {
    struct Row {
        const char* what;
        bool global360, stereo, force360, force2D, eulaStyle;
        const char* device;
        bool enabled;
        bool vr360;
        float cameraYaw; // 30: the head's; 0: driven to the untracked rest pose; 50: left alone
    };
    // Rows that set several flags fix the order between them. In "flat beats forced 360" the
    // global flag, stereo and forced 360 are all on, yet the device is "None", XR is off and
    // VR360Mode is false.
    const Row rows[] = {
        {"nothing set: flat", false, false, false, false, false, "None", false, false, 50},
        {"stereo", false, true, false, false, false, "cardboard", true, false, 30},
        {"global 360 beats stereo", true, true, false, false, false, "cardboard", false, true, 30},
        {"forced 360", false, true, true, false, false, "cardboard", false, true, 30},
        {"menu style is 360", false, false, false, false, true, "cardboard", false, true, 30},
        {"flat beats forced 360", true, true, true, true, false, "None", false, false, 50},
        {"flat, yet the menu style still drives the camera", false, false, false, true, true, "None", false,
         false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        engine::World rowWorld;
        // Set before AddMode, because activation and the first frame are where the mode is chosen.
        GameData::VR360mode = row.global360;
        AddCamera();
        SetVRModeAtStart* mode = AddMode(row.stereo, row.force360, row.force2D, row.eulaStyle);
        // Six frames leave room for the whole device sequence, which the next test shows to take
        // four.
        Frames(6);
        EXPECT_EQ(engine::XRSettings::loadedDeviceName(), row.device);
        EXPECT_EQ(engine::XRSettings::enabled(), row.enabled);
        EXPECT_EQ(mode->VR360Mode, row.vr360);
        // Forcing flat also clears the component's stereo flag. The "flat beats forced 360" row is
        // the telling one: it goes in with stereo true and must come out false.
        if (row.force2D) {
            EXPECT_FALSE(mode->EnableVR_AtStart);
        }

        // The head's yaw of 30 and the camera's own 50 differ on purpose, so the yaw after one
        // more frame tells who wrote the rotation last. Both are set only now, after the mode has
        // settled.
        engine::XRSettings::system().head().Set(10.0f, 30.0f);
        cameraObject->transform().SetLocalRotation(math::Euler(0.0f, 50.0f, 0.0f));
        Frames(1);
        EXPECT_NEAR(CameraYaw(), row.cameraYaw, 1e-3f);
    }
}

// The sequence is stepped a frame at a time: the load is requested in frame 1, the device is
// present in frame 2, XR is on in frame 3 and the cover is off in frame 4. A change to the waits
// in the component moves these checks.
TEST_F(ViewingModes, DeviceSequenceLogsWaitsAndDisablesTheObjectLast) {
    AddCamera();
    engine::SceneObject* cover = engine::SceneObject::Create("Cover");
    engine::SceneObject* object = engine::SceneObject::Create("VRMode");
    object->SetActive(false);
    // AddMode cannot be used here, since it activates the object before
    // ObjectToDisableAfterVRIsEnabled could be filled in.
    auto* mode = object->AddComponent<SetVRModeAtStart>();
    mode->EnableVR_AtStart = true;
    mode->ObjectToDisableAfterVRIsEnabled = engine::Ref<engine::SceneObject>(cover);
    object->SetActive(true);

    Frames(1); // Start: the load is asked for
    EXPECT_TRUE(log.Contains("*************8**************"));
    EXPECT_TRUE(log.Contains("XR Device Name: "));
    EXPECT_TRUE(log.Contains("False"));
    EXPECT_TRUE(log.Contains("**************LoadCardboard************"));
    EXPECT_TRUE(log.Contains("*****8***** Try to load: cardboard"));
    // A requested load is not visible in the frame that asks for it.
    EXPECT_EQ(engine::XRSettings::loadedDeviceName(), "");
    Frames(1);
    EXPECT_EQ(engine::XRSettings::loadedDeviceName(), "cardboard");
    EXPECT_FALSE(engine::XRSettings::enabled()) << "enabled after the two frames' wait";
    Frames(1);
    EXPECT_TRUE(engine::XRSettings::enabled());
    EXPECT_TRUE(cover->activeSelf()) << "one more frame before the object goes";
    Frames(1);
    EXPECT_FALSE(cover->activeSelf());
}

TEST_F(ViewingModes, SettingsThatAlreadyMatchAreLeftAlone) {
    AddCamera();
    // This calls XRSettings directly, so "Try to load" in the log can come only from the
    // component. The frame that follows lets the load take effect before XR is switched on.
    engine::XRSettings::LoadDeviceByName("cardboard");
    Frames(1);
    engine::XRSettings::SetEnabled(true);

    // Stereo with stereo on: no sequence at all.
    AddMode(true, false, false, false);
    Frames(3);
    EXPECT_FALSE(log.Contains("Try to load"));
    EXPECT_TRUE(engine::XRSettings::enabled());

    // 360 with the viewer loaded: no load, XR off in the start frame itself.
    engine::World next;
    engine::XRSettings::LoadDeviceByName("cardboard");
    next.Step(kFrame);
    engine::XRSettings::SetEnabled(true);
    AddCamera();
    AddMode(false, true, false, false);
    // A single step is enough: with the device already there, nothing has to be waited for before
    // XR goes off.
    next.Step(kFrame);
    EXPECT_FALSE(engine::XRSettings::enabled());
    EXPECT_FALSE(log.Contains("Try to load"));

    // Flat that finds the viewer loaded with XR off keeps it.
    engine::World flat;
    engine::XRSettings::LoadDeviceByName("cardboard");
    flat.Step(kFrame);
    AddCamera();
    AddMode(false, false, false, false);
    // Four frames are as many as the full load sequence needs, so a load that was wrongly started
    // would show by now.
    flat.Run(4, kFrame);
    EXPECT_EQ(engine::XRSettings::loadedDeviceName(), "cardboard");
    // The log was not cleared between the three worlds, so this holds for all of them together.
    EXPECT_FALSE(log.Contains("Try to load"));
}

TEST_F(ViewingModes, ThreeSixtyWithoutACameraSaysSoOnceAndGoesOn) {
    SetVRModeAtStart* mode = AddMode(false, true, false, false);
    // No camera was added. Ten frames separate a message logged once from one repeated in each
    // frame.
    Frames(10);
    EXPECT_EQ(log.Count("no main camera to turn with the head in 360 mode"), 1);
    EXPECT_EQ(engine::XRSettings::loadedDeviceName(), "cardboard") << "the device still loads";
    EXPECT_TRUE(mode->VR360Mode);
}

} // namespace
