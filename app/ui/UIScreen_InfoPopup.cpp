/*
 * Wires the information pop-up's buttons: close dismisses the screen and then runs onActionButton,
 * the two link buttons hand their addresses to the platform's URL opener, and credits calls
 * onCreditsButton while the pop-up stays open. The owner sets both callbacks; an unset one makes
 * its step do nothing.
 */
#include "app/ui/UIScreen_InfoPopup.h"

#include "app/ui/DismissAndAct.h"

#include "engine/core/SceneObject.h"
#include "engine/platform/UrlOpener.h"
#include "engine/scene/Registry.h"
#include "engine/ui/TextLabel.h"

void UIScreen_InfoPopup::Start() {
    UIScreen::Start();
    // Switches off the object that carries the label, not just its text. This comes after the base
    // Start.
    if (val_Credits_Text) val_Credits_Text->sceneObject().SetActive(false);
}

void UIScreen_InfoPopup::OnClickButton() {
    DismissThen(TweenDirector.get(), CallbackTo(&UIScreen_InfoPopup::OnClickButtonCallback));
}

void UIScreen_InfoPopup::OnClickButtonCallback() {
    // Nothing in this class clears onActionButton when the screen hides, so an action set once
    // serves later showings too.
    if (onActionButton) onActionButton();
}

// The opener refuses anything but an http(s) address, so a link set in the scene cannot start
// another program.
void UIScreen_InfoPopup::OnClickTOSButton() {
    engine::UrlOpener::Current().Open(TOS_LINK);
}
void UIScreen_InfoPopup::OnClickPPButton() {
    engine::UrlOpener::Current().Open(PP_LINK);
}

// The credits page opens over the pop-up, which stays.
void UIScreen_InfoPopup::OnClickCreditsButton() {
    // No dismissal comes first, unlike OnClickButton, so the callback runs at once.
    if (onCreditsButton) onCreditsButton();
}

REGISTER_TYPE(UIScreen_InfoPopup) {
    RegisterScreenFields(type);
    type.Field("val_Title", &UIScreen_InfoPopup::val_Title);
    type.Field("val_Info", &UIScreen_InfoPopup::val_Info);
    type.Field("val_TOS_Button_Text", &UIScreen_InfoPopup::val_TOS_Button_Text);
    type.Field("val_PP_Button_Text", &UIScreen_InfoPopup::val_PP_Button_Text);
    type.Field("val_Button_Text", &UIScreen_InfoPopup::val_Button_Text);
    type.Field("val_Credits_Text", &UIScreen_InfoPopup::val_Credits_Text);
    type.Field("TOS_LINK", &UIScreen_InfoPopup::TOS_LINK);
    type.Field("PP_LINK", &UIScreen_InfoPopup::PP_LINK);
    // Populate is empty but stays registered, so it can still be called by name.
    type.Operation("Populate", &UIScreen_InfoPopup::Populate);
    type.Operation("OnClickButton", &UIScreen_InfoPopup::OnClickButton);
    type.Operation("OnClickButtonCallback", &UIScreen_InfoPopup::OnClickButtonCallback);
    type.Operation("OnClickTOSButton", &UIScreen_InfoPopup::OnClickTOSButton);
    type.Operation("OnClickPPButton", &UIScreen_InfoPopup::OnClickPPButton);
    type.Operation("OnClickCreditsButton", &UIScreen_InfoPopup::OnClickCreditsButton);
}
