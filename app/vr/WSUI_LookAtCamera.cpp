/*
 * Turns its object towards UICamera on each Update while LookVisDriver is active in the hierarchy.
 * The registered LookAtCam operation makes the same turn on demand, without asking the driver.
 */
#include "app/vr/WSUI_LookAtCamera.h"

#include "engine/core/SceneObject.h"
#include "engine/scene/Registry.h"
#include "engine/xr/Camera.h"

void WSUI_LookAtCamera::Update() {
    if (UICamera && LookVisDriver && LookVisDriver->activeInHierarchy()) LookAtCam();
}

void WSUI_LookAtCamera::LookAtCam() {
    // Repeats Update's check because the operation can arrive here directly.
    if (!UICamera) return;
    const glm::vec3 target = UICamera->transform().position();
    // Already there: no direction to turn to.
    if (target == transform().position()) return;
    transform().LookAt(target);
}

REGISTER_TYPE(WSUI_LookAtCamera) {
    type.Field("UICamera", &WSUI_LookAtCamera::UICamera);
    type.Field("LookVisDriver", &WSUI_LookAtCamera::LookVisDriver);
    type.Operation("LookAtCam", &WSUI_LookAtCamera::LookAtCam);
}
