/*
 * Runs a pop-up whose bottom button arrives late. Populate sets texts, visible parts and the
 * delay; ShowScreen then hides the button's holder and starts a sequence that brings it back once
 * the delay has passed. A click dismisses first and raises its action afterwards, and a completed
 * hide ends the sequence and drops both actions, so they have to be assigned again for the next
 * use.
 */
#include "app/ui/UIScreen_Popup.h"

#include "app/ui/DismissAndAct.h"

#include "engine/scene/Registry.h"

namespace {

// Both overloads accept an unset reference and do nothing, so a scene may leave out optional
// parts.
void SetPopupPartActive(const engine::Ref<engine::SceneObject>& object, bool on) {
    if (object) object->SetActive(on);
}

void SetPopupPartActive(const engine::Ref<engine::Button>& button, bool on) {
    if (button) button->sceneObject().SetActive(on);
}

} // namespace

void UIScreen_Popup::Populate(const std::string& info, const std::string& nestedButtonText,
                              const std::string& bottomButtonText, bool showNestedButton,
                              bool showBottomButton, bool showPortalGraphic, bool showViwerGraphic,
                              float delayBottomButtonTime) {
    SetLabelText(val_Info, info);
    SetLabelText(val_NestedButton_Text, nestedButtonText);
    SetLabelText(val_BottomButton_Text, bottomButtonText);
    // A given delay stays for later calls: after Populate with 2 and then with -1, the delay is
    // still 2. Only exactly -1 means keep; any other value, zero included, is stored.
    if (delayBottomButtonTime != -1.0f) DelayBottomButtonTime = delayBottomButtonTime;
    SetPopupPartActive(NestedButton, showNestedButton);
    // This switches the button itself, while the delay works on BottomButtonHolder, so the timed
    // reveal does not undo a false given here.
    SetPopupPartActive(BottomButton, showBottomButton);
    SetPopupPartActive(Graphic_Portal, showPortalGraphic);
    SetPopupPartActive(Graphic_Viewer, showViwerGraphic);
}

void UIScreen_Popup::OnClickButton() {
    DismissThen(TweenDirector.get(), CallbackTo(&UIScreen_Popup::OnClickButtonCallback));
}

void UIScreen_Popup::OnClickButtonCallback() {
    // Copies: the action may hide this screen, which clears the fields while it runs.
    if (auto action = onActionButton) action();
}

void UIScreen_Popup::OnClickBottomButton() {
    DismissThen(TweenDirector.get(), CallbackTo(&UIScreen_Popup::OnClickBottomButtonCallback));
}

void UIScreen_Popup::OnClickBottomButtonCallback() {
    if (auto action = onActionBottomButton) action();
}

void UIScreen_Popup::ShowScreen(bool instant) {
    UIScreen::ShowScreen(instant);
    SetPopupPartActive(BottomButtonHolder, false);
    // Showing again during the wait restarts it; without the stop, the older sequence would reveal
    // the button too early.
    if (delaySequence) StopSequence(delaySequence);
    delaySequence = StartSequence(DelayBottomButton());
}

engine::Sequence UIScreen_Popup::DelayBottomButton() {
    // The delay is read from the field here, so Populate should come before ShowScreen for a new
    // value to count.
    co_await engine::WaitRealtime(DelayBottomButtonTime);
    SetPopupPartActive(BottomButtonHolder, true);
    if (BottomButtonAnimHelper) BottomButtonAnimHelper->PlayShowTweens();
}

void UIScreen_Popup::HideScreenComplete() {
    UIScreen::HideScreenComplete();
    // Ends a wait still in progress, which would otherwise switch the holder on after the screen
    // has gone.
    if (delaySequence) StopSequence(delaySequence);
    delaySequence.reset();
    // If the hide came before the delay ran out, the holder is still off and there is nothing to
    // animate away.
    if (BottomButtonHolder && BottomButtonHolder->activeInHierarchy() && BottomButtonAnimHelper)
        BottomButtonAnimHelper->PlayHideTweens();
    onActionButton = nullptr;
    onActionBottomButton = nullptr;
}

REGISTER_TYPE(UIScreen_Popup) {
    using S = UIScreen_Popup;
    RegisterScreenFields(type);
    type.Field("val_Info", &S::val_Info);
    type.Field("Graphic_Portal", &S::Graphic_Portal);
    type.Field("Graphic_Viewer", &S::Graphic_Viewer);
    type.Field("val_NestedButton_Text", &S::val_NestedButton_Text);
    type.Field("val_BottomButton_Text", &S::val_BottomButton_Text);
    type.Field("DelayBottomButtonTime", &S::DelayBottomButtonTime);
    type.Field("NestedButton", &S::NestedButton);
    type.Field("BottomButton", &S::BottomButton);
    type.Field("BottomButtonHolder", &S::BottomButtonHolder);
    type.Field("BottomButtonAnimHelper", &S::BottomButtonAnimHelper);
    type.Operation("OnClickButton", &S::OnClickButton);
    type.Operation("OnClickButtonCallback", &S::OnClickButtonCallback);
    type.Operation("OnClickBottomButton", &S::OnClickBottomButton);
    type.Operation("OnClickBottomButtonCallback", &S::OnClickBottomButtonCallback);
}
