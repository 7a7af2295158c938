#pragma once
// The information pop-up: links to the publisher's terms of service and privacy policy, a
// credits button that opens the credits page over it, and a close button.

#include "app/ui/UIScreen.h"

#include <functional>
#include <string>

namespace engine {
class TextLabel;
} // namespace engine

class UIScreen_InfoPopup : public UIScreen {
public:
    engine::Ref<engine::TextLabel> val_Title;
    engine::Ref<engine::TextLabel> val_Info;
    engine::Ref<engine::TextLabel> val_TOS_Button_Text;
    engine::Ref<engine::TextLabel> val_PP_Button_Text;
    engine::Ref<engine::TextLabel> val_Button_Text;
    engine::Ref<engine::TextLabel> val_Credits_Text;
    std::string TOS_LINK = "https://publisher.example/terms-of-service/";
    std::string PP_LINK = "https://publisher.example/privacy-policy/";
    std::function<void()> onActionButton;
    std::function<void()> onCreditsButton;

    void Start() override;

    // The texts are the scene's own.
    void Populate() {}
    void OnClickButton();
    void OnClickButtonCallback();
    void OnClickTOSButton();
    void OnClickPPButton();
    void OnClickCreditsButton();
};
