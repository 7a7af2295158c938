/*
 * Passes each call on to the one PhysicsWorld it owns, which holds the simulation state; the fixed
 * step advances that world by Time::fixedDeltaTime().
 */
#include "engine/physics/PhysicsSystem.h"

#include "engine/core/Time.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

PhysicsSystem::PhysicsSystem() : world_(std::make_unique<PhysicsWorld>()) {}

// Defined here because the header only forward-declares PhysicsWorld, and unique_ptr needs the
// complete type to delete it.
PhysicsSystem::~PhysicsSystem() = default;

void PhysicsSystem::OnFixedStep() {
    world_->Step(Time::fixedDeltaTime());
}

void PhysicsSystem::Sync() {
    world_->Sync();
}

glm::vec3 PhysicsSystem::gravity() const {
    return world_->gravity();
}

void PhysicsSystem::SetGravity(const glm::vec3& gravity) {
    world_->SetGravity(gravity);
}

bool PhysicsSystem::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                            RaycastHit& hit) {
    return world_->Raycast(origin, direction, maxDistance, hit);
}

std::vector<RaycastHit> PhysicsSystem::RaycastAll(const glm::vec3& origin, const glm::vec3& direction,
                                                  float maxDistance) {
    return world_->RaycastAll(origin, direction, maxDistance);
}

std::size_t PhysicsSystem::bodyCount() const {
    return world_->bodyCount();
}

std::size_t PhysicsSystem::colliderCount() const {
    return world_->colliderCount();
}

} // namespace engine
