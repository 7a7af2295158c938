#pragma once
// The base of the VR menus' screens: a screen that takes one click only once it has finished
// coming in, and locks itself again at the first accepted click, so that a lingering gaze dwell
// cannot fire twice while the screen animates away.

#include "app/ui/DismissAndAct.h"
#include "app/ui/UIScreen.h"

#include "engine/core/Transform.h"

class WSUIScreen : public UIScreen {
public:
    // The part turned by MatchRotation (a transform is held through its object).
    engine::Ref<engine::SceneObject> RotationRoot;
    bool isReady = false;

    // World-space screens take the base's hooks over; subclasses that want the base's test
    // triggers call UIScreen's hooks themselves.
    void Start() override {}
    void Update() override {}

    // Callers set this as a screen's onShowComplete.
    void IsNowReady() { isReady = true; }
    void MatchRotation(engine::Transform* newRot);

protected:
    // The click pattern: ignored unless ready; otherwise locks the screen and plays the hide
    // tweens, running `callback` once the screen has animated out.
    bool AcceptClick(std::function<void()> callback);
};

template <class T>
void RegisterWSScreenFields(engine::TypeBuilder<T>& type) {
    RegisterScreenFields(type);
    if constexpr (!std::is_same_v<T, WSUIScreen>) type.template Base<WSUIScreen>();
    type.Field("RotationRoot", &WSUIScreen::RotationRoot);
    type.Field("isReady", &WSUIScreen::isReady);
    type.Operation("IsNowReady", &WSUIScreen::IsNowReady);
}
