/*
 * Runs the voice choice: a click records the gender, refreshes the three buttons and then tells
 * the listener. Enter goes through DismissThen, which receives the director and the callback that
 * raises onActionEnter.
 */
#include "app/ui/UIScreen_2DVoiceSelect.h"

#include "app/ui/ButtonHelper.h"
#include "app/ui/DismissAndAct.h"

#include "engine/scene/Registry.h"
#include "engine/ui/TextLabel.h"

void UIScreen_2DVoiceSelect::Start() {
    UIScreen::Start();
    // Any registered or earlier value is dropped, so the screen starts with neither voice selected
    // and the enter button disabled.
    currentGender = CurrentGender::None;
    UpdateButtons();
}

void UIScreen_2DVoiceSelect::Populate(const std::string& title, const std::string& info,
                                      const std::string& enterButtonText) {
    SetLabelText(val_Title, title);
    SetLabelText(val_Info, info);
    SetLabelText(val_EnterButton_Text, enterButtonText);
}

void UIScreen_2DVoiceSelect::SetCurrentGender(CurrentGender gender) {
    currentGender = gender;
    UpdateButtons();
}

// The enter button shows the disabled look until a voice is chosen.
void UIScreen_2DVoiceSelect::UpdateButtons() {
    bool boy = false, girl = false;
    switch (currentGender) {
    case CurrentGender::None:
        break;
    case CurrentGender::Boy:
        boy = true;
        break;
    case CurrentGender::Girl:
        girl = true;
        break;
    // A value such as 3, cast to the enum, lands here; currentGender has already stored it, but no
    // button changes.
    default:
        return; // not a voice: the buttons stay as they are
    }
    if (BoyButton) BoyButton->SetSelected(boy);
    if (GirlButton) GirlButton->SetSelected(girl);
    if (EnterButton) EnterButton->SetInteractable(boy || girl);
}

void UIScreen_2DVoiceSelect::OnClickBoy() {
    // The choice and the buttons are updated first, so the listener already sees the new state.
    SetCurrentGender(CurrentGender::Boy);
    if (onSetBoy) onSetBoy();
}

void UIScreen_2DVoiceSelect::OnClickGirl() {
    SetCurrentGender(CurrentGender::Girl);
    if (onSetGirl) onSetGirl();
}

void UIScreen_2DVoiceSelect::OnClickEnter() {
    // CallbackTo wraps the method with a Ref to this screen, so the call does nothing if the
    // screen has been destroyed by then.
    DismissThen(TweenDirector.get(), CallbackTo(&UIScreen_2DVoiceSelect::OnClickEnterCallback));
}

void UIScreen_2DVoiceSelect::OnClickEnterCallback() {
    if (onActionEnter) onActionEnter();
}

REGISTER_TYPE(CurrentGender) {
    // These numbers are typed by hand and must stay equal to the values of CurrentGender in the
    // header.
    type.Enum({{"None", 0}, {"Boy", 1}, {"Girl", 2}});
}

REGISTER_TYPE(UIScreen_2DVoiceSelect) {
    RegisterScreenFields(type);
    type.Field("val_Title", &UIScreen_2DVoiceSelect::val_Title);
    type.Field("val_Info", &UIScreen_2DVoiceSelect::val_Info);
    type.Field("val_EnterButton_Text", &UIScreen_2DVoiceSelect::val_EnterButton_Text);
    type.Field("BoyButton", &UIScreen_2DVoiceSelect::BoyButton);
    type.Field("GirlButton", &UIScreen_2DVoiceSelect::GirlButton);
    type.Field("EnterButton", &UIScreen_2DVoiceSelect::EnterButton);
    type.Field("currentGender", &UIScreen_2DVoiceSelect::currentGender);
    type.Operation("SetCurrentGender", &UIScreen_2DVoiceSelect::SetCurrentGender);
    type.Operation("OnClickBoy", &UIScreen_2DVoiceSelect::OnClickBoy);
    type.Operation("OnClickGirl", &UIScreen_2DVoiceSelect::OnClickGirl);
    type.Operation("OnClickEnter", &UIScreen_2DVoiceSelect::OnClickEnter);
    type.Operation("OnClickEnterCallback", &UIScreen_2DVoiceSelect::OnClickEnterCallback);
}
