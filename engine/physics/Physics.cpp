/*
 * Passes each static call on to the physics system of the current world, and answers for itself
 * when there is none: no hit, an empty list or the default gravity.
 */
#include "engine/physics/Physics.h"

#include "engine/core/World.h"
#include "engine/physics/PhysicsSystem.h"

namespace engine {

// Without a world, hit keeps whatever the caller had in it.
bool Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                      RaycastHit& hit) {
    if (!World::HasCurrent()) return false;
    return World::Current().System<PhysicsSystem>().Raycast(origin, direction, maxDistance, hit);
}

std::vector<RaycastHit> Physics::RaycastAll(const glm::vec3& origin, const glm::vec3& direction,
                                            float maxDistance) {
    if (!World::HasCurrent()) return {};
    return World::Current().System<PhysicsSystem>().RaycastAll(origin, direction, maxDistance);
}

glm::vec3 Physics::gravity() {
    if (!World::HasCurrent()) return kDefaultGravity;
    return World::Current().System<PhysicsSystem>().gravity();
}

// Without a world the value is dropped, so gravity() still returns the default afterwards.
void Physics::SetGravity(const glm::vec3& gravity) {
    if (World::HasCurrent()) World::Current().System<PhysicsSystem>().SetGravity(gravity);
}

} // namespace engine
