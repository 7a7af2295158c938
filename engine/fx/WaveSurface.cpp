#include "engine/fx/WaveSurface.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/math/Math.h"
#include "engine/scene/Registry.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

float Smooth(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

} // namespace

float WaveSurface::RiseAt(float seconds) const {
    return riseSeconds > 0.0f ? Smooth(seconds / riseSeconds) : 1.0f;
}

float WaveSurface::CrashAt(float seconds) const {
    if (seconds <= crashAt) return 0.0f;
    return crashSeconds > 0.0f ? Smooth((seconds - crashAt) / crashSeconds) : 1.0f;
}

void WaveSurface::OnEnable() {
    Transform& t = transform();
    if (!hasBase_) {
        basePosition_ = t.localPosition();
        baseRotation_ = t.localRotation();
        baseScale_ = t.localScale();
        hasBase_ = true;
    }
    age_ = 0.0f;
    Pose();
}

void WaveSurface::Update() {
    age_ += Time::deltaTime();
    Pose();
}

void WaveSurface::Pose() {
    const float rise = RiseAt(age_), crash = CrashAt(age_);
    const float life = std::max(crashAt + crashSeconds, 1e-3f);
    // Rising it grows up out of the water and thickens; crashing, the crest falls forward over
    // the face and what is left sinks.
    const float height = (0.06f + 0.94f * rise) * (1.0f - 0.85f * crash);
    const float depth = 0.65f + 0.35f * rise;
    Transform& t = transform();
    t.SetLocalScale(Vector3(baseScale_.x * depth, baseScale_.y * height, baseScale_.z));
    t.SetLocalRotation(baseRotation_ * math::Euler(0.0f, 0.0f, -55.0f * crash));
    const float drift = travel * std::min(age_ / life, 1.0f);
    t.SetLocalPosition(basePosition_ + baseRotation_ * Vector3(drift, 0.0f, 0.0f));
}

} // namespace engine

REGISTER_TYPE_NAMED(engine::WaveSurface, "WaveSurface") {
    using engine::WaveSurface;
    type.Field("riseSeconds", &WaveSurface::riseSeconds);
    type.Field("crashAt", &WaveSurface::crashAt);
    type.Field("crashSeconds", &WaveSurface::crashSeconds);
    type.Field("travel", &WaveSurface::travel);
    type.Property("age", [](const WaveSurface& w) { return w.age(); });
}
