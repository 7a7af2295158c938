/*
 * Sets up one scene button and passes its click on. Populate stores the button's index and picks
 * one of three marks by comparing it with the current index. ButtonIsReady then unlocks the
 * button, and a click locks it again before handing thisSceneIndex to the callback.
 */
#include "app/vr/WSUIScene_Button.h"

#include "engine/scene/Registry.h"

namespace {

void ShowButtonMark(const engine::Ref<engine::SceneObject>& mark, bool on) {
    if (mark) mark->SetActive(on);
}

} // namespace

void WSUIScene_Button::Populate(const std::string& sceneSprite, int thisIndex, int currentIndex) {
    if (SceneImage) SceneImage->sprite = sceneSprite;
    thisSceneIndex = thisIndex;
    // All marks go off first, so populating again leaves no old one lit. With currentIndex 2,
    // button 1 shows rewind, button 2 restart and button 3 fast-forward.
    ShowButtonMark(RewindIcon, false);
    ShowButtonMark(RestartIcon, false);
    ShowButtonMark(FastForwardIcon, false);
    if (thisIndex == currentIndex) {
        if (buttonHelper) buttonHelper->SetSelected(true);
        ShowButtonMark(RestartIcon, true);
    } else if (thisIndex < currentIndex) {
        ShowButtonMark(RewindIcon, true);
    } else {
        ShowButtonMark(FastForwardIcon, true);
    }
}

void WSUIScene_Button::OnClickSceneButton() {
    if (!isReady || disableBecauseCurrent) return;
    // Locked before the action runs, so a second click does nothing until isReady is set again.
    isReady = false;
    if (auto action = onClickSceneButton) action(thisSceneIndex);
}

REGISTER_TYPE(WSUIScene_Button) {
    using B = WSUIScene_Button;
    type.Field("TweenDirector", &B::TweenDirector);
    type.Field("RotationRoot", &B::RotationRoot);
    type.Field("ComfortPosRoot", &B::ComfortPosRoot);
    type.Field("ComfortScaleRoot", &B::ComfortScaleRoot);
    type.Field("SceneImage", &B::SceneImage);
    type.Field("RewindIcon", &B::RewindIcon);
    type.Field("RestartIcon", &B::RestartIcon);
    type.Field("FastForwardIcon", &B::FastForwardIcon);
    type.Field("buttonHelper", &B::buttonHelper);
    type.Field("thisSceneIndex", &B::thisSceneIndex);
    type.Field("isReady", &B::isReady);
    type.Field("disableBecauseCurrent", &B::disableBecauseCurrent);
    type.Operation("ButtonIsReady", &B::ButtonIsReady);
    type.Operation("OnClickSceneButton", &B::OnClickSceneButton);
}
