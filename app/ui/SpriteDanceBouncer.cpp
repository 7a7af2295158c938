/*
 * Start records each sprite's scale and gives it a random phase; Update turns the phase into a new
 * scale and then moves it on. The three lists run in parallel by index, so reordering the objects
 * after Start would pair them with other sprites' scales.
 */
#include "app/ui/SpriteDanceBouncer.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/math/Math.h"
#include "engine/scene/Registry.h"

#include <algorithm>
#include <cmath>

void SpriteDanceBouncer::Start() {
    const std::size_t count = ObjectsToBounceDance.size();
    BouncePosition.resize(count);
    OriginalScale.resize(count);
    for (std::size_t j = 0; j < count; ++j) {
        if (const auto& dancer = ObjectsToBounceDance[j]) OriginalScale[j] = dancer->transform().localScale();
        BouncePosition[j] = engine::Random::Range(0.0f, 360.0f);
        engine::Log::Info(engine::math::ToText(BouncePosition[j]));
    }
}

void SpriteDanceBouncer::Update() {
    const float base = BounceScaleAmount * ScaleFactor;
    // The sizes are fixed on start; a list changed since then dances only as far as they reach.
    const std::size_t count =
        std::min({ObjectsToBounceDance.size(), BouncePosition.size(), OriginalScale.size()});
    for (std::size_t j = 0; j < count; ++j) {
        float& a = BouncePosition[j];
        if (const auto& dancer = ObjectsToBounceDance[j]) {
            const float radians = glm::radians(a);
            const glm::vec3& s = OriginalScale[j];
            // Each factor runs between 1 and 4/3, X peaking where Y is lowest. With a base of 0.1
            // and an original scale of 1, phase 0 gives X 0.267 and Y 0.2, and phase 90 the
            // reverse.
            dancer->transform().SetLocalScale(
                {(std::abs(std::cos(radians)) / 3.0f + 1.0f) * base * (s.x + 1.0f),
                 (std::abs(std::sin(radians)) / 3.0f + 1.0f) * base * (s.y + 1.0f), 1.0f});
        }
        a += BounceSpeedInDegrees * engine::Time::deltaTime();
        // One subtraction is enough while a frame's step stays below a full turn; at 5 degrees a
        // second a turn takes 72 s.
        if (a > 360.0f) a -= 360.0f;
    }
}

REGISTER_TYPE(SpriteDanceBouncer) {
    using B = SpriteDanceBouncer;
    type.Field("ObjectsToBounceDance", &B::ObjectsToBounceDance);
    type.Field("BouncePosition", &B::BouncePosition);
    type.Field("OriginalScale", &B::OriginalScale);
    type.Field("BounceScaleAmount", &B::BounceScaleAmount);
    type.Field("BounceSpeedInDegrees", &B::BounceSpeedInDegrees);
    type.Field("ScaleFactor", &B::ScaleFactor);
    type.Field("originalScale", &B::originalScale);
}
