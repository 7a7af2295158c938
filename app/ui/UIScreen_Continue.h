#pragma once
// The welcome-back screen: resume where the child left off, or enter through a portal point.

#include "app/ui/UIScreen.h"

#include <functional>
#include <string>

namespace engine {
class TextLabel;
} // namespace engine

class UIScreen_Continue : public UIScreen {
public:
    engine::Ref<engine::TextLabel> val_Title;
    engine::Ref<engine::TextLabel> val_Info;
    engine::Ref<engine::TextLabel> val_ContinueButton_Text;
    engine::Ref<engine::TextLabel> val_EnterButton_Text;
    std::function<void()> onActionContinue;
    std::function<void()> onActionEnter;

    void Populate(const std::string& title, const std::string& info, const std::string& ContinueButtonText,
                  const std::string& EnterButtonText);
    void OnClickContinue();
    void OnClickContinueCallback();
    void OnClickEnter();
    void OnClickEnterCallback();
};
