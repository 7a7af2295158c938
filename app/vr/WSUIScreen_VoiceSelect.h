/*
 * Declares a screen with a button for each voice, one private flag for the choice between them,
 * and two callbacks through which its owner can hear of a new voice or of going back.
 */
#pragma once
// A VR menu screen choosing the narrator's voice: the boy's or the girl's.

#include "app/ui/ButtonHelper.h"
#include "app/vr/WSUIScreen.h"

#include "engine/ui/TextLabel.h"

#include <functional>
#include <string>

class WSUIScreen_VoiceSelect : public WSUIScreen {
public:
    engine::Ref<engine::TextLabel> val_Title;
    engine::Ref<engine::TextLabel> val_Info;
    engine::Ref<engine::TextLabel> val_GoBackButton_Text;
    engine::Ref<ButtonHelper> BoyButton;
    engine::Ref<ButtonHelper> GirlButton;
    std::function<void(bool)> onSetNewVoice; // true: the boy's voice
    std::function<void()> onActionGoBack;

    void Populate(const std::string& title, const std::string& info, const std::string& goBackButton_Text,
                  bool startingBoyBool);
    void OnClickBoy();
    void OnClickGirl();
    void OnClickGoBackButton();
    void OnSetVoice();
    bool IsBoy() const { return isBoy; }

private:
    void UpdateButtons();
    void Choose(bool boy);

    // False means the girl, so IsBoy() answers false until something sets the flag.
    bool isBoy = false;
};
