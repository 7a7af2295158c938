#pragma once
// The instruction banner: one line of text, an optional portal-point icon and character picture,
// and an optional button that can come up after a delay.

#include "app/ui/UIScreen.h"

#include "engine/ui/Image.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/TextLabel.h"

#include <functional>
#include <string>

class UIScreen_Instruction : public UIScreen {
public:
    engine::Ref<engine::TextLabel> val_Info;
    engine::Ref<engine::Image> IconPortalPoint;
    engine::Ref<engine::Image> IconCharacter;
    engine::Ref<engine::TextLabel> val_Button_Text;
    engine::Ref<engine::SceneObject> IconRoot;
    engine::Ref<engine::SceneObject> CharacterRoot;
    engine::Ref<engine::SceneObject> CharacterSpacerRoot;
    engine::Ref<engine::SceneObject> ButtonHolderRoot;
    engine::Ref<engine::LayoutElement> ButtonHolderLayoutElement;
    engine::Ref<TweenAnimDirector> TweenShowButton;
    bool isButtonShown = false;
    // Raised after the button's dismiss; cleared by every completed hide.
    std::function<void()> onActionButton;

    // Empty texts leave their labels alone. An empty buttonText means no button; a positive
    // delay reveals the button after that many seconds of real time.
    void Populate(const std::string& info, const std::string& buttonText, bool showIcon, bool showCharacter,
                  float showButtonDelay);
    // The delayed reveal: holder on, button tweens in, the holder's room opens over 0.25 s.
    engine::Sequence ShowButtonSequence(float showButtonDelay);
    void OnClickButton();
    void OnClickButtonCallback();

    void ShowScreen(bool instant) override;
    void HideScreen(bool instant) override;
    void HideScreenComplete() override;

private:
    void StopButtonSequence();

    engine::SequenceHandle buttonSequence;
};
