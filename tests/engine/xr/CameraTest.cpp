// Cameras: which one is the main camera, the aspect it follows, and viewport, screen and world
// points.

#include "engine/xr/Camera.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/math/Math.h"
#include "engine/platform/Screen.h"
#include "engine/xr/XRSettings.h"

#include <gtest/gtest.h>

namespace engine::test {
namespace {

// Checks how the main camera is chosen and how a camera maps points. MakeCamera puts a camera on a
// new object, tagged or not, and creation order matters because the main camera is the first that
// qualifies. The other tests follow the aspect as stereo and a set value change it, and turn
// viewport, screen and world points into each other to see that they agree.
Camera* MakeCamera(const char* name, bool tagged) {
    SceneObject* object = SceneObject::Create(name);
    if (tagged) object->SetTag("MainCamera");
    return object->AddComponent<Camera>();
}

class CameraTest : public ::testing::Test {
protected:
    World world;
};

TEST_F(CameraTest, MainIsTheFirstEnabledCameraOnAnActiveObjectTaggedMainCamera) {
    // An untagged camera does not stand in when no tagged one exists.
    MakeCamera("Untagged", false);
    EXPECT_EQ(Camera::main(), nullptr);
    Camera* off = MakeCamera("Off", true);
    Camera* hidden = MakeCamera("Hidden", true);
    Camera* main = MakeCamera("Main", true);
    off->SetEnabled(false);
    hidden->sceneObject().SetActive(false);
    EXPECT_EQ(Camera::main(), main);
    // The choice is made anew at the call: Off was created before Main, so it wins once enabled.
    off->SetEnabled(true);
    EXPECT_EQ(Camera::main(), off);
}

TEST_F(CameraTest, AspectFollowsTheScreenOrOneEyeUnlessSet) {
    Camera* camera = MakeCamera("Main", true);
    const float screen = static_cast<float>(Screen::width()) / static_cast<float>(Screen::height());
    EXPECT_FLOAT_EQ(camera->aspect(), screen);

    XRSettings::LoadDeviceByName("cardboard");
    // The load takes effect in this frame, and stereo can be switched on only after it.
    world.Step(0.125f);
    XRSettings::SetEnabled(true);
    EXPECT_FLOAT_EQ(camera->aspect(), screen * 0.5f) << "one eye's half of the screen";

    camera->SetAspect(2.0f);
    EXPECT_FLOAT_EQ(camera->aspect(), 2.0f);
    XRSettings::SetEnabled(false);
    EXPECT_FLOAT_EQ(camera->aspect(), 2.0f) << "a set aspect stays";
    camera->ResetAspect();
    EXPECT_FLOAT_EQ(camera->aspect(), screen);
}

TEST_F(CameraTest, ViewportScreenAndWorldPointsAgree) {
    Camera* camera = MakeCamera("Main", true);
    camera->transform().SetPosition({1, 2, 3});
    camera->transform().SetEulerAngles({0, 90, 0}); // looks along +X
    camera->fieldOfView = 90.0f;
    camera->SetAspect(2.0f);

    const Vector3 centre = camera->ViewportToWorldPoint({0.5f, 0.5f, 10.0f});
    EXPECT_LT(glm::distance(centre, Vector3(11, 2, 3)), 1e-4f);
    // A 90-degree view reaches as high as it is deep, and twice as wide.
    const Vector3 corner = camera->ViewportToWorldPoint({1.0f, 1.0f, 10.0f});
    // Half the height at depth 10 is 10 times tan 45, so the corner is 10 up and 20 across.
    // Looking along +X, right is -Z, so z goes from 3 to -17.
    EXPECT_LT(glm::distance(corner, Vector3(11, 12, 3 - 20)), 1e-3f);

    // The third number is depth in world units, and it has to survive the round trip too.
    const Vector3 points[] = {{0.25f, 0.75f, 4.0f}, {0.0f, 0.0f, 1.0f}, {0.9f, 0.1f, 50.0f}};
    for (const Vector3& v : points) {
        const Vector3 back = camera->WorldToViewportPoint(camera->ViewportToWorldPoint(v));
        EXPECT_LT(glm::distance(back, v), 1e-4f);
        const Vector3 screen = camera->WorldToScreenPoint(camera->ViewportToWorldPoint(v));
        EXPECT_NEAR(screen.x, v.x * static_cast<float>(Screen::width()), 1e-2f);
        EXPECT_LT(glm::distance(camera->ScreenToWorldPoint(screen), camera->ViewportToWorldPoint(v)), 1e-3f);
    }

    const Ray ray = camera->ScreenPointToRay(
        {static_cast<float>(Screen::width()) / 2, static_cast<float>(Screen::height()) / 2});
    EXPECT_EQ(ray.origin, Vector3(1, 2, 3));
    EXPECT_LT(glm::distance(ray.direction, camera->transform().forward()), 1e-5f);
    EXPECT_LT(glm::distance(ray.GetPoint(2.0f), Vector3(3, 2, 3)), 1e-5f);
}

} // namespace
} // namespace engine::test
