/*
 * Feeds the animator's look-at pass with a weight that two coroutines raise and lower. Start
 * begins tracking at once, and later requests come through StartTracking and StopTracking or
 * through two flags that Update turns into one call each. OnAnimatorIK applies whatever weight the
 * fades have reached.
 */
#include "app/vr/HeadTracker.h"

#include "engine/scene/Registry.h"

void HeadTracker::Start() {
    myanimator = engine::Ref<engine::Animator>(GetComponent<engine::Animator>());
    StartTracking();
}

void HeadTracker::Update() {
    if (StartLooking) {
        StartTracking();
        StartLooking = false;
    }
    if (StopLooking) {
        StopTracking();
        StopLooking = false;
    }
}

// The two fades may run together: neither stops the other.
void HeadTracker::StartTracking() {
    StartSequence(FadeIn());
}
void HeadTracker::StopTracking() {
    StartSequence(FadeOut());
}

engine::Sequence HeadTracker::FadeIn() {
    canlook = true;
    while (fadeval < 1.0f) {
        // The steps count frames, not seconds: about 50 frames for a full fade in and about 125
        // for a full fade out.
        fadeval += 0.02f;
        co_await engine::EndOfFrame();
    }
    co_await engine::NextFrame();
}

engine::Sequence HeadTracker::FadeOut() {
    while (fadeval > 0.0f) {
        fadeval -= 0.008f;
        co_await engine::EndOfFrame();
    }
    // Cleared only after the weight has run down, since OnAnimatorIK stops applying the look once
    // this is false and the head would snap back.
    canlook = false;
}

void HeadTracker::OnAnimatorIK(int) {
    engine::Animator* animator = myanimator.get();
    if (!animator || !canlook || !looktarget) return;
    animator->SetLookAtWeight(fadeval, 0.21f, 0.79f, 0.0f, 0.4f);
    animator->SetLookAtPosition(looktarget->transform().position());
}

REGISTER_TYPE(HeadTracker) {
    type.Field("canlook", &HeadTracker::canlook);
    type.Field("StartLooking", &HeadTracker::StartLooking);
    type.Field("StopLooking", &HeadTracker::StopLooking);
    type.Field("looktarget", &HeadTracker::looktarget);
    type.Property("fadeval", [](const HeadTracker& t) { return t.fadevalue(); });
    type.Operation("StartTracking", &HeadTracker::StartTracking);
    type.Operation("StopTracking", &HeadTracker::StopTracking);
}
