#pragma once
// A dancer's transform with its starting scale.

#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"

#include <glm/glm.hpp>

struct SpriteDancer {
    engine::Ref<engine::SceneObject> Dancer;
    glm::vec3 OriginalScale{0.0f};
};
