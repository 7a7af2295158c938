#pragma once
// Saves a screenshot on every press of the space key.

#include "engine/core/Component.h"

class ScreenCapturerLX : public engine::Behaviour {
public:
    int CurrentPictureNumber = 1;
    int ResolutionMultiplier = 2;

    void Update() override;
};
