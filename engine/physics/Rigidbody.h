#pragma once
// A body moved by the physics step. Its colliders are those on its object and on descendants
// that have no nearer Rigidbody of their own.

#include "engine/core/Component.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>

namespace engine {

class PhysicsWorld;

enum class ForceMode {
    Force,          // newtons, over the next fixed step
    Acceleration,   // metres per second squared, over the next fixed step, whatever the mass
    Impulse,        // newton-seconds, at once: velocity changes by impulse / mass
    VelocityChange, // metres per second, at once, whatever the mass
};

class Rigidbody final : public Behaviour {
public:
    float mass = 1.0f;
    bool useGravity = true;
    // Moved only through its transform; pushes dynamic bodies but is not pushed.
    bool isKinematic = false;
    float drag = 0.0f;         // linear damping per second
    float angularDrag = 0.05f; // angular damping per second
    // World space; angular velocity in radians per second. Read back after every fixed step,
    // and written into the simulation when changed between steps.
    glm::vec3 velocity{0.0f};
    glm::vec3 angularVelocity{0.0f};

    // Forces and impulses are applied at the next fixed step; kinematic bodies ignore them.
    void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
    // At a world position: also turns the body about its centre of mass.
    void AddForceAtPosition(const glm::vec3& force, const glm::vec3& position, ForceMode mode = ForceMode::Force);
    void AddTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);
    // Moves the transform; a kinematic body sweeps there in the next step and pushes what is in
    // the way, a dynamic one is placed there.
    void MovePosition(const glm::vec3& position);
    void MoveRotation(const glm::quat& rotation);

    // A body at rest is put to sleep until something touches or moves it.
    bool IsSleeping() const;
    void WakeUp();
    // The centre of mass in world space (the object's position until the body joins the world).
    glm::vec3 worldCenterOfMass() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    void ClearPending();

    std::uint64_t physicsId_ = 0; // non-zero while in the world
    bool wakeRequested_ = false;
    glm::vec3 pendingForce_{0.0f};
    glm::vec3 pendingAcceleration_{0.0f};
    glm::vec3 pendingImpulse_{0.0f};
    glm::vec3 pendingVelocityChange_{0.0f};
    glm::vec3 pendingTorque_{0.0f};
    glm::vec3 pendingAngularAcceleration_{0.0f};
    glm::vec3 pendingTorqueImpulse_{0.0f};
    glm::vec3 pendingAngularVelocityChange_{0.0f};
};

} // namespace engine
