#pragma once
// The narrator's voice choice, boy or girl; the enter button stays disabled until one is chosen.
// The screen keeps the choice only while it lives: whoever shows it listens to the callbacks.

#include "app/ui/UIScreen.h"

#include <cstdint>
#include <functional>
#include <string>

namespace engine {
class TextLabel;
} // namespace engine

class ButtonHelper;

enum class CurrentGender : std::int32_t { None = 0, Boy = 1, Girl = 2 };

class UIScreen_2DVoiceSelect : public UIScreen {
public:
    engine::Ref<engine::TextLabel> val_Title;
    engine::Ref<engine::TextLabel> val_Info;
    engine::Ref<engine::TextLabel> val_EnterButton_Text;
    engine::Ref<ButtonHelper> BoyButton;
    engine::Ref<ButtonHelper> GirlButton;
    engine::Ref<ButtonHelper> EnterButton;
    CurrentGender currentGender = CurrentGender::None;
    std::function<void()> onSetBoy;
    std::function<void()> onSetGirl;
    std::function<void()> onActionEnter;

    void Start() override;

    void Populate(const std::string& title, const std::string& info, const std::string& enterButtonText);
    void SetCurrentGender(CurrentGender gender);
    void OnClickBoy();
    void OnClickGirl();
    void OnClickEnter();
    void OnClickEnterCallback();

private:
    void UpdateButtons();
};
