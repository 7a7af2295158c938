/*
 * Fills the labels of a screen with two ways out and turns each button into an action for the
 * owner. A click does not raise the action itself: it passes DismissThen the tween director and a
 * callback, and that callback raises onActionContinue or onActionEnter.
 */
#include "app/ui/UIScreen_Continue.h"

#include "app/ui/DismissAndAct.h"

#include "engine/scene/Registry.h"
#include "engine/ui/TextLabel.h"

void UIScreen_Continue::Populate(const std::string& title, const std::string& info,
                                 const std::string& ContinueButtonText, const std::string& EnterButtonText) {
    SetLabelText(val_Title, title);
    SetLabelText(val_Info, info);
    SetLabelText(val_ContinueButton_Text, ContinueButtonText);
    SetLabelText(val_EnterButton_Text, EnterButtonText);
}

void UIScreen_Continue::OnClickContinue() {
    // The callback holds a Ref to the screen, so it does nothing once the screen is gone.
    DismissThen(TweenDirector.get(), CallbackTo(&UIScreen_Continue::OnClickContinueCallback));
}

void UIScreen_Continue::OnClickContinueCallback() {
    if (onActionContinue) onActionContinue();
}

void UIScreen_Continue::OnClickEnter() {
    DismissThen(TweenDirector.get(), CallbackTo(&UIScreen_Continue::OnClickEnterCallback));
}

void UIScreen_Continue::OnClickEnterCallback() {
    // An action nobody has set is skipped; calling an empty std::function would throw.
    if (onActionEnter) onActionEnter();
}

REGISTER_TYPE(UIScreen_Continue) {
    RegisterScreenFields(type);
    type.Field("val_Title", &UIScreen_Continue::val_Title);
    type.Field("val_Info", &UIScreen_Continue::val_Info);
    type.Field("val_ContinueButton_Text", &UIScreen_Continue::val_ContinueButton_Text);
    type.Field("val_EnterButton_Text", &UIScreen_Continue::val_EnterButton_Text);
    type.Operation("OnClickContinue", &UIScreen_Continue::OnClickContinue);
    type.Operation("OnClickContinueCallback", &UIScreen_Continue::OnClickContinueCallback);
    type.Operation("OnClickEnter", &UIScreen_Continue::OnClickEnter);
    type.Operation("OnClickEnterCallback", &UIScreen_Continue::OnClickEnterCallback);
}
