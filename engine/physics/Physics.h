#pragma once
// Queries against the current world's physics scene. Each query first brings the scene up to
// date with the transforms, so it sees objects moved or created since the last fixed step.

#include "engine/physics/Collider.h"

#include <glm/glm.hpp>

#include <vector>

namespace engine {

struct RaycastHit {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0.0f;
    Ref<Collider> collider;
    Ref<Rigidbody> rigidbody; // empty for a static collider
    Ref<SceneObject> sceneObject;
};

class Physics {
public:
    // Rays longer than this are cut to it: single-precision hits lose their accuracy beyond.
    static constexpr float kMaxRayDistance = 10000.0f;
    static constexpr glm::vec3 kDefaultGravity{0.0f, -9.81f, 0.0f};

    // The closest non-trigger collider along the ray; false when none is within maxDistance
    // or the direction is zero. A collider that holds the origin is not hit.
    static bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                        RaycastHit& hit);
    static bool Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit) {
        return Raycast(origin, direction, kMaxRayDistance, hit);
    }
    // Every non-trigger collider along the ray, nearest first.
    static std::vector<RaycastHit> RaycastAll(const glm::vec3& origin, const glm::vec3& direction,
                                              float maxDistance = kMaxRayDistance);

    static glm::vec3 gravity();
    static void SetGravity(const glm::vec3& gravity);
};

} // namespace engine
