#include "app/ui/UIScreen_Manager.h"

#include "app/ui/CharacterPictures.h"
#include "app/ui/TweenAnimDirector.h"
#include "app/ui/UIScreen_2DVoiceSelect.h"
#include "app/ui/UIScreen_360Prep.h"
#include "app/ui/UIScreen_Continue.h"
#include "app/ui/UIScreen_EULA.h"
#include "app/ui/UIScreen_FMV.h"
#include "app/ui/UIScreen_HelpPopup.h"
#include "app/ui/UIScreen_Hints.h"
#include "app/ui/UIScreen_InfoPopup.h"
#include "app/ui/UIScreen_Instruction.h"
#include "app/ui/UIScreen_LoadingBar.h"
#include "app/ui/UIScreen_Popup.h"
#include "app/ui/UIScreen_VRModeSelect.h"
#include "app/ui/UIScreen_VRPrep.h"
#include "app/ui/UIScreen_VRScrim.h"

#include "engine/core/Log.h"
#include "engine/scene/Registry.h"
#include "engine/tween/Tween.h"
#include "engine/ui/CanvasGroup.h"

// Wraps a member function as a callback for a screen to keep. The closure holds a reference and
// looks the manager up at the time of the call, so a click after the manager is gone does nothing.
std::function<void()> UIScreen_Manager::Call(void (UIScreen_Manager::*operation)()) {
    engine::Ref<UIScreen_Manager> self(this);
    return [self, operation] {
        if (UIScreen_Manager* manager = self.get()) (manager->*operation)();
    };
}

void UIScreen_Manager::Start() {
    isANDROID = true;
    engine::Log::Info(isIOS ? "True" : "False");
    if (uiScreen_InfopPopup) uiScreen_InfopPopup->onCreditsButton = Call(&UIScreen_Manager::OnClickCredits);
    // This first hand-over lasts until the instruction's first completed hide, which clears the
    // action; ShowInstruction sets it again.
    if (uiScreen_Instruction)
        uiScreen_Instruction->onActionButton = Call(&UIScreen_Manager::OnClickActionPlayWithoutBook);
    if (uiScreen_VRScrim) uiScreen_VRScrim->onActionButton = Call(&UIScreen_Manager::OnClickSelectVRMode);
}

// Fires an event picked in the scene: setting TEST_Event runs TEST_Event_Selector once.
void UIScreen_Manager::Update() {
    if (!TEST_Event) return;
    if (TEST_background) TEST_background->SetActive(true);
    // Lowered before the event runs, so one request fires one event and not one per frame.
    TEST_Event = false;
    TriggerUIEvent(TEST_Event_Selector);
}

// Looks at the manager's direct children; a screen nested deeper is not found. A dismissed help
// pop-up that waits to come back still counts as visible, so hiding the screens found here also
// cancels its return.
std::vector<UIScreen*> UIScreen_Manager::GetVisibleScreens() const {
    std::vector<UIScreen*> visible;
    for (const auto& child : sceneObject().children()) {
        UIScreen* screen = child->GetComponent<UIScreen>();
        if (screen && screen->IsVisible()) visible.push_back(screen);
    }
    return visible;
}

// A null keepScreen spares none of the visible screens.
void UIScreen_Manager::HideAllScreens(bool instant, UIScreen* keepScreen) {
    // Held as references: hiding one screen may remove another.
    std::vector<engine::Ref<UIScreen>> screens;
    for (UIScreen* screen : GetVisibleScreens())
        screens.emplace_back(screen);
    // Each reference is tested when its turn comes, since an earlier hide may have emptied it.
    for (auto& screen : screens)
        if (screen && screen.get() != keepScreen) screen->HideScreen(instant);
}

// Fades the black layer behind the screens: isFadeOut takes it to opaque, otherwise to clear.
// forceStartOpacity first sets the opposite end, so a fade to 1 starts at 0 and a fade to 0 starts
// at 1; without it the alpha is left as it stands.
void UIScreen_Manager::BlackOutBackground(bool isFadeOut, bool forceStartOpacity, float fadeTime) {
    engine::CanvasGroup* group = BlackOutBackgroundCG.get();
    if (!group) return;
    const float target = isFadeOut ? 1.0f : 0.0f;
    if (forceStartOpacity) group->alpha = 1.0f - target;
    engine::Tween::Alpha(group, target, fadeTime);
}

// The same fade on a separate group, for the black over the screens. It has no forced start.
void UIScreen_Manager::BlackOutUI(bool isFadeOut, float fadeTime) {
    if (engine::CanvasGroup* group = BlackOutUICG.get())
        engine::Tween::Alpha(group, isFadeOut ? 1.0f : 0.0f, fadeTime);
}

void UIScreen_Manager::GoTo_LoadingBar(bool instant) {
    if (!uiScreen_LoadingBar) return;
    uiScreen_LoadingBar->ShowScreen(instant);
    // Empties the bar on each showing, since End_LoadingBar leaves it full.
    uiScreen_LoadingBar->SetFill(0.0f);
}

void UIScreen_Manager::End_LoadingBar(bool instant) {
    if (!uiScreen_LoadingBar) return;
    // Filled before the hide, so a bar that animates out does so at its full length.
    uiScreen_LoadingBar->SetFill(1.0f);
    uiScreen_LoadingBar->HideScreen(instant);
}

void UIScreen_Manager::GoTo_EULAScreen() {
    HideAll();
    if (!uiScreen_EULA) return;
    uiScreen_EULA->Populate(str_EULA_title, str_EULA_info, "ACCEPT", false);
    // Only the terms page accepts: the same button reads BACK on the credits page.
    uiScreen_EULA->onActionAccept = Call(&UIScreen_Manager::OnClickActionAcceptTerms);
    uiScreen_EULA->ShowScreen(false);
}

void UIScreen_Manager::GoTo_CreditsScreen() {
    if (!uiScreen_EULA) return;
    uiScreen_EULA->Populate(str_CreditsEULA_title, str_CreditsEULA_info, "BACK", true);
    // BACK only closes the credits, over whatever the child opened them from.
    uiScreen_EULA->onActionAccept = nullptr;
    uiScreen_EULA->ShowScreen(false);
}

// No event leads here; this is called directly or by its registered name.
void UIScreen_Manager::GoTo_SwitchViewer() {
    HideAll();
    if (!uiScreen_Popup) return;
    // -1 keeps the pop-up's current bottom-button delay.
    uiScreen_Popup->Populate(str_SwitchViewer_Instruction, "", str_SwitchViewer_ButtonText, false, true,
                             false, true, -1.0f);
    uiScreen_Popup->ShowScreen(false);
}

// Does not hide other screens itself; its callers in TriggerUIEvent do that first. The order is
// action, texts, then show, so the banner comes in complete.
void UIScreen_Manager::ShowInstruction(const std::string& info, const std::string& buttonText, bool showIcon,
                                       bool showCharacter, float showButtonDelay) {
    if (!uiScreen_Instruction) return;
    // The instruction's completed hide clears its action: hand it over again each time.
    uiScreen_Instruction->onActionButton = Call(&UIScreen_Manager::OnClickActionPlayWithoutBook);
    uiScreen_Instruction->Populate(info, buttonText, showIcon, showCharacter, showButtonDelay);
    uiScreen_Instruction->ShowScreen(false);
}

void UIScreen_Manager::ShowScrim(const glm::vec4& color, bool showScrim, bool showSplats, bool showTongue,
                                 float buttonDelay, float fadeTime, const char* character) {
    HideAll();
    if (!uiScreen_VRScrim) return;
    // The character of the page that offers the activity stands beside its button.
    if (uiScreen_VRScrim->CharacterImage)
        uiScreen_VRScrim->CharacterImage->sprite = pageCharacter.empty() ? character : pageCharacter;
    uiScreen_VRScrim->Populate("ENTER VR", buttonDelay, showScrim, showSplats, color, showTongue, fadeTime);
    uiScreen_VRScrim->ShowScreen(false);
}

void UIScreen_Manager::TriggerUIEvent(UIEventTrigger eventTrigger) {
    using E = UIEventTrigger;
    engine::Log::Info("TRIGGER UI EVENT: " + engine::EnumName(eventTrigger));
    const auto helpPopup = [this](Book_Images image, bool instant) {
        if (!uiScreen_HelpPopup) return;
        uiScreen_HelpPopup->Populate("", "OK", image);
        uiScreen_HelpPopup->ShowScreen(instant);
    };
    const auto hints = [this](HintType type, bool autoHide) {
        if (uiScreen_Hints) uiScreen_Hints->ShowHint(type, autoHide);
    };
    switch (eventTrigger) {
    case E::ClearUIScreen:
    case E::Target_Cover:
    case E::Dismiss_VR:
        HideAll();
        break;
    case E::FadeToBlack_OverUI:
        BlackOutUI(true, 0.5f);
        break;
    case E::FadeFromBlack_OverUI:
        BlackOutUI(false, 0.5f);
        break;
    case E::FadeToBlack_UnderUI:
        BlackOutBackground(true, false, 0.5f);
        break;
    case E::FadeFromBlack_UnderUI:
        BlackOutBackground(false, false, 0.5f);
        break;
    case E::ShowAudioHint:
        hints(HintType::Audio, true);
        break;
    case E::ShowTapHint:
        hints(HintType::Tap, false);
        break;
    case E::HideTapHint:
        if (uiScreen_Hints) uiScreen_Hints->HideTapHint();
        break;
    case E::ShowTapHint_AutoHide:
        hints(HintType::Tap, true);
        break;
    case E::SplashScreen:
        break;
    case E::TermsAndConditions:
        GoTo_EULAScreen();
        break;
    case E::ShowInfoButton:
        if (infoPopupButton_Holder) infoPopupButton_Holder->PlayShowTweens();
        break;
    case E::HideInfoButton:
        if (infoPopupButton_Holder) infoPopupButton_Holder->PlayHideTweens();
        break;
    case E::InfoPopup:
        if (uiScreen_InfopPopup) uiScreen_InfopPopup->ShowScreen(false);
        break;
    case E::CreditsPopup:
        GoTo_CreditsScreen();
        break;
    case E::AR_Begins:
        HideAll();
        ShowInstruction("Please point your phone at the book's cover and watch it come alive!",
                        "PLAY WITHOUT BOOK", false, true, playWithoutBookTime);
        break;
    case E::Instruct_OpenBook:
        HideAll();
        ShowInstruction("Point your phone INSIDE for more AR / VR fun!", "", false, true, 0.0f);
        break;
    case E::Instruct_OpenFullBook:
        HideAll();
        ShowInstruction("Follow Vorn inside this VR Book for more AR / VR fun!", "", false, true, 0.0f);
        break;
    case E::Fail_OpenBook:
        engine::Log::Info("UIEventTrigger.Fail_OpenBook currenlty unsupported");
        break;
    case E::Instruct_ScanPortal_AllAboard:
    case E::Instruct_ScanPortal_SailAway:
    case E::Instruct_ScanPortal_DJBattle:
    case E::Instruct_ScanPortal_FireworksFinale:
        HideAll();
        ShowInstruction("Please point your phone at a PORTAL POINT", "", true, true, 0.0f);
        break;
    case E::Instruct_ScanPortal_LetsGetCruising:
        HideAll();
        ShowInstruction("Please turn the page and SCAN the next PORTAL POINT", "", true, true, 0.0f);
        break;
    case E::Fail_ScanPortal_AllAboard:
        helpPopup(Book_Images::AllAboard, false);
        break;
    case E::Fail_ScanPortal_LetsGetCruising:
        helpPopup(Book_Images::LetsGetCruising, true);
        break;
    case E::Fail_ScanPortal_SailAway:
        helpPopup(Book_Images::SailAway, false);
        break;
    case E::Fail_ScanPortal_DJBattle:
        helpPopup(Book_Images::DJBattle, false);
        break;
    case E::Fail_ScanPortal_FireworksFinale:
        helpPopup(Book_Images::FireworksFinale, false);
        break;
    case E::VR_Button_LetsGetCruising:
        ShowScrim(GromCakeColor, true, true, false, 2.0f, 0.5f, pictures::kGrom);
        break;
    case E::VR_Button_SailAway:
        ShowScrim(BrimbleSpitColor, true, true, true, 2.0f, 0.2f, pictures::kBramble);
        break;
    case E::VR_Button_DJBattle:
        ShowScrim(glm::vec4(0.0f, 0.0f, 0.0f, 1.0f), false, false, false, 0.0f, 1.0f, pictures::kSelka);
        break;
    case E::VR_Button_FireworksFinale:
        ShowScrim(glm::vec4(0.0f, 0.0f, 0.0f, 1.0f), false, false, false, 0.0f, 1.0f, pictures::kGrom);
        break;
    case E::TimeOut_VR:
        if (uiScreen_VRScrim) uiScreen_VRScrim->HideScrim();
        break;
    case E::SelectVRMode:
        HideAll();
        TriggerUIEvent(E::FadeToBlack_UnderUI);
        if (uiScreen_VRModeSelect) {
            uiScreen_VRModeSelect->onActionVRButton = Call(&UIScreen_Manager::OnClickActionEnterVR);
            uiScreen_VRModeSelect->onAction360Button = Call(&UIScreen_Manager::OnClickActionEnter360Mode);
            uiScreen_VRModeSelect->ShowScreen(false);
        }
        break;
    case E::Enter_VR:
    case E::Enter_VR_Incompatible: {
        const bool compatible = eventTrigger == E::Enter_VR;
        BlackOutBackground(true, false, 0.5f);
        HideAllScreens(false, uiScreen_VRScrim.get());
        if (!uiScreen_VRPrep) break;
        uiScreen_VRPrep->Populate("",
                                  compatible ? "Please place your phone in your VR viewer"
                                             : "Your phone doesn't support VR, but you can play without it!",
                                  "PLAY WITHOUT VR VIEWER", compatible, compatible ? 20.0f : 1.0f);
        uiScreen_VRPrep->ShowScreen(false);
        break;
    }
    case E::Instruct_GetCloserToBramble:
        HideAll();
        ShowInstruction("Move your phone closer to Bramble.", "", false, false, 0.0f);
        break;
    }
}

// Registered below as an operation rather than attached to a screen in Start. It passes the
// acceptance on and changes no screen itself.
void UIScreen_Manager::OnClickActionAcceptTerms() {
    engine::Log::Info("OnClickActionAcceptTerms");
    if (onActionAcceptTerms) onActionAcceptTerms();
}

// The instruction banner's action. The mode screen replaces the banner, since SelectVRMode hides
// the screens first.
void UIScreen_Manager::OnClickActionPlayWithoutBook() {
    engine::Log::Info("OnClickActionPlayWithoutBook");
    TriggerUIEvent(UIEventTrigger::SelectVRMode);
}

// The scrim's action: the same step as playing without the book, but here AR tracking has to end
// too.
void UIScreen_Manager::OnClickSelectVRMode() {
    engine::Log::Info("OnClickSelectVRMode");
    TriggerUIEvent(UIEventTrigger::SelectVRMode);
    // Raised after the screen change has started, so the mode choice is already coming up when the
    // owner stops tracking.
    if (onActionStopARTracking) onActionStopARTracking();
}

// This and the 360 choice leave the next step to the owner; the mode screen is not hidden here.
void UIScreen_Manager::OnClickActionEnterVR() {
    engine::Log::Info("OnClickActionEnterVR");
    if (onActionEnterVR) onActionEnterVR();
}

void UIScreen_Manager::OnClickActionEnter360Mode() {
    engine::Log::Info("OnClickActionEnter360Mode");
    if (onActionEnter360Mode) onActionEnter360Mode();
    // After the action: the AR director clears the screens as it starts the 5 s wait.
    Show360Prep();
}

void UIScreen_Manager::Show360Prep() {
    if (!uiScreen_360Prep) return;
    uiScreen_360Prep->Populate("360 MODE", "Hold your phone up and look around!");
    uiScreen_360Prep->ShowScreen(false);
}

// Goes through the event switch rather than showing the pop-up directly, so the click also appears
// in the event log.
void UIScreen_Manager::OnClickInfoButton() {
    engine::Log::Info("OnClickInfoButton");
    TriggerUIEvent(UIEventTrigger::InfoPopup);
}

void UIScreen_Manager::OnClickCredits() {
    engine::Log::Info("OnClickCredits");
    TriggerUIEvent(UIEventTrigger::CreditsPopup);
}

REGISTER_TYPE(UIScreen_Manager) {
    using M = UIScreen_Manager;
    type.Field("uiScreen_2DVoiceSelect", &M::uiScreen_2DVoiceSelect);
    type.Field("uiScreen_Continue", &M::uiScreen_Continue);
    type.Field("uiScreen_EULA", &M::uiScreen_EULA);
    type.Field("uiScreen_FMV", &M::uiScreen_FMV);
    type.Field("uiScreen_HelpPopup", &M::uiScreen_HelpPopup);
    type.Field("uiScreen_InfopPopup", &M::uiScreen_InfopPopup);
    type.Field("uiScreen_Popup", &M::uiScreen_Popup);
    type.Field("uiScreen_VRPrep", &M::uiScreen_VRPrep);
    type.Field("uiScreen_360Prep", &M::uiScreen_360Prep);
    type.Field("uiScreen_VRScrim", &M::uiScreen_VRScrim);
    type.Field("uiScreen_VRModeSelect", &M::uiScreen_VRModeSelect);
    type.Field("uiScreen_LoadingBar", &M::uiScreen_LoadingBar);
    type.Field("infoPopupButton_Holder", &M::infoPopupButton_Holder);
    type.Field("uiScreen_Instruction", &M::uiScreen_Instruction);
    type.Field("uiScreen_Hints", &M::uiScreen_Hints);
    type.Field("BlackOutBackgroundCG", &M::BlackOutBackgroundCG);
    type.Field("BlackOutUICG", &M::BlackOutUICG);
    type.Field("GromCakeColor", &M::GromCakeColor);
    type.Field("BrimbleSpitColor", &M::BrimbleSpitColor);
    type.Field("isIOS", &M::isIOS);
    type.Field("isANDROID", &M::isANDROID);
    type.Field("playWithoutBookTime", &M::playWithoutBookTime);
    type.Field("TEST_background", &M::TEST_background);
    type.Field("TEST_Event_Selector", &M::TEST_Event_Selector);
    type.Field("TEST_Event", &M::TEST_Event);
    type.Field("str_EULA_title", &M::str_EULA_title);
    type.Field("str_EULA_info", &M::str_EULA_info);
    type.Field("str_CreditsEULA_title", &M::str_CreditsEULA_title);
    type.Field("str_CreditsEULA_info", &M::str_CreditsEULA_info);
    type.Field("str_SwitchViewer_Instruction", &M::str_SwitchViewer_Instruction);
    type.Field("str_SwitchViewer_ButtonText", &M::str_SwitchViewer_ButtonText);
    type.Field("str_Voice_title", &M::str_Voice_title);
    type.Field("str_VoiceEnterButton_text", &M::str_VoiceEnterButton_text);
    type.Field("str_ARMode_Instruction_Cover", &M::str_ARMode_Instruction_Cover);
    type.Field("str_ARMode_Instruction_Portal", &M::str_ARMode_Instruction_Portal);
    type.Field("str_ARMode_Help_Cover", &M::str_ARMode_Help_Cover);
    type.Field("str_ARMode_Help_Portal", &M::str_ARMode_Help_Portal);
    type.Field("str_Play_Without_Book", &M::str_Play_Without_Book);
    type.Field("str_VRPrep_Title_Compatible", &M::str_VRPrep_Title_Compatible);
    type.Field("str_VRPrep_Title_NotCompatible", &M::str_VRPrep_Title_NotCompatible);
    type.Field("str_VRPrep_Info_Compatible", &M::str_VRPrep_Info_Compatible);
    type.Field("str_VRPrep_Info_NotCompatible", &M::str_VRPrep_Info_NotCompatible);
    type.Field("str_360ButtonCompatible_text", &M::str_360ButtonCompatible_text);
    type.Field("str_360ButtonIncompatible_text", &M::str_360ButtonIncompatible_text);
    type.Field("str_switchViewer_text", &M::str_switchViewer_text);
    type.Field("str_Continue_Title", &M::str_Continue_Title);
    type.Field("str_Continue_Info", &M::str_Continue_Info);
    type.Field("str_ContinueButtonText", &M::str_ContinueButtonText);
    type.Field("str_EnterButtonText", &M::str_EnterButtonText);
    type.Property("visibleScreenCount",
                  [](const M& m) { return static_cast<int>(m.GetVisibleScreens().size()); });
    type.Operation("TriggerUIEvent", &M::TriggerUIEvent);
    type.Operation("GoTo_LoadingBar", &M::GoTo_LoadingBar);
    type.Operation("End_LoadingBar", &M::End_LoadingBar);
    type.Operation("GoTo_EULAScreen", &M::GoTo_EULAScreen);
    type.Operation("GoTo_CreditsScreen", &M::GoTo_CreditsScreen);
    type.Operation("GoTo_SwitchViewer", &M::GoTo_SwitchViewer);
    type.Operation("OnClickActionAcceptTerms", &M::OnClickActionAcceptTerms);
    type.Operation("OnClickActionPlayWithoutBook", &M::OnClickActionPlayWithoutBook);
    type.Operation("OnClickSelectVRMode", &M::OnClickSelectVRMode);
    type.Operation("OnClickActionEnterVR", &M::OnClickActionEnterVR);
    type.Operation("OnClickActionEnter360Mode", &M::OnClickActionEnter360Mode);
    type.Operation("OnClickInfoButton", &M::OnClickInfoButton);
    type.Operation("OnClickCredits", &M::OnClickCredits);
}
