/*
 * Routes the two choices of the mode screen to their owner: each click dismisses the screen
 * through DismissThen, and the callback that follows raises the matching action if one is
 * assigned.
 */
#include "app/ui/UIScreen_VRModeSelect.h"

#include "app/ui/DismissAndAct.h"

#include "engine/scene/Registry.h"

void UIScreen_VRModeSelect::OnClickVRButton() {
    DismissThen(TweenDirector.get(), CallbackTo(&UIScreen_VRModeSelect::OnClickVRButtonCallback));
}

void UIScreen_VRModeSelect::OnClickVRButtonCallback() {
    if (onActionVRButton) onActionVRButton();
}

void UIScreen_VRModeSelect::OnClick360Button() {
    DismissThen(TweenDirector.get(), CallbackTo(&UIScreen_VRModeSelect::OnClick360ButtonCallback));
}

void UIScreen_VRModeSelect::OnClick360ButtonCallback() {
    if (onAction360Button) onAction360Button();
}

// Populate and the click handlers are registered as operations, while the two follow-up callbacks
// are not; those are reached through CallbackTo.
REGISTER_TYPE(UIScreen_VRModeSelect) {
    using S = UIScreen_VRModeSelect;
    RegisterScreenFields(type);
    type.Field("val_Title", &S::val_Title);
    type.Field("val_Info", &S::val_Info);
    type.Field("val_VRButtonText", &S::val_VRButtonText);
    type.Field("val_360ButtonText", &S::val_360ButtonText);
    type.Operation("Populate", &S::Populate);
    type.Operation("OnClickVRButton", &S::OnClickVRButton);
    type.Operation("OnClick360Button", &S::OnClick360Button);
}
