#pragma once
// The physics step of a world. Once per fixed step, after FixedUpdate: kinematic bodies and
// moved static colliders are pushed into the simulation (and dynamic bodies whose transform
// was set), the simulation steps by the fixed step, dynamic bodies' poses and velocities are
// written back to their transforms, then contact and trigger hooks run.
//
// Hooks go to every enabled behaviour on the collider's object and, when it differs, on its
// rigidbody's object. Contacts are reported when at least one side is a dynamic body; trigger
// overlaps when at least one side has a rigidbody. A collider that leaves the world
// (deactivated, disabled, destroyed) ends its contacts at once with exit hooks; its own side hears
// them only when its object stays. A side hears stays and the exit of a pair only after it heard
// the enter.

#include "engine/core/World.h"
#include "engine/physics/Physics.h"

#include <memory>

namespace engine {

class PhysicsWorld;

class PhysicsSystem final : public WorldSystem {
public:
    PhysicsSystem();
    ~PhysicsSystem() override;

    void OnFixedStep() override;

    // Applies what changed in the scene since the last step (new, removed, resized or moved
    // colliders and bodies). Queries call it; so does the step.
    void Sync();

    glm::vec3 gravity() const;
    void SetGravity(const glm::vec3& gravity);

    bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, RaycastHit& hit);
    std::vector<RaycastHit> RaycastAll(const glm::vec3& origin, const glm::vec3& direction,
                                       float maxDistance);

    // What the simulation holds after the last Sync.
    std::size_t bodyCount() const;
    std::size_t colliderCount() const;

    PhysicsWorld& world() { return *world_; }

private:
    std::unique_ptr<PhysicsWorld> world_;
};

} // namespace engine
