#pragma once
// Bullet shapes for colliders, sized by the collider's fields and its object's world scale.

#include "engine/physics/PhysicsWorld.h"

#include <memory>

namespace engine {

PhysicsWorld::ShapeSpec ShapeSpecOf(const Collider& collider, const glm::vec3& worldScale);
std::unique_ptr<btCollisionShape> MakeShape(const PhysicsWorld::ShapeSpec& shapeSpec);
float ShapeVolume(const PhysicsWorld::ShapeSpec& shapeSpec);

} // namespace engine
