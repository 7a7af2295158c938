/*
 * Tries the launch on each frame until a rigid body is there to take the velocity, after which
 * hasFired ends the attempts. The velocity is overwritten, not added to.
 */
#include "app/ar/RoseFireScript.h"

#include "engine/physics/Rigidbody.h"
#include "engine/scene/Registry.h"

void RoseFireScript::Update() {
    if (!hasFired) ApplyFireVelocity();
    if (TEST) {
        // This path does not look at hasFired, so it relaunches a rose already in flight.
        TEST = false;
        ApplyFireVelocity();
    }
}

void RoseFireScript::ApplyFireVelocity() {
    // Without a rigid body nothing happens; the next frame tries again.
    if (auto* body = GetComponent<engine::Rigidbody>()) {
        body->velocity = startingVelocity;
        hasFired = true;
    }
}

REGISTER_TYPE(RoseFireScript) {
    type.Field("hasFired", &RoseFireScript::hasFired);
    type.Field("startingVelocity", &RoseFireScript::startingVelocity);
    type.Field("TEST", &RoseFireScript::TEST);
    type.Operation("ApplyFireVelocity", &RoseFireScript::ApplyFireVelocity);
}
