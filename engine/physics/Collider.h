#pragma once
// Collider shapes, and what contact and trigger hooks receive.
//
// A collider belongs to the nearest enabled Rigidbody on its object or an ancestor; without one
// it is static. Sizes follow the object's world scale. A trigger reports overlaps through
// OnTriggerEnter/Stay/Exit but never pushes anything, and ray casts pass through it.

#include "engine/core/Component.h"
#include "engine/physics/Rigidbody.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

namespace engine {

class PhysicsWorld;

enum class ColliderShape { Box, Sphere, Capsule };

class Collider : public Behaviour {
public:
    glm::vec3 center{0.0f}; // in the object's local space
    bool isTrigger = false;
    // Combined with the other collider's by averaging.
    float friction = 0.6f;
    float bounciness = 0.0f;

    virtual ColliderShape shape() const = 0;
    // The body this collider moves with, or nullptr when it is static.
    Rigidbody* attachedRigidbody() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    std::uint64_t physicsId_ = 0; // non-zero while in the world
};

class BoxCollider final : public Collider {
public:
    glm::vec3 size{1.0f};
    ColliderShape shape() const override { return ColliderShape::Box; }
};

class SphereCollider final : public Collider {
public:
    float radius = 0.5f;
    ColliderShape shape() const override { return ColliderShape::Sphere; }
};

enum class CapsuleDirection { X = 0, Y = 1, Z = 2 };

class CapsuleCollider final : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f; // end to end, caps included
    CapsuleDirection direction = CapsuleDirection::Y;
    ColliderShape shape() const override { return ColliderShape::Capsule; }
};

struct ContactPoint {
    glm::vec3 point{0.0f};
    // Points from the other collider towards this one.
    glm::vec3 normal{0.0f};
    float separation = 0.0f; // negative while penetrating
    Ref<Collider> thisCollider;
    Ref<Collider> otherCollider;
};

// A contact as one side sees it: everything named here is the other side.
struct Collision {
    Ref<Collider> collider;
    Ref<Rigidbody> rigidbody;           // empty when the other collider is static
    Ref<SceneObject> sceneObject;       // the other collider's object
    std::vector<ContactPoint> contacts; // empty on exit
    // The other side's velocity minus this side's, at the first contact point, before the step
    // resolved the contact.
    glm::vec3 relativeVelocity{0.0f};
};

} // namespace engine
