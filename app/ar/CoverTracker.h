#pragma once
// The tracking-state handler on a printed target: shows the target's content while the tracker
// finds the image, hides it when the image is lost, and keeps a plain `tracking` flag.

#include "engine/core/Component.h"
#include "engine/physics/Rigidbody.h"
#include "engine/tracking/ImageTargetBehaviour.h"

#include <vector>

class CoverTracker : public engine::Behaviour {
public:
    engine::Ref<engine::ImageTargetBehaviour> mTrackableBehaviour;
    bool tracking = false;

    void Start() override;

    void OnTrackableStateChanged(engine::TargetStatus previousStatus, engine::TargetStatus newStatus);

private:
    void OnTrackingFound();
    void OnTrackingLost();
    // Every renderer and collider under the target object, inactive ones included.
    void SetContentEnabled(bool enabled);
    // With the colliders off, bodies on the page (thrown roses) would fall away through it:
    // they hold still while the page is lost.
    void HoldBodies(bool hold);

    std::vector<engine::Ref<engine::Rigidbody>> heldBodies_; // made kinematic by the loss
};
