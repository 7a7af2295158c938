#pragma once
// The tracking-state handler on a printed target: shows the target's content while the tracker
// finds the image, hides it when the image is lost, and keeps a plain `tracking` flag.

#include "engine/core/Component.h"
#include "engine/tracking/ImageTargetBehaviour.h"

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
};
