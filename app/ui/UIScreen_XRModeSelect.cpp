/*
 * Fills four labels and turns each of two clicks into a dismissal followed by an action. OnClickVR
 * and OnClick360 pass the tween director and a Callback method to DismissThen, and only that
 * method calls the owner's function, so the owner acts after the dismissal and not on the click
 * itself.
 */
#include "app/ui/UIScreen_XRModeSelect.h"

#include "app/ui/DismissAndAct.h"

#include "engine/scene/Registry.h"

void UIScreen_XRModeSelect::Populate(const std::string& title, const std::string& info,
                                     const std::string& VRButtonText,
                                     const std::string& ThreeSixtyButtonText) {
    SetLabelText(val_Title, title);
    SetLabelText(val_Info, info);
    SetLabelText(val_VRButton_Text, VRButtonText);
    SetLabelText(val_360Button_Text, ThreeSixtyButtonText);
}

void UIScreen_XRModeSelect::OnClickVR() {
    DismissThen(TweenDirector.get(), CallbackTo(&UIScreen_XRModeSelect::OnClickVRCallback));
}

void UIScreen_XRModeSelect::OnClickVRCallback() {
    // A handler that was not set is skipped, since calling an empty std::function throws.
    if (onClickVR) onClickVR();
}

void UIScreen_XRModeSelect::OnClick360() {
    DismissThen(TweenDirector.get(), CallbackTo(&UIScreen_XRModeSelect::OnClick360Callback));
}

void UIScreen_XRModeSelect::OnClick360Callback() {
    if (onClick360) onClick360();
}

// Only the click methods are operations. The Callback methods are reached through CallbackTo.
REGISTER_TYPE(UIScreen_XRModeSelect) {
    using S = UIScreen_XRModeSelect;
    RegisterScreenFields(type);
    type.Field("val_Title", &S::val_Title);
    type.Field("val_Info", &S::val_Info);
    type.Field("val_VRButton_Text", &S::val_VRButton_Text);
    type.Field("val_360Button_Text", &S::val_360Button_Text);
    type.Operation("OnClickVR", &S::OnClickVR);
    type.Operation("OnClick360", &S::OnClick360);
}
