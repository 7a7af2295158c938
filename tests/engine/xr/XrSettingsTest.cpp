// XR settings and head tracking: when device loads take effect, when stereo rendering can be on,
// when the head is reported, how head turns run, and what stereo does to the main camera.

#include "engine/xr/XRSettings.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/math/Math.h"
#include "engine/scene/Registry.h"
#include "engine/xr/Camera.h"
#include "engine/xr/XrSystem.h"

#include <gtest/gtest.h>

namespace engine::test {
namespace {

// Drives the XR settings and the head pose through a stepped world and checks what frames change.
// A device request waits for the next frame, so Load pairs the request with a step. Stereo needs a
// loaded device that can render it, so the order is load, step, enable. The head pose can be set
// with no device loaded, but InputTracking reports it only while one that tracks is. The step of
// 0.125 is exact in binary, so eight steps make one second without rounding.
constexpr float kXrStep = 0.125f;

// Compares by angle, not by component, since a quaternion and its negative are the same rotation.
// A mismatch is reported as Euler angles, which are easier to read.
testing::AssertionResult SameRotation(const Quaternion& actual, const Quaternion& expected) {
    if (math::Angle(actual, expected) < 1e-3f) return testing::AssertionSuccess();
    const Vector3 e = math::EulerAngles(actual);
    return testing::AssertionFailure() << "turned to (" << e.x << ", " << e.y << ", " << e.z << ")";
}

class XrSettingsTest : public ::testing::Test {
protected:
    // Loads a device and lets the frame that applies it run.
    void Load(std::string_view device) {
        XRSettings::LoadDeviceByName(device);
        world.Step(kXrStep);
    }
    // A reference to the system's own pose, so Set and TurnTo here change what tracking reports.
    HeadPose& head() { return XRSettings::system().head(); }

    World world;
};

using XrDevices = XrSettingsTest;
using XrHead = XrSettingsTest;

TEST_F(XrDevices, LoadsTakeEffectAtTheNextFrameAndTheLastRequestWins) {
    EXPECT_EQ(XRSettings::loadedDeviceName(), "");
    EXPECT_EQ(XRSettings::supportedDevices(), (std::vector<std::string>{"None", "cardboard"}));

    XRSettings::LoadDeviceByName("None");
    // Replaces the request still waiting, so None is not loaded.
    XRSettings::LoadDeviceByName("cardboard");
    EXPECT_EQ(XRSettings::loadedDeviceName(), "") << "not before the next frame";
    world.Step(kXrStep);
    EXPECT_EQ(XRSettings::loadedDeviceName(), "cardboard");

    ScopedLogCapture log;
    // An unknown name leaves the loaded device in place and logs the supported ones.
    XRSettings::LoadDeviceByName("visor");
    world.Step(kXrStep);
    EXPECT_EQ(XRSettings::loadedDeviceName(), "cardboard");
    EXPECT_TRUE(log.Contains("XR device 'visor' is not supported (supported: None, cardboard)"));

    Load("");
    EXPECT_EQ(XRSettings::loadedDeviceName(), "") << "\"\" unloads";
}

TEST_F(XrDevices, StereoRenderingNeedsAStereoDevice) {
    XRSettings::SetEnabled(true);
    EXPECT_FALSE(XRSettings::enabled()) << "nothing loaded";

    Load("cardboard");
    EXPECT_FALSE(XRSettings::enabled()) << "a load leaves the flag as it was";
    XRSettings::SetEnabled(true);
    EXPECT_TRUE(XRSettings::enabled());
    EXPECT_TRUE(XRSettings::isDeviceActive());

    // Loading the same device again keeps stereo on. Once None has ended it, the next stereo
    // device does not bring it back, so it has to be enabled again.
    Load("cardboard");
    EXPECT_TRUE(XRSettings::enabled());
    Load("None");
    EXPECT_FALSE(XRSettings::enabled()) << "None cannot render";
    XRSettings::SetEnabled(true);
    EXPECT_FALSE(XRSettings::isDeviceActive());
    Load("cardboard");
    EXPECT_FALSE(XRSettings::enabled());
}

TEST_F(XrHead, TrackingReportsTheHeadWhileATrackingDeviceIsLoaded) {
    head().Set(30.0f, 90.0f);
    const Quaternion turned = math::Euler(30.0f, 90.0f, 0.0f);
    // No device yet, so tracking gives identity although the head is turned.
    EXPECT_TRUE(SameRotation(InputTracking::GetLocalRotation(XRNode::CenterEye), math::Identity()));

    Load("cardboard"); // 360 mode: rendering off, the head still reported
    EXPECT_TRUE(SameRotation(InputTracking::GetLocalRotation(XRNode::CenterEye), turned));
    EXPECT_EQ(InputTracking::GetLocalPosition(XRNode::CenterEye), math::Zero);
    const Vector3 right = InputTracking::GetLocalPosition(XRNode::RightEye);
    EXPECT_NEAR(glm::distance(right, InputTracking::GetLocalPosition(XRNode::LeftEye)),
                InputTracking::kEyeSeparation, 1e-6f);
    // The right eye is half the separation from the centre, along the turned head's own right.
    EXPECT_NEAR(glm::dot(right, turned * math::Right), InputTracking::kEyeSeparation * 0.5f, 1e-6f);

    std::string text, error;
    ASSERT_TRUE(ReadFieldText("InputTracking.centerEyeRotation", text, error)) << error;
    EXPECT_EQ(text, "(30, 90, 0)");
    ASSERT_TRUE(ReadFieldText("XRSettings.loadedDeviceName", text, error)) << error;
    EXPECT_EQ(text, "cardboard");
    ASSERT_TRUE(ReadFieldText("XRSettings.enabled", text, error)) << error;
    EXPECT_EQ(text, "false");

    Load("None");
    EXPECT_TRUE(SameRotation(InputTracking::GetLocalRotation(XRNode::Head), math::Identity()));
}

TEST_F(XrHead, TurnsRunEvenlyOnUnscaledTimeFromTheFrameThatTakesThem) {
    Time::SetTimeScale(0.0f); // a paused game does not hold the head
    head().TurnTo(20.0f, 90.0f, 1.0f);
    world.Step(kXrStep);
    EXPECT_EQ(head().pitch(), 0.0f) << "the first frame shows the start";
    // The step above took the turn at time 0. Four more are half of its second: pitch 10 of 20,
    // yaw 45 of 90.
    world.Run(4, kXrStep);
    EXPECT_FLOAT_EQ(head().pitch(), 10.0f);
    EXPECT_FLOAT_EQ(head().yaw(), 45.0f);
    EXPECT_TRUE(head().turning());
    world.Run(4, kXrStep);
    EXPECT_FLOAT_EQ(head().pitch(), 20.0f);
    EXPECT_FLOAT_EQ(head().yaw(), 90.0f);
    EXPECT_FALSE(head().turning());

    struct Case {
        float fromYaw, toYaw, halfway;
    };
    // A turn takes the short way round. From 170 to -170 is 20 forward through 180, -10 to 350 is
    // no turn at all, and 10 to -80 is 90 back, with -35 half way.
    const Case cases[] = {{170.0f, -170.0f, 180.0f}, {-10.0f, 350.0f, -10.0f}, {10.0f, -80.0f, -35.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fromYaw << " to " << c.toYaw);
        head().Set(0.0f, c.fromYaw);
        head().TurnTo(0.0f, c.toYaw, 0.5f);
        // One step takes the turn and two more make a quarter second, half of the 0.5. DeltaAngle
        // then lets -180 count as 180.
        world.Run(3, kXrStep);
        EXPECT_NEAR(math::DeltaAngle(head().yaw(), c.halfway), 0.0f, 1e-3f) << "yaw " << head().yaw();
    }
    head().TurnTo(-15.0f, 30.0f, 0.0f);
    EXPECT_FLOAT_EQ(head().pitch(), -15.0f) << "no seconds: at once";
}

// A recentred head faces yaw 0 and keeps its pitch and roll; a turn under way goes on by the
// same amount from where the head now is.
TEST_F(XrHead, RecenteringMakesTheHeadingYawZeroAndKeepsPitchRollAndTurns) {
    head().Set(25.0f, 140.0f);
    head().Recenter();
    EXPECT_FLOAT_EQ(head().yaw(), 0.0f);
    EXPECT_FLOAT_EQ(head().pitch(), 25.0f);
    EXPECT_TRUE(SameRotation(head().rotation(), math::Euler(25.0f, 0.0f, 0.0f)));

    head().SetRotation(math::Euler(10.0f, -70.0f, 15.0f));
    head().Recenter();
    EXPECT_TRUE(SameRotation(head().rotation(), math::Euler(10.0f, 0.0f, 15.0f)));

    head().Set(0.0f, 100.0f);
    head().TurnTo(0.0f, 140.0f, 0.5f);
    world.Run(3, kXrStep); // halfway: 120
    head().Recenter();
    world.Run(3, kXrStep);
    EXPECT_NEAR(head().yaw(), 20.0f, 1e-3f) << "the rest of the turn, from the new heading";
    EXPECT_FALSE(head().turning());
}

TEST_F(XrHead, AnglesTowardADirectionTurnForwardOntoIt) {
    // Among these are lengths other than 1, a direction behind and one straight up. Straight up
    // any yaw would do, so the test compares the forward vector and not the angles.
    const Vector3 directions[] = {{0, 0, 1}, {0, -1, 1}, {1, 0, 0}, {0, 0, -2}, {-3, 4, 5}, {0, 1, 0}};
    for (const Vector3& d : directions) {
        SCOPED_TRACE(testing::Message() << d.x << ", " << d.y << ", " << d.z);
        float pitch = 0, yaw = 0;
        ASSERT_TRUE(HeadPose::AnglesToward(d, pitch, yaw));
        const Vector3 forward = math::Euler(pitch, yaw, 0.0f) * math::Forward;
        EXPECT_LT(glm::distance(forward, glm::normalize(d)), 1e-5f);
    }
    float pitch = 0, yaw = 0;
    HeadPose::AnglesToward({0, -1, 1}, pitch, yaw);
    EXPECT_FLOAT_EQ(pitch, 45.0f) << "positive pitch looks down";
    // The zero vector points nowhere, so there are no angles to give.
    EXPECT_FALSE(HeadPose::AnglesToward(math::Zero, pitch, yaw));
}

TEST_F(XrHead, StereoTurnsTheMainCameraWithTheHeadAndNothingElse) {
    SceneObject* rig = SceneObject::Create("Rig");
    rig->transform().SetPosition({0, 0, -3});
    // The parent's own turn shows that the head goes into the camera's local rotation and not its
    // world one.
    rig->transform().SetLocalEulerAngles({0, 90, 0});
    SceneObject* eye = SceneObject::Create("Main Camera", rig);
    eye->SetTag("MainCamera");
    eye->transform().SetLocalPosition({0, 1.6f, 0});
    eye->AddComponent<Camera>();
    SceneObject* other = SceneObject::Create("Other Camera");
    other->AddComponent<Camera>();
    head().Set(10.0f, -20.0f);
    const Quaternion turned = math::Euler(10.0f, -20.0f, 0.0f);

    Load("cardboard"); // 360 mode: the app turns the camera, the engine does not
    EXPECT_TRUE(SameRotation(eye->transform().localRotation(), math::Identity()));

    XRSettings::SetEnabled(true);
    world.Step(kXrStep);
    EXPECT_TRUE(SameRotation(eye->transform().localRotation(), turned));
    EXPECT_EQ(eye->transform().localPosition(), Vector3(0, 1.6f, 0)) << "a phone viewer tracks no position";
    EXPECT_TRUE(SameRotation(other->transform().rotation(), math::Identity()));

    // The head goes back to zero first. If the camera still followed, it would turn to identity
    // here.
    head().Set(0.0f, 0.0f);
    XRSettings::SetEnabled(false);
    world.Step(kXrStep);
    EXPECT_TRUE(SameRotation(eye->transform().localRotation(), turned)) << "out of stereo it stays put";
}

} // namespace
} // namespace engine::test
