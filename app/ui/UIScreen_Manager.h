#pragma once
// The one component the rest of the app talks to about 2D screens: events come in through
// TriggerUIEvent, and the manager decides which screens go, which comes up and with what.

#include "app/ui/UIEventTrigger.h"
#include "app/ui/UIScreen.h"

#include "engine/core/Component.h"

#include <glm/glm.hpp>

#include <functional>
#include <string>
#include <vector>

class TweenAnimDirector;
class UIScreen_2DVoiceSelect;
class UIScreen_Continue;
class UIScreen_EULA;
class UIScreen_FMV;
class UIScreen_HelpPopup;
class UIScreen_InfoPopup;
class UIScreen_Popup;
class UIScreen_VRPrep;
class UIScreen_360Prep;
class UIScreen_VRScrim;
class UIScreen_VRModeSelect;
class UIScreen_LoadingBar;
class UIScreen_Instruction;
class UIScreen_Hints;

namespace engine {
class CanvasGroup;
}

class UIScreen_Manager : public engine::Behaviour {
public:
    engine::Ref<UIScreen_2DVoiceSelect> uiScreen_2DVoiceSelect;
    engine::Ref<UIScreen_Continue> uiScreen_Continue;
    engine::Ref<UIScreen_EULA> uiScreen_EULA;
    engine::Ref<UIScreen_FMV> uiScreen_FMV;
    engine::Ref<UIScreen_HelpPopup> uiScreen_HelpPopup;
    engine::Ref<UIScreen_InfoPopup> uiScreen_InfopPopup;
    engine::Ref<UIScreen_Popup> uiScreen_Popup;
    engine::Ref<UIScreen_VRPrep> uiScreen_VRPrep;
    // Shown after the choice of 360 mode while the activity loads; optional.
    engine::Ref<UIScreen_360Prep> uiScreen_360Prep;
    engine::Ref<UIScreen_VRScrim> uiScreen_VRScrim;
    engine::Ref<UIScreen_VRModeSelect> uiScreen_VRModeSelect;
    engine::Ref<UIScreen_LoadingBar> uiScreen_LoadingBar;
    engine::Ref<TweenAnimDirector> infoPopupButton_Holder;
    engine::Ref<UIScreen_Instruction> uiScreen_Instruction;
    engine::Ref<UIScreen_Hints> uiScreen_Hints;
    engine::Ref<engine::CanvasGroup> BlackOutBackgroundCG;
    engine::Ref<engine::CanvasGroup> BlackOutUICG;
    glm::vec4 GromCakeColor{1.0f};
    glm::vec4 BrimbleSpitColor{1.0f};
    bool isIOS = false;
    bool isANDROID = false;
    float playWithoutBookTime = 5.0f;
    std::function<void()> onActionAcceptTerms;
    std::function<void()> onActionStopARTracking;
    std::function<void()> onActionEnterVR;
    std::function<void()> onActionEnter360Mode;
    // The picture of the character on the page being played (the AR director sets it as a page
    // becomes current): stands beside the scrim's ENTER VR button. Empty: each VR-button event's own.
    std::string pageCharacter;
    engine::Ref<engine::SceneObject> TEST_background;
    UIEventTrigger TEST_Event_Selector = UIEventTrigger::ClearUIScreen;
    bool TEST_Event = false;

    std::string str_EULA_title = "Terms";
    std::string str_EULA_info = "Please accept the terms to continue";
    std::string str_CreditsEULA_title = "Credits";
    std::string str_CreditsEULA_info;
    std::string str_SwitchViewer_Instruction =
        "Find this symbol on your viewer and point your phone's camera at it";
    std::string str_SwitchViewer_ButtonText = "Go Back";
    std::string str_Voice_title = "Choose your Voice";
    std::string str_VoiceEnterButton_text = "OK";
    std::string str_ARMode_Instruction_Cover =
        "Please place your Orrelin Book on a flat surface and point your phone's camera at the book's cover";
    // The compiler joins the two literals with nothing between them, so the space after "your" has
    // to stay or the text reads "yourphone's".
    std::string str_ARMode_Instruction_Portal =
        "Please place your Orrelin book on a flat surface and point your "
        "phone's camera anywhere you see a Portal Point";
    std::string str_ARMode_Help_Cover = "Like this:";
    std::string str_ARMode_Help_Portal = "Like this:";
    std::string str_Play_Without_Book = "Play without Book";
    std::string str_VRPrep_Title_Compatible = "Enter VR";
    std::string str_VRPrep_Title_NotCompatible = "Enter VR";
    // The ===VIEWER=== marker sits where the sentence names the viewer, and the doubled <br> tags
    // make the blank line; keep both intact when rewording.
    std::string str_VRPrep_Info_Compatible =
        "Place your phone in your VR Viewer<br><br>Your phone is configured for ===VIEWER===";
    // This text tells the user to press 'Enter', which is the wording of
    // str_360ButtonIncompatible_text, so change the two together.
    std::string str_VRPrep_Info_NotCompatible =
        "Your device can't handle VR<br><br>Press 'Enter' to continue";
    std::string str_360ButtonCompatible_text = "I don't have a VR Viewer";
    std::string str_360ButtonIncompatible_text = "Enter";
    std::string str_switchViewer_text = "Switch Viewer";
    std::string str_Continue_Title = "Welcome Back";
    // The words Resume and Enter here echo str_ContinueButtonText and str_EnterButtonText; a new
    // button label needs the same edit in this sentence.
    std::string str_Continue_Info =
        "You can Resume where you left off or Enter through a Portal Point inside your Book";
    std::string str_ContinueButtonText = "Resume";
    std::string str_EnterButtonText = "Enter";

    void Start() override;
    void Update() override;

    void TriggerUIEvent(UIEventTrigger eventTrigger);
    void HideAllScreens(bool instant, UIScreen* keepScreen);
    // Returned by value, so the list is a snapshot and does not follow screens that are shown or
    // hidden afterwards.
    std::vector<UIScreen*> GetVisibleScreens() const;
    void BlackOutBackground(bool isFadeOut, bool forceStartOpacity, float fadeTime);
    void BlackOutUI(bool isFadeOut, float fadeTime);
    void GoTo_LoadingBar(bool instant);
    void End_LoadingBar(bool instant);
    void GoTo_EULAScreen();
    void GoTo_CreditsScreen();
    void GoTo_SwitchViewer();

    void OnClickActionAcceptTerms();
    void OnClickActionPlayWithoutBook();
    void OnClickSelectVRMode();
    void OnClickActionEnterVR();
    void OnClickActionEnter360Mode();
    void OnClickInfoButton();
    void OnClickCredits();

private:
    void HideAll() { HideAllScreens(false, nullptr); }
    void ShowInstruction(const std::string& info, const std::string& buttonText, bool showIcon,
                         bool showCharacter, float showButtonDelay);
    // What comes in 360 mode, shown over the black while the activity loads.
    void Show360Prep();
    void ShowScrim(const glm::vec4& color, bool showScrim, bool showSplats, bool showTongue,
                   float buttonDelay, float fadeTime, const char* character);
    std::function<void()> Call(void (UIScreen_Manager::*operation)());
};
