#pragma once
// Saves a screenshot on every press of the space key.

#include "engine/core/Component.h"

class ScreenCapturerLX : public engine::Behaviour {
public:
    // The number of the next screenshot file. The numbering belongs to the run, not to the
    // capturer: each scene brings its own capturer, and this mirrors the run's next number.
    int CurrentPictureNumber = 1;
    int ResolutionMultiplier = 2;

    void Update() override;
};
