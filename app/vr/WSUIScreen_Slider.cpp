/*
 * Fills a slider screen, steps its value and reports changes. Both step buttons go through Step,
 * which moves the slider and then reports by OnClickSetValue. Reporting leaves isReady set, so
 * changes can follow one another; going back uses AcceptClick, which clears the flag and so ends
 * them.
 */
#include "app/vr/WSUIScreen_Slider.h"

#include "engine/scene/Registry.h"

#include <algorithm>

namespace {

void ShowSliderIcon(const engine::Ref<engine::SceneObject>& icon, bool on) {
    if (icon) icon->SetActive(on);
}

} // namespace

void WSUIScreen_Slider::Populate(const std::string& title, const std::string& info,
                                 const std::string& goBackButton_Text, float startingValue, bool isVolume,
                                 bool isBrightness) {
    SetLabelText(val_Title, title);
    SetLabelText(val_Info, info);
    SetLabelText(val_GoBackButton_Text, goBackButton_Text);
    // Only exactly -1 means no starting value; 0 is a real value and is set on the slider.
    if (startingValue != -1.0f && slider) slider->SetValue(startingValue);
    ShowSliderIcon(volumeSmall, isVolume);
    ShowSliderIcon(volumeLarge, isVolume);
    ShowSliderIcon(brightnessSmall, isBrightness);
    ShowSliderIcon(brightnessLarge, isBrightness);
}

void WSUIScreen_Slider::OnClickGoBackButton() {
    engine::Ref<WSUIScreen_Slider> self(this);
    AcceptClick([self] {
        if (!self) return;
        if (auto action = self->onActionGoBack) action();
    });
}

void WSUIScreen_Slider::OnClickSetValue(float newValue) {
    if (!isReady) return;
    // The value is passed on as it came; the limit to 0..1 is applied in Step.
    if (auto action = onSetSliderValue) action(newValue);
}

void WSUIScreen_Slider::Step(float delta) {
    if (!isReady || !slider) return;
    // A step past an end lands on it: 0.95 plus 0.1 gives 1.0, and another step up reports 1.0
    // again.
    const float value = std::clamp(slider->value + delta, 0.0f, 1.0f);
    slider->SetValue(value);
    OnClickSetValue(value);
}

void WSUIScreen_Slider::OnClickUpValue() {
    Step(0.1f);
}

void WSUIScreen_Slider::OnClickDownValue() {
    Step(-0.1f);
}

void WSUIScreen_Slider::HideScreenComplete() {
    WSUIScreen::HideScreenComplete();
    // Both callbacks last for one showing and must be set again before the next, since Populate
    // does not set them.
    onActionGoBack = nullptr;
    onSetSliderValue = nullptr;
}

REGISTER_TYPE(WSUIScreen_Slider) {
    using S = WSUIScreen_Slider;
    RegisterWSScreenFields(type);
    type.Field("val_Title", &S::val_Title);
    type.Field("val_Info", &S::val_Info);
    type.Field("val_GoBackButton_Text", &S::val_GoBackButton_Text);
    type.Field("slider", &S::slider);
    type.Field("volumeSmall", &S::volumeSmall);
    type.Field("volumeLarge", &S::volumeLarge);
    type.Field("brightnessSmall", &S::brightnessSmall);
    type.Field("brightnessLarge", &S::brightnessLarge);
    type.Operation("OnClickGoBackButton", &S::OnClickGoBackButton);
    type.Operation("OnClickSetValue", &S::OnClickSetValue);
    type.Operation("OnClickUpValue", &S::OnClickUpValue);
    type.Operation("OnClickDownValue", &S::OnClickDownValue);
}
