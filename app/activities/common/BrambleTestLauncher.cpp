/*
 * Acts once per entry into the trigger: the object's name decides whether it counts, then its
 * rigidbody gets a random push and twist.
 */
#include "app/activities/common/BrambleTestLauncher.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Registry.h"

void BrambleTestLauncher::OnTriggerEnter(engine::Collider& other) {
    const std::string& name = other.sceneObject().name();
    if (!name.starts_with("DeckChair") && !name.starts_with("Physics_")) return;
    engine::Log::Info("DeckChair!");
    engine::Rigidbody* body = other.attachedRigidbody();
    // A collider without a rigidbody cannot be pushed.
    if (!body) return;
    using engine::Random;
    const float x = Random::Range(0.0f, 3.0f), y = Random::Range(8.0f, 12.0f), z = Random::Range(0.0f, 3.0f);
    // An impulse is divided by mass, so a body of mass 2 gains 4 to 6 units of upward speed.
    body->AddForce({x, y, z}, engine::ForceMode::Impulse);
    const float tx = Random::Range(-3.0f, 3.0f), ty = Random::Range(-3.0f, 3.0f),
                tz = Random::Range(-3.0f, 3.0f);
    body->AddTorque({tx, ty, tz}, engine::ForceMode::Impulse);
}

REGISTER_TYPE(BrambleTestLauncher) {}
