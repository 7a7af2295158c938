// A sub-screen opens where the child looks: the menu's canvas swings level under the head's
// heading as the exit question or the scene select comes in. Left where the menu was, a screen
// opened from a button at the panel's side sat off the gaze and one lens cut it.

#include "app/vr/WorldSpace_UIManager.h"

#include "engine/core/SceneObject.h"
#include "engine/math/Math.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/xr/Camera.h"

#include <glm/gtc/quaternion.hpp>

namespace {

constexpr float kFaceTheGazeSeconds = 0.3f;

} // namespace

void WorldSpace_UIManager::FaceTheGaze() {
    if (!WorldSpaceCanvas || !MainCamera) return;
    engine::Tween::Cancel(faceTweenID);
    const glm::quat from = WorldSpaceCanvas->transform().rotation();
    const glm::quat to = engine::math::Euler(0.0f, MainCamera->transform().eulerAngles().y, 0.0f);
    engine::Ref<engine::SceneObject> canvas(&WorldSpaceCanvas->sceneObject());
    faceTweenID = engine::Tween::Value(canvas.get(), 0.0f, 1.0f, kFaceTheGazeSeconds,
                                       [canvas, from, to](float t) {
                                           if (canvas)
                                               canvas->transform().SetRotation(glm::slerp(from, to, t));
                                       })
                      .SetEase(engine::Ease::OutQuad)
                      .SetIgnoreTimeScale()
                      .id();
}
