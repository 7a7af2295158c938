#pragma once
// A firework's rocket going up: it rises `height` straight up in `seconds` of game time, quick off
// the launcher and slowing near the top where its burst opens, the same at any frame rate.

#include "engine/core/Component.h"

#include <glm/vec3.hpp>

class RocketAscent : public engine::Behaviour {
public:
    float height = 10.0f;
    float seconds = 1.2f;

    void Start() override;
    void Update() override;

    // How far up it is after `elapsed` seconds.
    float RiseAt(float elapsed) const;

private:
    glm::vec3 launch_{0.0f};
    float elapsed_ = 0.0f;
};
