#include "app/ui/UIScreen_LoadingBar.h"

#include "engine/scene/Registry.h"
#include "engine/ui/Image.h"

#include <algorithm>

void UIScreen_LoadingBar::Start() {
    UIScreen::Start();
    if (!FillBar) return;
    baseColor = FillBar->color;
    pulseColor = glm::mix(baseColor, engine::Color(1.0f), 0.5f);
}

void UIScreen_LoadingBar::Update() {
    if (isPulsing) {
        // The step is per frame, not per second.
        if (pulsePct < 0.0f || pulsePct > 1.0f) pulseDir = -pulseDir;
        pulsePct += pulseInc * pulseDir;
        if (FillBar) FillBar->color = glm::mix(baseColor, pulseColor, std::clamp(pulsePct, 0.0f, 1.0f));
    }
    UIScreen::Update();
}

void UIScreen_LoadingBar::ShowScreen(bool instant) {
    isPulsing = true;
    UIScreen::ShowScreen(instant);
}

void UIScreen_LoadingBar::HideScreen(bool instant) {
    // The bar keeps the colour it had when the pulse stopped.
    isPulsing = false;
    UIScreen::HideScreen(instant);
}

void UIScreen_LoadingBar::SetFill(float fillPct) {
    if (FillBar) FillBar->fillAmount = fillPct;
}

REGISTER_TYPE(UIScreen_LoadingBar) {
    RegisterScreenFields(type);
    type.Field("FillBar", &UIScreen_LoadingBar::FillBar);
    type.Field("baseColor", &UIScreen_LoadingBar::baseColor);
    type.Field("pulseColor", &UIScreen_LoadingBar::pulseColor);
    type.Field("isPulsing", &UIScreen_LoadingBar::isPulsing);
    type.Field("pulseDir", &UIScreen_LoadingBar::pulseDir);
    type.Field("pulseInc", &UIScreen_LoadingBar::pulseInc);
    type.Field("pulsePct", &UIScreen_LoadingBar::pulsePct);
    type.Operation("SetFill", &UIScreen_LoadingBar::SetFill);
}
