#pragma once
// A breathing scale dance: each sprite's X and Y swell in turn, from its own random phase.

#include "engine/core/Component.h"

#include <glm/glm.hpp>

#include <vector>

class SpriteDanceBouncer : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::SceneObject>> ObjectsToBounceDance;
    std::vector<float> BouncePosition; // phase angles in degrees
    std::vector<glm::vec3> OriginalScale;
    float BounceScaleAmount = 1.0f;
    float BounceSpeedInDegrees = 5.0f;
    float ScaleFactor = 0.1f;
    glm::vec3 originalScale{0.0f};

    void Start() override;
    void Update() override;
};
