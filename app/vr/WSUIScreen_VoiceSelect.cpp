/*
 * Keeps a two-way voice choice in isBoy and reports it. Both voice buttons go through Choose,
 * which stores the choice, updates the selection and then calls onSetNewVoice. The screen stays
 * ready, so the choice can be switched again until going back locks it through AcceptClick.
 */
#include "app/vr/WSUIScreen_VoiceSelect.h"

#include "engine/scene/Registry.h"

void WSUIScreen_VoiceSelect::Populate(const std::string& title, const std::string& info,
                                      const std::string& goBackButton_Text, bool startingBoyBool) {
    SetLabelText(val_Title, title);
    SetLabelText(val_Info, info);
    SetLabelText(val_GoBackButton_Text, goBackButton_Text);
    isBoy = startingBoyBool;
    // The starting choice is shown but not reported: onSetNewVoice is not called from here.
    UpdateButtons();
}

void WSUIScreen_VoiceSelect::UpdateButtons() {
    // Both selections come from isBoy, so the two buttons always get opposite states.
    if (BoyButton) BoyButton->SetSelected(isBoy);
    if (GirlButton) GirlButton->SetSelected(!isBoy);
}

void WSUIScreen_VoiceSelect::Choose(bool boy) {
    // A click before the screen is ready changes nothing. Once it is ready, choosing the voice
    // already held still reports it.
    if (!isReady) return;
    isBoy = boy;
    UpdateButtons();
    OnSetVoice();
}

void WSUIScreen_VoiceSelect::OnClickBoy() {
    Choose(true);
}

void WSUIScreen_VoiceSelect::OnClickGirl() {
    Choose(false);
}

void WSUIScreen_VoiceSelect::OnSetVoice() {
    if (auto action = onSetNewVoice) action(isBoy);
}

void WSUIScreen_VoiceSelect::OnClickGoBackButton() {
    engine::Ref<WSUIScreen_VoiceSelect> self(this);
    AcceptClick([self] {
        if (!self) return;
        // Read when the callback runs rather than at the click, and copied so that it survives a
        // change to the field.
        if (auto action = self->onActionGoBack) action();
    });
}

REGISTER_TYPE(WSUIScreen_VoiceSelect) {
    using S = WSUIScreen_VoiceSelect;
    RegisterWSScreenFields(type);
    type.Field("val_Title", &S::val_Title);
    type.Field("val_Info", &S::val_Info);
    type.Field("val_GoBackButton_Text", &S::val_GoBackButton_Text);
    type.Field("BoyButton", &S::BoyButton);
    type.Field("GirlButton", &S::GirlButton);
    type.Property("isBoy", [](const S& s) { return s.IsBoy(); });
    type.Operation("OnClickBoy", &S::OnClickBoy);
    type.Operation("OnClickGirl", &S::OnClickGirl);
    type.Operation("OnClickGoBackButton", &S::OnClickGoBackButton);
    type.Operation("OnSetVoice", &S::OnSetVoice);
}
