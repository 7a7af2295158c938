/*
 * Shows either the terms or the credits in one scroll view. Populate picks which labels are
 * active, and while isShowPlaying is set Update keeps the scroller at its start. Accepting goes
 * through DismissThen to onActionAccept.
 */
#include "app/ui/UIScreen_EULA.h"

#include "app/ui/DismissAndAct.h"

#include "engine/core/SceneObject.h"
#include "engine/scene/Registry.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/TextLabel.h"

#include <algorithm>

namespace {

void SetLabelActive(const engine::Ref<engine::TextLabel>& label, bool on) {
    if (label) label->sceneObject().SetActive(on);
}

} // namespace

void UIScreen_EULA::Update() {
    UIScreen::Update();
    // The body opens at its start; the reader scrolls only once the show is over.
    if (isShowPlaying) ResetScroller();
}

void UIScreen_EULA::ShowScreen(bool instant) {
    // Set before the base call, because an instant show runs ShowScreenComplete inside it. Setting
    // it afterwards would leave the flag true and hold the scroller in place.
    isShowPlaying = true;
    UIScreen::ShowScreen(instant);
}

void UIScreen_EULA::ShowScreenComplete() {
    // The base call raises onShowComplete, so that callback still sees isShowPlaying as true.
    UIScreen::ShowScreenComplete();
    isShowPlaying = false;
}

void UIScreen_EULA::Populate(const std::string& title, const std::string& info,
                             const std::string& acceptButtonText, bool isCredits) {
    SetLabelText(val_Title, title);
    SetLabelText(val_Info, info);
    SetLabelText(val_AcceptButton_Text, acceptButtonText);

    // A part without a label of its own is skipped rather than read past the labels' end.
    const std::size_t parts = std::min(EULATextFiles.size(), val_EULA_Texts.size());
    // Both kinds of label go off first, so a second call can switch between terms and credits.
    SetLabelActive(lbl_CreditText, false);
    for (std::size_t i = 0; i < parts; ++i)
        SetLabelActive(val_EULA_Texts[i], false);

    if (isCredits) {
        SetLabelActive(lbl_CreditText, true);
        return;
    }
    for (std::size_t i = 0; i < parts; ++i) {
        // An empty label slot is passed over along with its text; later texts keep their own
        // index.
        if (!val_EULA_Texts[i]) continue;
        SetLabelActive(val_EULA_Texts[i], true);
        val_EULA_Texts[i]->text = EULATextFiles[i];
    }
}

void UIScreen_EULA::ResetScroller() {
    if (scroller) scroller->SetVerticalNormalizedPosition(1.0f);
}

void UIScreen_EULA::OnClickAccept() {
    DismissThen(TweenDirector.get(), CallbackTo(&UIScreen_EULA::OnClickAcceptCallback));
}

void UIScreen_EULA::OnClickAcceptCallback() {
    if (onActionAccept) onActionAccept();
}

REGISTER_TYPE(UIScreen_EULA) {
    RegisterScreenFields(type);
    type.Field("val_Title", &UIScreen_EULA::val_Title);
    type.Field("val_Info", &UIScreen_EULA::val_Info);
    type.Field("val_EULA_Texts", &UIScreen_EULA::val_EULA_Texts);
    type.Field("lbl_CreditText", &UIScreen_EULA::lbl_CreditText);
    type.Field("val_AcceptButton_Text", &UIScreen_EULA::val_AcceptButton_Text);
    type.Field("EULATextFiles", &UIScreen_EULA::EULATextFiles);
    type.Field("CreditText", &UIScreen_EULA::CreditText);
    type.Field("scroller", &UIScreen_EULA::scroller);
    type.Field("isShowPlaying", &UIScreen_EULA::isShowPlaying);
    type.Operation("ResetScroller", &UIScreen_EULA::ResetScroller);
    type.Operation("OnClickAccept", &UIScreen_EULA::OnClickAccept);
    type.Operation("OnClickAcceptCallback", &UIScreen_EULA::OnClickAcceptCallback);
}
