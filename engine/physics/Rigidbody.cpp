/*
 * Gathers the forces and torques asked of a body and passes its other requests on to the physics
 * world. The Add methods only sum into pending vectors, which wait there for the next physics
 * step. Moves go straight to the transform, while sleep state and centre of mass are asked of the
 * current World's physics. Enabling joins that physics world and disabling leaves it.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/core/World.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Registry.h"

namespace engine {
namespace {

// Null without a current World or without a PhysicsSystem in it, so callers need a fallback.
PhysicsWorld* CurrentPhysics() {
    if (!World::HasCurrent()) return nullptr;
    auto* system = World::Current().FindSystem<PhysicsSystem>();
    return system ? &system->world() : nullptr;
}

} // namespace

void Rigidbody::AddForce(const glm::vec3& force, ForceMode mode) {
    switch (mode) {
    case ForceMode::Force:
        pendingForce_ += force;
        break;
    case ForceMode::Acceleration:
        pendingAcceleration_ += force;
        break;
    case ForceMode::Impulse:
        pendingImpulse_ += force;
        break;
    case ForceMode::VelocityChange:
        pendingVelocityChange_ += force;
        break;
    }
}

// The arm is measured at the time of the call, so moving the body before the step does not change
// the turning part.
void Rigidbody::AddForceAtPosition(const glm::vec3& force, const glm::vec3& position, ForceMode mode) {
    AddForce(force, mode);
    // The turning part is the moment of the equivalent force (or impulse) about the centre of mass.
    const glm::vec3 arm = position - worldCenterOfMass();
    switch (mode) {
    case ForceMode::Force:
        pendingTorque_ += glm::cross(arm, force);
        break;
    // Turned into a force first, since pendingTorque_ sums moments of force. With mass 2, an
    // acceleration of (0, 3, 0) at arm (1, 0, 0) adds (0, 0, 6).
    case ForceMode::Acceleration:
        pendingTorque_ += glm::cross(arm, force * simulatedMass());
        break;
    case ForceMode::Impulse:
        pendingTorqueImpulse_ += glm::cross(arm, force);
        break;
    case ForceMode::VelocityChange:
        pendingTorqueImpulse_ += glm::cross(arm, force * simulatedMass());
        break;
    }
}

void Rigidbody::AddTorque(const glm::vec3& torque, ForceMode mode) {
    switch (mode) {
    case ForceMode::Force:
        pendingTorque_ += torque;
        break;
    // Summed apart from pendingTorque_ and unscaled, so it can be applied without regard to the
    // body's inertia.
    case ForceMode::Acceleration:
        pendingAngularAcceleration_ += torque;
        break;
    case ForceMode::Impulse:
        pendingTorqueImpulse_ += torque;
        break;
    case ForceMode::VelocityChange:
        pendingAngularVelocityChange_ += torque;
        break;
    }
}

void Rigidbody::MovePosition(const glm::vec3& position) {
    transform().SetPosition(position);
}

void Rigidbody::MoveRotation(const glm::quat& rotation) {
    transform().SetRotation(rotation);
}

bool Rigidbody::IsSleeping() const {
    PhysicsWorld* physics = CurrentPhysics();
    return physics && physics->IsSleeping(*this);
}

void Rigidbody::WakeUp() {
    if (PhysicsWorld* physics = CurrentPhysics())
        physics->WakeUp(*this);
    else
        wakeRequested_ = true;
}

glm::vec3 Rigidbody::worldCenterOfMass() const {
    // Not initialised: it is read only once CenterOfMass has returned true.
    glm::vec3 center;
    if (PhysicsWorld* physics = CurrentPhysics(); physics && physics->CenterOfMass(*this, center))
        return center;
    return transform().position();
}

// Needs a current World, whereas OnDisable does nothing when the physics world is already gone.
void Rigidbody::OnEnable() {
    World::Current().System<PhysicsSystem>().world().AddBody(*this);
}

void Rigidbody::OnDisable() {
    if (PhysicsWorld* physics = CurrentPhysics()) physics->RemoveBody(*this);
}

void Rigidbody::ClearPending() {
    pendingForce_ = pendingAcceleration_ = pendingImpulse_ = pendingVelocityChange_ = glm::vec3(0.0f);
    pendingTorque_ = pendingAngularAcceleration_ = pendingTorqueImpulse_ = pendingAngularVelocityChange_ =
        glm::vec3(0.0f);
}

} // namespace engine

REGISTER_TYPE_NAMED(engine::Rigidbody, "Rigidbody") {
    using engine::Rigidbody;
    type.Field("mass", &Rigidbody::mass);
    type.Field("useGravity", &Rigidbody::useGravity);
    type.Field("isKinematic", &Rigidbody::isKinematic);
    type.Field("drag", &Rigidbody::drag);
    type.Field("angularDrag", &Rigidbody::angularDrag);
    type.Field("velocity", &Rigidbody::velocity);
    type.Field("angularVelocity", &Rigidbody::angularVelocity);
    // Asked of the physics world on each read, as no field holds it.
    type.Property("isSleeping", [](const Rigidbody& body) { return body.IsSleeping(); });
    type.Operation("WakeUp", &Rigidbody::WakeUp);
}
