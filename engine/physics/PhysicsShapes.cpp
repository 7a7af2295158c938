/*
 * Reduces a collider and its world scale to a small spec, from which the Bullet shape and the
 * volume are made. ShapeSpecOf comes first and the other two functions read nothing but its
 * result, so equal specs give equal shapes and a caller can compare specs to see whether a shape
 * must be remade. The meaning of dims depends on kind: half extents for a box, the radius in x for
 * a sphere, the radius in x and the full height in y for a capsule.
 */
#include "engine/physics/PhysicsShapes.h"

#include "engine/physics/BulletMath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {
namespace {

// Bullet's default margin, shrunk for small boxes so that it never exceeds a tenth of them.
constexpr float kBoxMargin = 0.04f;

} // namespace

PhysicsWorld::ShapeSpec ShapeSpecOf(const Collider& collider, const glm::vec3& worldScale) {
    // Mirrored objects have negative scales, which must not turn into negative sizes.
    const glm::vec3 scale = glm::abs(worldScale);
    PhysicsWorld::ShapeSpec shapeSpec;
    shapeSpec.kind = collider.shape();
    switch (shapeSpec.kind) {
    case ColliderShape::Box:
        shapeSpec.dims = glm::abs(static_cast<const BoxCollider&>(collider).size * scale) * 0.5f;
        break;
    case ColliderShape::Sphere:
        // A sphere cannot stretch, so the largest scale wins: radius 0.5 under scale (1, 3, 2)
        // gives 1.5.
        shapeSpec.dims.x = std::abs(static_cast<const SphereCollider&>(collider).radius) *
                           std::max({scale.x, scale.y, scale.z});
        break;
    case ColliderShape::Capsule: {
        const auto& capsule = static_cast<const CapsuleCollider&>(collider);
        shapeSpec.axis = std::clamp(static_cast<int>(capsule.direction), 0, 2);
        // The modulo picks the two axes across the capsule: for axis 1 they are 2 and 0.
        const float across = std::max(scale[(shapeSpec.axis + 1) % 3], scale[(shapeSpec.axis + 2) % 3]);
        shapeSpec.dims.x = std::abs(capsule.radius) * across;
        shapeSpec.dims.y = std::abs(capsule.height) * scale[shapeSpec.axis];
        break;
    }
    }
    return shapeSpec;
}

std::unique_ptr<btCollisionShape> MakeShape(const PhysicsWorld::ShapeSpec& shapeSpec) {
    switch (shapeSpec.kind) {
    case ColliderShape::Box: {
        auto box = std::make_unique<btBoxShape>(bullet::ToBt(shapeSpec.dims));
        // A smallest half extent of 0.1 gives a margin of 0.01; from 0.4 upwards it stays 0.04.
        const float smallest = std::min(shapeSpec.dims.x, std::min(shapeSpec.dims.y, shapeSpec.dims.z));
        // setMargin keeps the outer extents, so the box stays exactly its size.
        box->setMargin(std::min(kBoxMargin, 0.1f * smallest));
        return box;
    }
    case ColliderShape::Sphere:
        return std::make_unique<btSphereShape>(shapeSpec.dims.x);
    case ColliderShape::Capsule: {
        // Bullet wants the length without the caps: radius 0.5 and height 2 leave a cylinder of 1.
        const float radius = shapeSpec.dims.x;
        // The height counts both caps; a capsule shorter than its width is a sphere.
        const float cylinder = std::max(0.0f, shapeSpec.dims.y - 2.0f * radius);
        switch (shapeSpec.axis) {
        case 0:
            return std::make_unique<btCapsuleShapeX>(radius, cylinder);
        case 2:
            return std::make_unique<btCapsuleShapeZ>(radius, cylinder);
        default:
            return std::make_unique<btCapsuleShape>(radius, cylinder);
        }
    }
    }
    return nullptr;
}

float ShapeVolume(const PhysicsWorld::ShapeSpec& shapeSpec) {
    constexpr float pi = std::numbers::pi_v<float>;
    switch (shapeSpec.kind) {
    case ColliderShape::Box:
        // The dims are half extents, hence the factor 2 * 2 * 2.
        return 8.0f * shapeSpec.dims.x * shapeSpec.dims.y * shapeSpec.dims.z;
    case ColliderShape::Sphere:
        return 4.0f / 3.0f * pi * shapeSpec.dims.x * shapeSpec.dims.x * shapeSpec.dims.x;
    case ColliderShape::Capsule: {
        const float r = shapeSpec.dims.x;
        const float cylinder = std::max(0.0f, shapeSpec.dims.y - 2.0f * r);
        return pi * r * r * cylinder + 4.0f / 3.0f * pi * r * r * r;
    }
    }
    return 0.0f;
}

} // namespace engine
