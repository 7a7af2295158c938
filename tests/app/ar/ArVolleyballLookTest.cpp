// The full book's volleyball page as the phone shows it: the ball Grom hits comes up to the lens
// and stops a tenth of the way off, and all of it stays in front of the camera's near plane, so
// the view shows a ball and not a flat disc cut out of it.

#include "tests/app/core/AppFixture.h"

#include "engine/core/Input.h"
#include "engine/core/SceneObject.h"
#include "engine/tracking/TrackerRuntime.h"
#include "engine/xr/Camera.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>

namespace {

class ArVolleyballLook : public AppFixture {
protected:
    void SetUp() override { SetUpWorld(); }
};

TEST_F(ArVolleyballLook, TheBallAtTheLensIsWhollyInFrontOfTheNearPlane) {
    world->scenes().LoadScene("ARBook");
    Frames(30);
    engine::TrackerRuntime::device().SetCameraPosition({0.0f, 2.5f, -3.5f});
    engine::TrackerRuntime::device().ShowPage("ZV4_VolleyballBook");
    Frames(30);
    engine::SceneObject* ball = engine::SceneObject::Find("ZV4_VolleyballBook/Grom/Hand/Volleyball");
    ASSERT_NE(ball, nullptr);
    engine::SceneObject* shape =
        engine::SceneObject::Find("ZV4_VolleyballBook/Grom/Hand/Volleyball/Model_Volleyball/Shape_Ball");
    ASSERT_NE(shape, nullptr);
    engine::Input::device().QueuePointer(true, {640.0f, 360.0f});
    Frames(1);
    engine::Input::device().QueuePointer(false, {640.0f, 360.0f});
    Frames(100); // the hit, and the flight's 0.9 of the way at one a second
    engine::Camera* camera = engine::Camera::main();
    ASSERT_NE(camera, nullptr);
    ASSERT_EQ(ball->parent(), &camera->sceneObject()) << "the flight has ended at the camera";
    const glm::vec3 eye = camera->sceneObject().transform().position();
    const glm::vec3 forward = camera->sceneObject().transform().forward();
    const float radius = 0.5f * shape->transform().lossyScale().x;
    const float depth = glm::dot(shape->transform().position() - eye, forward);
    EXPECT_GT(depth - radius, camera->nearClipPlane) << "the ball's nearest point, radius " << radius;
}

} // namespace
