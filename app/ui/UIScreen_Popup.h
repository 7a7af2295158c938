#pragma once
// The general pop-up: text, optional portal and viewer graphics, a nested button and a bottom
// button that comes up after a delay.

#include "app/ui/UIScreen.h"

#include "engine/ui/Button.h"
#include "engine/ui/TextLabel.h"

#include <functional>
#include <string>

class UIScreen_Popup : public UIScreen {
public:
    engine::Ref<engine::TextLabel> val_Info;
    engine::Ref<engine::SceneObject> Graphic_Portal;
    engine::Ref<engine::SceneObject> Graphic_Viewer;
    engine::Ref<engine::TextLabel> val_NestedButton_Text;
    engine::Ref<engine::TextLabel> val_BottomButton_Text;
    float DelayBottomButtonTime = 0.0f;
    engine::Ref<engine::Button> NestedButton;
    engine::Ref<engine::Button> BottomButton;
    engine::Ref<engine::SceneObject> BottomButtonHolder;
    engine::Ref<TweenAnimDirector> BottomButtonAnimHelper;
    // Raised after each button's dismiss; both cleared by every completed hide.
    std::function<void()> onActionButton;
    std::function<void()> onActionBottomButton;

    // Empty texts leave their labels alone; a delay of -1 keeps DelayBottomButtonTime.
    void Populate(const std::string& info, const std::string& nestedButtonText,
                  const std::string& bottomButtonText, bool showNestedButton, bool showBottomButton,
                  bool showPortalGraphic, bool showViwerGraphic, float delayBottomButtonTime);
    void OnClickButton();
    void OnClickButtonCallback();
    void OnClickBottomButton();
    void OnClickBottomButtonCallback();

    void ShowScreen(bool instant) override;
    void HideScreenComplete() override;

private:
    engine::Sequence DelayBottomButton();

    engine::SequenceHandle delaySequence;
};
