#include "engine/xr/HeadPose.h"

#include "engine/math/Math.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

constexpr float kTurnSlack = 1e-5f; // the 10 µs of timed waits

// (-180, 180]
float Fold(float degrees) {
    return math::DeltaAngle(0.0f, degrees);
}

} // namespace

void HeadPose::Apply(float pitch, float yaw) {
    pitch_ = Fold(pitch);
    yaw_ = Fold(yaw);
    rotation_ = math::Euler(pitch_, yaw_, 0.0f);
}

void HeadPose::Set(float pitch, float yaw) {
    turning_ = false;
    Apply(pitch, yaw);
}

void HeadPose::SetRotation(const Quaternion& rotation) {
    turning_ = false;
    rotation_ = glm::normalize(rotation);
    Vector3 euler = math::EulerAngles(rotation_);
    pitch_ = Fold(euler.x);
    yaw_ = Fold(euler.y);
}

void HeadPose::Recenter() {
    const float yaw = yaw_;
    rotation_ = glm::normalize(math::AngleAxis(-yaw, math::Up) * rotation_);
    yaw_ = 0.0f;
    fromYaw_ -= yaw;
    toYaw_ -= yaw;
}

void HeadPose::TurnTo(float pitch, float yaw, float seconds) {
    // The negated test also sends NaN seconds to the immediate turn.
    if (!(seconds > 0.0f)) return Set(pitch, yaw);
    turning_ = true;
    turnStarted_ = false;
    fromPitch_ = pitch_;
    fromYaw_ = yaw_;
    toPitch_ = Fold(pitch);
    // From yaw 170 to -170 the delta is 20, so the end is 190; Apply folds that back to -170.
    toYaw_ = yaw_ + math::DeltaAngle(yaw_, yaw);
    turnSeconds_ = seconds;
    turnElapsed_ = 0.0f;
}

void HeadPose::Advance(float seconds) {
    if (!turning_) return;
    if (!turnStarted_) {
        turnStarted_ = true;
    } else {
        turnElapsed_ += seconds;
    }
    if (turnElapsed_ + kTurnSlack >= turnSeconds_) return Set(toPitch_, toYaw_);
    const float t = turnElapsed_ / turnSeconds_;
    Apply(std::lerp(fromPitch_, toPitch_, t), std::lerp(fromYaw_, toYaw_, t));
}

bool HeadPose::AnglesToward(const Vector3& direction, float& pitch, float& yaw) {
    const float length = glm::length(direction);
    if (!(length > 0.0f)) return false;
    const Vector3 d = direction / length;
    // Rounding could push the value just past 1, where asin gives NaN.
    pitch = std::asin(std::clamp(-d.y, -1.0f, 1.0f)) * math::Rad2Deg;
    yaw = std::atan2(d.x, d.z) * math::Rad2Deg;
    return true;
}

} // namespace engine
