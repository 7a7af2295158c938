// The window's viewing-mode key: a scene that started in stereo goes flat (the head turns
// nothing), then 360 (the view turns with the head, as in a scene started in 360 mode), then
// stereo again. The next scene starts in the app's own mode, whatever the key chose.

#include "player/ViewingMode.h"

#include "app/core/GameData.h"
#include "app/vr/SetVRModeAtStart.h"
#include "tests/TestFrame.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/math/Math.h"
#include "engine/xr/Camera.h"
#include "engine/xr/XrSystem.h"

#include <gtest/gtest.h>

namespace player {
namespace {

namespace math = engine::math;

TEST(WindowViewingMode, FlatHoldsTheViewStillAnd360TurnsItWithTheHead) {
    GameData::ResetClassState();
    engine::World world;
    engine::ScopedLogCapture log;
    engine::SceneObject* camera = engine::SceneObject::Create("Main Camera");
    camera->SetTag("MainCamera");
    camera->AddComponent<engine::Camera>();
    engine::SceneObject* rig = engine::SceneObject::Create("VRMode");
    rig->SetActive(false);
    rig->AddComponent<SetVRModeAtStart>()->EnableVR_AtStart = true;
    rig->SetActive(true);
    world.Run(10, kFrame);
    engine::XrSystem& xr = world.System<engine::XrSystem>();
    ASSERT_TRUE(xr.stereo()) << "the scene starts in stereo";

    auto yawAfterTurning = [&](float yaw) {
        xr.head().Set(0.0f, yaw);
        world.Run(3, kFrame);
        const float y = math::EulerAngles(camera->transform().localRotation()).y;
        return y > 180.0f ? y - 360.0f : y;
    };
    struct Step {
        const char* mode;
        bool stereo;
        bool headTurnsView;
        float turnTo; // the head's yaw after the switch
    };
    const Step steps[] = {
        {"flat", false, false, 40.0f}, {"360", false, true, 30.0f}, {"stereo", true, true, -20.0f},
        {"flat", false, false, 50.0f}, {"360", false, true, 10.0f},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.mode);
        const float before = math::EulerAngles(camera->transform().localRotation()).y;
        EXPECT_EQ(NextViewingMode(world), step.mode);
        world.Run(3, kFrame);
        EXPECT_EQ(xr.stereo(), step.stereo);
        EXPECT_FALSE(GameData::VR360mode) << "the child's choice of mode stays";
        const float yaw = yawAfterTurning(step.turnTo);
        if (step.headTurnsView)
            EXPECT_NEAR(yaw, step.turnTo, 1e-3f);
        else
            EXPECT_NEAR(math::EulerAngles(camera->transform().localRotation()).y, before, 1e-3f)
                << "the view stays where it was";
    }
    // The next scene (the key left the view in 360) starts in stereo, as the child chose.
    engine::SceneObject::Destroy(rig);
    world.Run(1, kFrame);
    engine::SceneObject* next = engine::SceneObject::Create("VRMode");
    next->SetActive(false);
    next->AddComponent<SetVRModeAtStart>()->EnableVR_AtStart = true;
    next->SetActive(true);
    world.Run(10, kFrame);
    EXPECT_TRUE(xr.stereo());
    GameData::ResetClassState();
}

} // namespace
} // namespace player
