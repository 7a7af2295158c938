#pragma once
// The world-space loading bar: a fill bar whose colour pulses while the screen is up.

#include "app/vr/WSUIScreen.h"

#include "engine/math/Types.h"

namespace engine {
class Image;
}

class WSUIScreen_LoadingBar : public WSUIScreen {
public:
    engine::Ref<engine::Image> FillBar;
    engine::Color baseColor{1.0f, 1.0f, 1.0f, 1.0f};
    engine::Color pulseColor{1.0f, 1.0f, 1.0f, 1.0f};
    bool isPulsing = false;
    float pulseDir = 1.0f;
    float pulseInc = 0.008f;
    float pulsePct = 0.0f;

    // The bar takes the screen base's hooks back, test triggers included.
    void Start() override;
    void Update() override;
    void ShowScreen(bool instant) override;
    void HideScreen(bool instant) override;

    // 0..1 of the bar.
    void SetFill(float fillPct);
};
