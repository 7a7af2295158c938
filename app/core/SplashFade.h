#pragma once
// Shows the logo and then the warning, each faded in and out, either of which a tap cuts short,
// then loads the scene that follows this one in build order.

#include "engine/core/Component.h"

namespace engine {
class Image;
}

class SplashFade : public engine::Behaviour {
public:
    float ShowLogoTime = 4.0f;
    float ShowWarningTime = 3.0f;
    bool ScreenTapped = false;
    engine::Ref<engine::Image> splashImage;
    engine::Ref<engine::Image> warningImage;

    void Start() override;

    // Logo alpha to 1 over 0.75 s.
    void FadeIn();
    // Logo alpha to 0 over 1 s.
    void FadeOut();
    // The scene after the active one in build order, synchronously.
    void LoadNextScene();

private:
    engine::Sequence Splash();
    engine::Sequence Phase(float showTime);
    engine::Sequence FadeAway(engine::Image* image);
};
