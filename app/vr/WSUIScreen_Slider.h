#pragma once
// A VR menu screen holding one 0..1 slider (a volume or a brightness) with step buttons.

#include "app/vr/WSUIScreen.h"

#include "engine/ui/Slider.h"
#include "engine/ui/TextLabel.h"

#include <functional>
#include <string>

class WSUIScreen_Slider : public WSUIScreen {
public:
    engine::Ref<engine::TextLabel> val_Title;
    engine::Ref<engine::TextLabel> val_Info;
    engine::Ref<engine::TextLabel> val_GoBackButton_Text;
    engine::Ref<engine::Slider> slider;
    engine::Ref<engine::SceneObject> volumeSmall;
    engine::Ref<engine::SceneObject> volumeLarge;
    engine::Ref<engine::SceneObject> brightnessSmall;
    engine::Ref<engine::SceneObject> brightnessLarge;
    std::function<void()> onActionGoBack;
    std::function<void(float)> onSetSliderValue;

    // A starting value of -1 leaves the slider where it is.
    void Populate(const std::string& title, const std::string& info, const std::string& goBackButton_Text,
                  float startingValue, bool isVolume, bool isBrightness);
    void OnClickGoBackButton();
    void OnClickSetValue(float newValue);
    void OnClickUpValue();
    void OnClickDownValue();
    void HideScreenComplete() override;

private:
    void Step(float delta);
};
