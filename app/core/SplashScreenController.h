#pragma once
// Plays the intro video through the UI manager's video screen and, when the video sequence has
// finished, loads the AR cover scene.

#include "engine/core/Component.h"

class UIScreen_Manager;

class SplashScreenController : public engine::Behaviour {
public:
    static constexpr const char* kNextScene = "B1Cover";

    engine::Ref<UIScreen_Manager> uiManager;
    float DelayVideoStartDuration = 1.0f;

    void Start() override;

private:
    engine::Sequence StartVideo();
};
