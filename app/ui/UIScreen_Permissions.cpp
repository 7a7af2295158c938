/*
 * Fills the permission screen's four labels and turns its two buttons into actions for the owner.
 * Each click handler hands DismissThen the director and a follow-up method, and that follow-up
 * raises the matching action, so the owner's code runs after the dismiss and not at the moment of
 * the tap.
 */
#include "app/ui/UIScreen_Permissions.h"

#include "app/ui/DismissAndAct.h"

#include "engine/scene/Registry.h"
#include "engine/ui/TextLabel.h"

void UIScreen_Permissions::Populate(const std::string& title, const std::string& info,
                                    const std::string& AcceptButtonText,
                                    const std::string& DeclineButtonText) {
    SetLabelText(val_Title, title);
    SetLabelText(val_Info, info);
    SetLabelText(val_Accept_Text, AcceptButtonText);
    SetLabelText(val_Delcine_Text, DeclineButtonText);
}

void UIScreen_Permissions::OnClickAccept() {
    DismissThen(TweenDirector.get(), CallbackTo(&UIScreen_Permissions::OnClickAcceptCallback));
}

void UIScreen_Permissions::OnClickAcceptCallback() {
    // With no action assigned the test skips the call, so accepting just dismisses the screen.
    if (onActionAccept) onActionAccept();
}

void UIScreen_Permissions::OnClickDecline() {
    DismissThen(TweenDirector.get(), CallbackTo(&UIScreen_Permissions::OnClickDeclineCallback));
}

void UIScreen_Permissions::OnClickDeclineCallback() {
    if (onActionDecline) onActionDecline();
}

// The quoted names are separate literals, so renaming a member in C++ leaves its registered name
// unchanged. The two actions are not registered and have to be assigned from code.
REGISTER_TYPE(UIScreen_Permissions) {
    RegisterScreenFields(type);
    type.Field("val_Title", &UIScreen_Permissions::val_Title);
    type.Field("val_Info", &UIScreen_Permissions::val_Info);
    type.Field("val_Accept_Text", &UIScreen_Permissions::val_Accept_Text);
    type.Field("val_Delcine_Text", &UIScreen_Permissions::val_Delcine_Text);
    type.Operation("OnClickAccept", &UIScreen_Permissions::OnClickAccept);
    type.Operation("OnClickAcceptCallback", &UIScreen_Permissions::OnClickAcceptCallback);
    type.Operation("OnClickDecline", &UIScreen_Permissions::OnClickDecline);
    type.Operation("OnClickDeclineCallback", &UIScreen_Permissions::OnClickDeclineCallback);
}
