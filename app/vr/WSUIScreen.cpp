/*
 * Gives the VR screens their rotation matching and their one-click gate: AcceptClick hands a click
 * to DismissThen while isReady holds and refuses the ones after it.
 */
#include "app/vr/WSUIScreen.h"

#include "engine/core/SceneObject.h"
#include "engine/math/Math.h"
#include "engine/scene/Registry.h"

void WSUIScreen::MatchRotation(engine::Transform* newRot) {
    if (!RotationRoot || !newRot) return;
    RotationRoot->transform().SetRotation(engine::math::Euler(engine::math::EulerAngles(newRot->rotation())));
}

bool WSUIScreen::AcceptClick(std::function<void()> callback) {
    if (!isReady) return false;
    // Cleared before the dismissal starts, so a click arriving during it gets false.
    isReady = false;
    DismissThen(TweenDirector.get(), std::move(callback));
    return true;
}

REGISTER_TYPE(WSUIScreen) {
    RegisterWSScreenFields(type);
}
