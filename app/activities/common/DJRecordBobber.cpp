/*
 * Each frame either eases the object towards PlayingRecordPos or lets it bob around the pose
 * captured in OnEnable, as PlayingRecord decides. LateUpdate remembers the flag for the next
 * frame, which lets Update notice the moment playing ends and restore the rotation saved in Awake.
 */
#include "app/activities/common/DJRecordBobber.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/math/Math.h"
#include "engine/scene/Registry.h"

#include <algorithm>
#include <cmath>

namespace {

// Both factors are the share of the remaining gap closed per Update: from 1 unit away the first
// step covers 0.05, the second 0.0475.
constexpr float kFlyToPlayingFactor = 0.05f;
constexpr float kBobFactor = 0.1f;
constexpr float kSpinDegreesPerSecond = 60.0f;
constexpr float kLookBelow = 10.0f;

} // namespace

void DJRecordBobber::Awake() {
    InitialRotation = transform().rotation();
}

void DJRecordBobber::OnEnable() {
    bobTargetPosition = transform().position();
    bobCenterHeight = bobTargetPosition.y;
    bobTargetRotation = transform().localEulerAngles();
    bobCenterYaw = bobTargetRotation.y;
    if (randomOffsetToSpeed > 0.0f) {
        const float half = randomOffsetToSpeed * 0.5f;
        speed += engine::Random::Range(-half, half);
        rotationSpeed += engine::Random::Range(-half, half);
    }
    // Raises the centre so the lowest point of the swing stays at the minimum: with a minimum of
    // 0.4 and an amplitude of 0.2 the centre is at least 0.6.
    bobCenterHeight = std::max(bobCenterHeight, MinimumBobHeight + amplitude);
}

void DJRecordBobber::Update() {
    engine::Transform& t = transform();
    const float now = engine::Time::time();
    if (PlayingRecord) {
        t.SetPosition(engine::math::Lerp(t.position(), PlayingRecordPos, kFlyToPlayingFactor));
        // Aiming at a point straight below the new position turns the record face down; the
        // distance itself has no effect on the direction.
        t.LookAt(t.position() - glm::vec3(0.0f, kLookBelow, 0.0f));
        if (RotatorJoint)
            RotatorJoint->transform().Rotate({0.0f, kSpinDegreesPerSecond * engine::Time::deltaTime(), 0.0f},
                                             true);
        return;
    }
    // True just for the first frame after playing ends, because LateUpdate has not yet copied the
    // cleared flag.
    if (lastPlayingRecord) {
        t.SetRotation(InitialRotation);
        bobTargetRotation = engine::math::EulerAngles(InitialRotation);
        bobCenterYaw = bobTargetRotation.y;
        engine::Log::Info("RESET RECORD POSITION");
    }
    // The floor is applied again here, so it holds even if the amplitude or the centre changes
    // after enabling. X and z stay as captured, which brings the record back to its old spot.
    bobTargetPosition.y = std::max(bobCenterHeight + amplitude * std::sin(speed * now), MinimumBobHeight);
    t.SetPosition(engine::math::Lerp(t.position(), bobTargetPosition, kBobFactor));
    const float yaw = bobCenterYaw + rotationAmplitude * std::sin(rotationSpeed * now);
    t.SetLocalEulerAngles({bobTargetRotation.x, yaw, bobTargetRotation.z});
}

void DJRecordBobber::LateUpdate() {
    lastPlayingRecord = PlayingRecord;
}

REGISTER_TYPE(DJRecordBobber) {
    using B = DJRecordBobber;
    type.Field("amplitude", &B::amplitude);
    type.Field("rotationAmplitude", &B::rotationAmplitude);
    type.Field("speed", &B::speed);
    type.Field("rotationSpeed", &B::rotationSpeed);
    type.Field("bobCenterHeight", &B::bobCenterHeight);
    type.Field("bobCenterYaw", &B::bobCenterYaw);
    type.Field("bobTargetPosition", &B::bobTargetPosition);
    type.Field("bobTargetRotation", &B::bobTargetRotation);
    type.Field("randomOffsetToSpeed", &B::randomOffsetToSpeed);
    type.Field("PlayingRecord", &B::PlayingRecord);
    type.Field("PlayingRecordPos", &B::PlayingRecordPos);
    type.Field("RotatorJoint", &B::RotatorJoint);
    type.Field("InitialRotation", &B::InitialRotation);
    type.Field("lastPlayingRecord", &B::lastPlayingRecord);
    type.Field("MinimumBobHeight", &B::MinimumBobHeight);
}
