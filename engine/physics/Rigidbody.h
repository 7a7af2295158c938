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
    // A mass below this (zero, negative) is simulated as this: a dynamic body never turns static.
    static constexpr float kMinMass = 1e-7f;

    float mass = 1.0f;
    bool useGravity = true;
    // Moved only through its transform; pushes dynamic bodies but is not pushed.
    bool isKinematic = false;
    // Damping: each fixed step divides the velocity by 1 + drag * fixedDeltaTime.
    float drag = 0.0f;
    float angularDrag = 0.05f;
    // World space; angular velocity in radians per second. Read back after every fixed step,
    // and written into the simulation when changed between steps. Becoming kinematic sets both
    // to zero; a kinematic body does not write them back.
    glm::vec3 velocity{0.0f};
    glm::vec3 angularVelocity{0.0f};

    // Forces and impulses are applied at the next fixed step; kinematic bodies ignore them.
    void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
    // At a world position: also turns the body about its centre of mass.
    void AddForceAtPosition(const glm::vec3& force, const glm::vec3& position,
                            ForceMode mode = ForceMode::Force);
    void AddTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);
    // Moves the transform; a kinematic body sweeps there in the next step and pushes what is in
    // the way, a dynamic one is placed there.
    void MovePosition(const glm::vec3& position);
    void MoveRotation(const glm::quat& rotation);

    // A body at rest is put to sleep until something touches or moves it.
    bool IsSleeping() const;
    void WakeUp();
    // The centre of mass in world space, at the object's current pose (its position until the
    // body joins the simulation). Colliders of equal density set it.
    glm::vec3 worldCenterOfMass() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    void ClearPending();
    float simulatedMass() const { return mass > kMinMass ? mass : kMinMass; }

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
