/*
 * Keeps the physics world in step with which colliders are enabled: enabling one adds it to the
 * current world's scene and disabling takes it out again. The body a collider moves with is not
 * stored here but looked up through the object's parents on each call. The registrations at the
 * end describe the collider types under text names, the three concrete shapes building on the
 * shared Collider entry.
 */
#include "engine/physics/Collider.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Registry.h"

namespace engine {

// A disabled body does not end the search: the walk goes on upwards, so an enabled body on a
// grandparent can own the collider instead.
Rigidbody* Collider::attachedRigidbody() const {
    for (const SceneObject* object = &sceneObject(); object; object = object->parent())
        for (const auto& component : object->components())
            if (auto* body = dynamic_cast<Rigidbody*>(component.get()); body && body->isActiveAndEnabled())
                return body;
    return nullptr;
}

void Collider::OnEnable() {
    World::Current().System<PhysicsSystem>().world().AddCollider(*this);
}

// Unlike OnEnable this tolerates a missing world or physics system, since there is then nothing to
// be removed from.
void Collider::OnDisable() {
    if (!World::HasCurrent()) return;
    if (auto* system = World::Current().FindSystem<PhysicsSystem>()) system->world().RemoveCollider(*this);
}

} // namespace engine

REGISTER_TYPE_NAMED(engine::CapsuleDirection, "CapsuleDirection") {
    type.Enum({{"X", 0}, {"Y", 1}, {"Z", 2}});
}

REGISTER_TYPE_NAMED(engine::Collider, "Collider") {
    using engine::Collider;
    type.Field("center", &Collider::center);
    type.Field("isTrigger", &Collider::isTrigger);
    type.Field("friction", &Collider::friction);
    type.Field("bounciness", &Collider::bounciness);
    // Registered through a getter alone, unlike the fields above.
    type.Property("enabled", [](const Collider& c) { return c.enabled(); });
}

REGISTER_TYPE_NAMED(engine::BoxCollider, "BoxCollider") {
    using engine::BoxCollider;
    type.Base<engine::Collider>();
    type.Field("size", &BoxCollider::size);
}

REGISTER_TYPE_NAMED(engine::SphereCollider, "SphereCollider") {
    using engine::SphereCollider;
    type.Base<engine::Collider>();
    type.Field("radius", &SphereCollider::radius);
}

REGISTER_TYPE_NAMED(engine::CapsuleCollider, "CapsuleCollider") {
    using engine::CapsuleCollider;
    type.Base<engine::Collider>();
    type.Field("radius", &CapsuleCollider::radius);
    type.Field("height", &CapsuleCollider::height);
    type.Field("direction", &CapsuleCollider::direction);
}
