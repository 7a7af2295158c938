#pragma once
// Scrolls a renderer's main texture: the ocean surface. The speed is in texture units per 30
// frames, so the real speed follows the frame rate.

#include "engine/core/Component.h"

#include <glm/glm.hpp>

namespace engine {
class Renderer;
}

class SurfWaveScrollTexture : public engine::Behaviour {
public:
    engine::Ref<engine::Renderer> SurfWaveMeshRenderer;
    glm::vec2 ScrollSpeed{0.0f, 0.0f};
    glm::vec2 currOffset{0.0f, 0.0f};

    void Update() override;
};

// Slides its object backwards along its local z axis by a thirtieth of its speed a frame, and
// removes it after a minute.
class WaveMover : public engine::Behaviour {
public:
    static constexpr float kLifetime = 60.0f;

    float moveSpeed = 0.0f;

    void Start() override;
    void Update() override;
};
