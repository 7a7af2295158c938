/*
 * Shows a help text with a picture of a book page and offers two ways out of it. The button path
 * ends by running onActionButton; the dismiss path sets isReOpen, blanks the screen and starts a
 * timed wait that shows it again. isReOpen and reOpenSequence carry that state together: Populate
 * stops a running wait, and HideScreen clears both, so a screen hidden from outside stays hidden.
 */
#include "app/ui/UIScreen_HelpPopup.h"

#include "app/ui/DismissAndAct.h"

#include "engine/scene/Registry.h"

void UIScreen_HelpPopup::Populate(const std::string& info, const std::string& buttonText,
                                  Book_Images bookImage) {
    // A wait left from an earlier dismissal would bring the pop-up back on the old timer, in the
    // middle of the new content's showing.
    if (reOpenSequence) StopSequence(reOpenSequence);
    reOpenSequence.reset();
    SetLabelText(val_Info, info);
    SetLabelText(val_Button_Text, buttonText);
    if (Diagram_Book) {
        // None switches the picture's object off and leaves its old sprite in place. A page has to
        // switch the object on again, since an earlier None may have turned it off.
        if (bookImage == Book_Images::None) {
            Diagram_Book->sceneObject().SetActive(false);
        } else {
            Diagram_Book->sceneObject().SetActive(true);
            Diagram_Book->sprite = PictureFor(bookImage);
        }
    }
    if (VisibilityRoot) VisibilityRoot->SetActive(true);
}

std::string UIScreen_HelpPopup::PictureFor(Book_Images bookImage) const {
    switch (bookImage) {
    case Book_Images::AllAboard:
        return IsFullBook ? Book_AllAboard_FullBook : Book_AllAboard;
    case Book_Images::LetsGetCruising:
        return Book_LetsGetCruising;
    case Book_Images::SailAway:
        return Book_SailAway;
    case Book_Images::DJBattle:
        return Book_DJBattle;
    case Book_Images::FireworksFinale:
        return Book_FireworksFinale;
    case Book_Images::None:
        break;
    }
    return {};
}

void UIScreen_HelpPopup::OnClickButton() {
    DismissThen(TweenDirector.get(), CallbackTo(&UIScreen_HelpPopup::OnClickButtonCallback));
}

void UIScreen_HelpPopup::OnClickButtonCallback() {
    // A copy: the action may hide this screen, which clears the field while it runs.
    if (auto action = onActionButton) action();
}

void UIScreen_HelpPopup::OnClickDismiss() {
    // Set before the dismiss starts, because OnDismissComplete tests it. A HideScreen that comes
    // in between clears it and so cancels the return.
    isReOpen = true;
    DismissThen(TweenDirector.get(), CallbackTo(&UIScreen_HelpPopup::OnDismissComplete));
}

void UIScreen_HelpPopup::OnDismissComplete() {
    if (isReOpen) ReOpen();
}

void UIScreen_HelpPopup::ReOpen() {
    // Waiting, the screen still counts as visible but shows nothing.
    if (MainRoot) MainRoot->SetActive(true);
    // MainRoot stays on while this inner root goes dark; ReOpenSequence turns it on again before
    // the show animation, which would otherwise play unseen.
    if (VisibilityRoot) VisibilityRoot->SetActive(false);
    if (reOpenSequence) StopSequence(reOpenSequence);
    reOpenSequence = StartSequence(ReOpenSequence());
}

engine::Sequence UIScreen_HelpPopup::ReOpenSequence() {
    co_await engine::Wait(helpDelayTime);
    if (!isReOpen) co_return;
    isReOpen = false;
    if (VisibilityRoot) VisibilityRoot->SetActive(true);
    ShowScreen(false);
}

void UIScreen_HelpPopup::HideScreen(bool instant) {
    // Flag and wait are dropped before the base hide, so neither a dismissal still under way nor a
    // running wait can show the screen again.
    isReOpen = false;
    if (reOpenSequence) StopSequence(reOpenSequence);
    reOpenSequence.reset();
    UIScreen::HideScreen(instant);
}

void UIScreen_HelpPopup::HideScreenComplete() {
    UIScreen::HideScreenComplete();
    onActionButton = nullptr;
}

// The numbers repeat the enum in the header and must stay in step with it.
REGISTER_TYPE(Book_Images) {
    type.Enum({{"None", 0},
               {"AllAboard", 1},
               {"LetsGetCruising", 2},
               {"SailAway", 3},
               {"DJBattle", 4},
               {"FireworksFinale", 5}});
}

REGISTER_TYPE(UIScreen_HelpPopup) {
    using S = UIScreen_HelpPopup;
    RegisterScreenFields(type);
    type.Field("VisibilityRoot", &S::VisibilityRoot);
    type.Field("val_Info", &S::val_Info);
    type.Field("Diagram_Book", &S::Diagram_Book);
    type.Field("Book_AllAboard", &S::Book_AllAboard);
    type.Field("Book_AllAboard_FullBook", &S::Book_AllAboard_FullBook);
    type.Field("Book_LetsGetCruising", &S::Book_LetsGetCruising);
    type.Field("Book_SailAway", &S::Book_SailAway);
    type.Field("Book_DJBattle", &S::Book_DJBattle);
    type.Field("Book_FireworksFinale", &S::Book_FireworksFinale);
    type.Field("val_Button_Text", &S::val_Button_Text);
    type.Field("helpDelayTime", &S::helpDelayTime);
    type.Field("isReOpen", &S::isReOpen);
    type.Field("IsFullBook", &S::IsFullBook);
    type.Operation("OnClickButton", &S::OnClickButton);
    type.Operation("OnClickButtonCallback", &S::OnClickButtonCallback);
    type.Operation("OnClickDismiss", &S::OnClickDismiss);
    type.Operation("OnDismissComplete", &S::OnDismissComplete);
    type.Operation("ReOpen", &S::ReOpen);
}
