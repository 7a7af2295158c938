/*
 * Four independent behaviours that share nothing but this place. One sets its value once at start;
 * the others rewrite part of their transform every frame, so other code cannot lastingly change
 * those parts.
 */
#include "app/activities/common/SceneAmbience.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/scene/Registry.h"

#include <cmath>

void RandomAudioPitch::Start() {
    if (auto* source = GetComponent<engine::AudioSource>())
        source->pitch = engine::Random::Range(pitchRange.x, pitchRange.y);
}

void MakeCameraFacing::OnEnable() {
    // The search runs only on enabling; if it finds nothing, Update stays idle until the object is
    // enabled again.
    if (!TargetCamera)
        TargetCamera = engine::Ref<engine::SceneObject>(engine::SceneObject::FindWithTag("MainCamera"));
}

void MakeCameraFacing::Update() {
    if (TargetCamera) transform().LookAt(TargetCamera->transform().position(), glm::vec3(0, 1, 0));
}

void PoolRippleScript::Update() {
    if (!TargetCenter) return;
    const glm::vec3 target = TargetCenter->transform().position();
    transform().SetPosition({target.x, transform().position().y, target.z});
}

void BrambleTestToungeScaler::Start() {
    // The pulse is added to this fixed base, so it cannot build up from frame to frame.
    storedScale = transform().localScale();
}

void BrambleTestToungeScaler::Update() {
    const float pulse = amplitude * std::sin(speed * engine::Time::time());
    const glm::vec3 scale = transform().localScale();
    // A stored width of 1 and an amplitude of 0.2 swing between 0.8 and 1.2. Height is read back
    // each frame, so changes to it survive.
    transform().SetLocalScale({storedScale.x + pulse, scale.y, storedScale.z + pulse});
}

REGISTER_TYPE(RandomAudioPitch) {
    type.Field("pitchRange", &RandomAudioPitch::pitchRange);
}
REGISTER_TYPE(MakeCameraFacing) {
    type.Field("TargetCamera", &MakeCameraFacing::TargetCamera);
}
REGISTER_TYPE(PoolRippleScript) {
    type.Field("TargetCenter", &PoolRippleScript::TargetCenter);
}
REGISTER_TYPE(BrambleTestToungeScaler) {
    type.Field("amplitude", &BrambleTestToungeScaler::amplitude);
    type.Field("speed", &BrambleTestToungeScaler::speed);
}
