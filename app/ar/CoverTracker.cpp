/*
 * Switches a target's renderers, colliders and rigid bodies together as the image is found or
 * lost. Start hooks OnTrackableStateChanged to the target on the same object, and each status
 * change ends in either the found or the lost path. The bodies frozen by a loss are remembered in
 * heldBodies_, so that the next find releases those and no others.
 */
#include "app/ar/CoverTracker.h"

#include "engine/core/Log.h"
#include "engine/fx/Renderer.h"
#include "engine/physics/Collider.h"
#include "engine/scene/Registry.h"

void CoverTracker::Start() {
    mTrackableBehaviour =
        engine::Ref<engine::ImageTargetBehaviour>(GetComponent<engine::ImageTargetBehaviour>());
    // Without an image target on this object no handler is registered, and `tracking` stays false.
    if (engine::ImageTargetBehaviour* target = mTrackableBehaviour.get())
        target->RegisterStatusHandler(*this,
                                      [this](engine::TargetStatus previous, engine::TargetStatus current) {
                                          OnTrackableStateChanged(previous, current);
                                      });
}

void CoverTracker::OnTrackableStateChanged(engine::TargetStatus /*previousStatus*/,
                                           engine::TargetStatus newStatus) {
    // The previous status plays no part, so the same path can run twice in a row. HoldBodies
    // allows for that: held bodies are skipped on a second loss, and the list is empty on a second
    // find.
    if (engine::IsFound(newStatus))
        OnTrackingFound();
    else
        OnTrackingLost();
}

void CoverTracker::OnTrackingFound() {
    tracking = true;
    SetContentEnabled(true);
    // Comes after the colliders are back on, so the released bodies have something to rest on.
    HoldBodies(false);
    engine::Log::Info("Trackable " + sceneObject().name() + " found");
}

void CoverTracker::OnTrackingLost() {
    tracking = false;
    SetContentEnabled(false);
    HoldBodies(true);
    engine::Log::Info("Trackable " + sceneObject().name() + " lost");
}

void CoverTracker::SetContentEnabled(bool enabled) {
    // One state goes to all of them and nothing is remembered, unlike with the bodies: a renderer
    // switched off elsewhere is on again after the next find.
    for (engine::Renderer* renderer : sceneObject().GetComponentsInChildren<engine::Renderer>(true))
        renderer->SetEnabled(enabled);
    for (engine::Collider* collider : sceneObject().GetComponentsInChildren<engine::Collider>(true))
        collider->SetEnabled(enabled);
}

void CoverTracker::HoldBodies(bool hold) {
    if (!hold) {
        // An entry may have become empty while the page was lost, hence the check.
        for (const engine::Ref<engine::Rigidbody>& body : heldBodies_)
            if (body) body->isKinematic = false;
        heldBodies_.clear();
        return;
    }
    // Bodies that are kinematic already stay out of the list; otherwise the next find would set
    // them moving.
    for (engine::Rigidbody* body : sceneObject().GetComponentsInChildren<engine::Rigidbody>(true))
        if (!body->isKinematic) {
            body->isKinematic = true;
            heldBodies_.emplace_back(body);
        }
}

REGISTER_TYPE(CoverTracker) {
    type.Field("mTrackableBehaviour", &CoverTracker::mTrackableBehaviour);
    type.Field("tracking", &CoverTracker::tracking);
}
