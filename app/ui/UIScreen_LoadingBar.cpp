/*
 * Fades a fill bar's colour back and forth between its own colour and a lighter one, a step each
 * frame while the screen is shown. Start reads the bar's colour and derives the lighter one;
 * ShowScreen and HideScreen switch the stepping on and off. The stepping and the colour are free
 * functions, so another bar can use them with its own state.
 */
#include "app/ui/UIScreen_LoadingBar.h"

#include "engine/scene/Registry.h"
#include "engine/ui/Image.h"

#include <algorithm>

void UIScreen_LoadingBar::Start() {
    UIScreen::Start();
    if (!FillBar) return;
    // With a bar present, both colours are overwritten here, whatever values the registered fields
    // held.
    baseColor = FillBar->color;
    pulseColor = LoadingBarPulseColor(baseColor);
}

void UIScreen_LoadingBar::Update() {
    if (isPulsing) StepLoadingBarPulse(FillBar.get(), baseColor, pulseColor, pulseInc, pulseDir, pulsePct);
    UIScreen::Update();
}

void UIScreen_LoadingBar::ShowScreen(bool instant) {
    // Direction and position are not reset, so the pulse goes on from where the last hide stopped
    // it.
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

void StepLoadingBarPulse(engine::Image* bar, const engine::Color& baseColor, const engine::Color& pulseColor,
                         float pulseInc, float& pulseDir, float& pulsePct) {
    // The step is per frame, not per second.
    if (pulsePct < 0.0f || pulsePct > 1.0f) pulseDir = -pulseDir;
    // With the default step of 0.008 a sweep takes about 125 frames. A position of 1.004 turns the
    // direction, and the step back gives 0.996, inside the range again.
    pulsePct += pulseInc * pulseDir;
    // The clamp keeps the overshoot out of the colour.
    if (bar) bar->color = glm::mix(baseColor, pulseColor, std::clamp(pulsePct, 0.0f, 1.0f));
}

engine::Color LoadingBarPulseColor(const engine::Color& baseColor) {
    // The fourth component is mixed as well: 0.2 becomes 0.6, and a full 1 stays 1.
    return glm::mix(baseColor, engine::Color(1.0f), 0.5f);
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
