/*
 * Fills the two-button screen and sends both buttons through AcceptClick, so a click on either one
 * locks the other as well. The chosen action is read from its field when the dismissal callback
 * runs, not when the click lands.
 */
#include "app/vr/WSUIScreen_Confirm.h"

#include "engine/scene/Registry.h"

void WSUIScreen_Confirm::Populate(const std::string& title, const std::string& info,
                                  const std::string& confirmButtonText,
                                  const std::string& declineButtonText) {
    SetLabelText(val_Title, title);
    SetLabelText(val_Info, info);
    SetLabelText(val_ConfirmButton_Text, confirmButtonText);
    SetLabelText(val_DeclineButton_Text, declineButtonText);
}

void WSUIScreen_Confirm::OnClickConfirmButton() {
    // The callback runs after this method's click has been handled, so it carries a Ref and tests
    // it before touching the screen.
    engine::Ref<WSUIScreen_Confirm> self(this);
    AcceptClick([self] {
        if (!self) return;
        // A copy: the action may hide this screen, which clears the field while it runs.
        if (auto action = self->onActionConfirm) action();
    });
}

void WSUIScreen_Confirm::OnClickDeclineButton() {
    engine::Ref<WSUIScreen_Confirm> self(this);
    AcceptClick([self] {
        if (!self) return;
        // The local copy keeps the callable alive even if the action reassigns the field.
        if (auto action = self->onActionDecline) action();
    });
}

void WSUIScreen_Confirm::HideScreenComplete() {
    WSUIScreen::HideScreenComplete();
    // The confirm action lasts for one showing. It has to be set again before the next, as
    // Populate fills only the labels.
    onActionConfirm = nullptr;
}

REGISTER_TYPE(WSUIScreen_Confirm) {
    using S = WSUIScreen_Confirm;
    RegisterWSScreenFields(type);
    type.Field("val_Title", &S::val_Title);
    type.Field("val_Info", &S::val_Info);
    type.Field("val_ConfirmButton_Text", &S::val_ConfirmButton_Text);
    type.Field("val_DeclineButton_Text", &S::val_DeclineButton_Text);
    type.Property("hasConfirmAction", [](const S& s) { return static_cast<bool>(s.onActionConfirm); });
    type.Property("hasDeclineAction", [](const S& s) { return static_cast<bool>(s.onActionDecline); });
    type.Operation("OnClickConfirmButton", &S::OnClickConfirmButton);
    type.Operation("OnClickDeclineButton", &S::OnClickDeclineButton);
}
