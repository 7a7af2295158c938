/*
 * Gives the UIEventTrigger enumerators their registered names, so the registry can match a name
 * with its number.
 */
#include "app/ui/UIEventTrigger.h"

#include "engine/scene/Registry.h"

// Each string is spelled exactly like its enumerator. The two are separate, though: renaming an
// enumerator does not change the string, and anything that looks an entry up by the old name
// depends on that string staying the same.
REGISTER_TYPE(UIEventTrigger) {
    using E = UIEventTrigger;
    // The numbers are taken from the enumerators through the casts rather than typed in, so
    // reordering or renumbering the enum carries over here on the next build. A new enumerator
    // does not: it has no registered name until a row is added to this table. The casts are needed
    // where the enum is scoped, since such a type does not convert to int by itself. Row order
    // plays no part in the numbers, because each row carries its own value.
    type.Enum({
        {"ClearUIScreen", static_cast<int>(E::ClearUIScreen)},
        {"FadeToBlack_OverUI", static_cast<int>(E::FadeToBlack_OverUI)},
        {"FadeFromBlack_OverUI", static_cast<int>(E::FadeFromBlack_OverUI)},
        {"FadeToBlack_UnderUI", static_cast<int>(E::FadeToBlack_UnderUI)},
        {"FadeFromBlack_UnderUI", static_cast<int>(E::FadeFromBlack_UnderUI)},
        {"ShowAudioHint", static_cast<int>(E::ShowAudioHint)},
        {"ShowTapHint", static_cast<int>(E::ShowTapHint)},
        {"HideTapHint", static_cast<int>(E::HideTapHint)},
        {"ShowTapHint_AutoHide", static_cast<int>(E::ShowTapHint_AutoHide)},
        {"SplashScreen", static_cast<int>(E::SplashScreen)},
        {"TermsAndConditions", static_cast<int>(E::TermsAndConditions)},
        {"ShowInfoButton", static_cast<int>(E::ShowInfoButton)},
        {"HideInfoButton", static_cast<int>(E::HideInfoButton)},
        {"InfoPopup", static_cast<int>(E::InfoPopup)},
        {"CreditsPopup", static_cast<int>(E::CreditsPopup)},
        {"AR_Begins", static_cast<int>(E::AR_Begins)},
        {"Target_Cover", static_cast<int>(E::Target_Cover)},
        {"Instruct_OpenBook", static_cast<int>(E::Instruct_OpenBook)},
        {"Instruct_OpenFullBook", static_cast<int>(E::Instruct_OpenFullBook)},
        {"Fail_OpenBook", static_cast<int>(E::Fail_OpenBook)},
        {"Instruct_ScanPortal_AllAboard", static_cast<int>(E::Instruct_ScanPortal_AllAboard)},
        {"Fail_ScanPortal_AllAboard", static_cast<int>(E::Fail_ScanPortal_AllAboard)},
        {"Instruct_ScanPortal_LetsGetCruising", static_cast<int>(E::Instruct_ScanPortal_LetsGetCruising)},
        {"Fail_ScanPortal_LetsGetCruising", static_cast<int>(E::Fail_ScanPortal_LetsGetCruising)},
        {"VR_Button_LetsGetCruising", static_cast<int>(E::VR_Button_LetsGetCruising)},
        {"TimeOut_VR", static_cast<int>(E::TimeOut_VR)},
        {"Dismiss_VR", static_cast<int>(E::Dismiss_VR)},
        {"SelectVRMode", static_cast<int>(E::SelectVRMode)},
        {"Enter_VR", static_cast<int>(E::Enter_VR)},
        {"Enter_VR_Incompatible", static_cast<int>(E::Enter_VR_Incompatible)},
        {"Instruct_ScanPortal_SailAway", static_cast<int>(E::Instruct_ScanPortal_SailAway)},
        {"Fail_ScanPortal_SailAway", static_cast<int>(E::Fail_ScanPortal_SailAway)},
        {"VR_Button_SailAway", static_cast<int>(E::VR_Button_SailAway)},
        {"Instruct_ScanPortal_DJBattle", static_cast<int>(E::Instruct_ScanPortal_DJBattle)},
        {"Fail_ScanPortal_DJBattle", static_cast<int>(E::Fail_ScanPortal_DJBattle)},
        {"VR_Button_DJBattle", static_cast<int>(E::VR_Button_DJBattle)},
        {"Instruct_ScanPortal_FireworksFinale", static_cast<int>(E::Instruct_ScanPortal_FireworksFinale)},
        {"Fail_ScanPortal_FireworksFinale", static_cast<int>(E::Fail_ScanPortal_FireworksFinale)},
        {"VR_Button_FireworksFinale", static_cast<int>(E::VR_Button_FireworksFinale)},
        {"Instruct_GetCloserToBramble", static_cast<int>(E::Instruct_GetCloserToBramble)},
    });
}
