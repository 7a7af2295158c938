/*
 * Pulses the fill bar's colour while the screen is up. Start takes the bar's colour as the base
 * and derives the pulse colour from it, ShowScreen and HideScreen switch isPulsing, and Update
 * advances the pulse while that flag is set. The fill amount is independent of the pulse.
 */
#include "app/vr/WSUIScreen_LoadingBar.h"

#include "app/ui/UIScreen_LoadingBar.h"

#include "engine/scene/Registry.h"
#include "engine/ui/Image.h"

void WSUIScreen_LoadingBar::Start() {
    if (FillBar) {
        baseColor = FillBar->color;
        pulseColor = LoadingBarPulseColor(baseColor);
    }
    // Calls UIScreen directly, because WSUIScreen's own Start is empty and would skip the base's
    // work.
    UIScreen::Start();
}

void WSUIScreen_LoadingBar::Update() {
    if (isPulsing) StepLoadingBarPulse(FillBar.get(), baseColor, pulseColor, pulseInc, pulseDir, pulsePct);
    UIScreen::Update();
}

void WSUIScreen_LoadingBar::ShowScreen(bool instant) {
    isPulsing = true;
    WSUIScreen::ShowScreen(instant);
}

void WSUIScreen_LoadingBar::HideScreen(bool instant) {
    // The pulse stops as the hide begins. pulsePct is not reset here, so the next showing carries
    // on from it.
    isPulsing = false;
    WSUIScreen::HideScreen(instant);
}

void WSUIScreen_LoadingBar::SetFill(float fillPct) {
    if (FillBar) FillBar->fillAmount = fillPct;
}

REGISTER_TYPE(WSUIScreen_LoadingBar) {
    RegisterWSScreenFields(type);
    type.Field("FillBar", &WSUIScreen_LoadingBar::FillBar);
    type.Field("baseColor", &WSUIScreen_LoadingBar::baseColor);
    type.Field("pulseColor", &WSUIScreen_LoadingBar::pulseColor);
    type.Field("isPulsing", &WSUIScreen_LoadingBar::isPulsing);
    type.Field("pulseDir", &WSUIScreen_LoadingBar::pulseDir);
    type.Field("pulseInc", &WSUIScreen_LoadingBar::pulseInc);
    type.Field("pulsePct", &WSUIScreen_LoadingBar::pulsePct);
    type.Operation("SetFill", &WSUIScreen_LoadingBar::SetFill);
}
