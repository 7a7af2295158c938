#pragma once
// On each rose thrown onto the cover: launches the rose with the velocity handed to it, once it
// has a rigid body.

#include "engine/core/Component.h"

#include <glm/glm.hpp>

class RoseFireScript : public engine::Behaviour {
public:
    bool hasFired = false;
    glm::vec3 startingVelocity{0.0f};
    bool TEST = false;

    void Update() override;

    void SetFireVelocity(glm::vec3 vel) { startingVelocity = vel; }
    void ApplyFireVelocity();
};
