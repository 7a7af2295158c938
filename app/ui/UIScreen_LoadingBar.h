#pragma once
// The screen-space loading bar: a fill bar whose colour pulses while the screen is up.

#include "app/ui/UIScreen.h"

#include "engine/math/Types.h"

namespace engine {
class Image;
}

class UIScreen_LoadingBar : public UIScreen {
public:
    engine::Ref<engine::Image> FillBar;
    engine::Color baseColor{1.0f, 1.0f, 1.0f, 1.0f};
    engine::Color pulseColor{1.0f, 1.0f, 1.0f, 1.0f};
    bool isPulsing = false;
    float pulseDir = 1.0f;
    float pulseInc = 0.008f;
    float pulsePct = 0.0f;

    void Start() override;
    void Update() override;
    void ShowScreen(bool instant) override;
    void HideScreen(bool instant) override;

    // 0..1 of the bar.
    void SetFill(float fillPct);
};

// One frame of the pulse both loading bars share, between the bar's own colour and `pulseColor`
// (halfway to white). The turn is tested before the step, so the pulse overshoots by one step.
void StepLoadingBarPulse(engine::Image* bar, const engine::Color& baseColor, const engine::Color& pulseColor,
                         float pulseInc, float& pulseDir, float& pulsePct);
// Halfway from a bar's colour to white.
engine::Color LoadingBarPulseColor(const engine::Color& baseColor);
