/*
 * Moves the frisbee in step with its animator. Each late update takes the state on layer 0, or the
 * one being blended into, looks for a flight of that name and sets the position PointAt finds for
 * the state's normalised time. In a state without a flight the transform is left alone.
 */
#include "app/activities/fetch/FrisbeeFlightPath.h"

#include "engine/anim/Animator.h"
#include "engine/scene/Registry.h"

#include <algorithm>
#include <cmath>

glm::vec3 FrisbeeFlightPath::PointAt(const FrisbeeFlight& flight, float t) {
    if (flight.points.empty()) return glm::vec3(0.0f);
    if (flight.points.size() == 1) return flight.points.front();
    const float along = std::clamp(t, 0.0f, 1.0f) * static_cast<float>(flight.points.size() - 1);
    // Capping at size - 2 keeps from + 1 in range at t = 1: with 4 points, along is 3, from is 2
    // and the mix factor is 1, which gives the last point.
    const std::size_t from = std::min(static_cast<std::size_t>(along), flight.points.size() - 2);
    return glm::mix(flight.points[from], flight.points[from + 1], along - static_cast<float>(from));
}

void FrisbeeFlightPath::LateUpdate() {
    auto* animator = GetComponent<engine::Animator>();
    if (!animator || !animator->enabled()) return;
    // Blending into a flight already flies it.
    const bool blending = animator->IsInTransition(0);
    const std::string& state = blending ? animator->GetNextStateName(0) : animator->GetCurrentStateName(0);
    const float time =
        blending ? animator->GetNextStateNormalizedTime(0) : animator->GetCurrentStateNormalizedTime(0);
    for (const FrisbeeFlight& flight : flights)
        if (flight.state == state) {
            transform().SetPosition(PointAt(flight, time));
            return;
        }
}

REGISTER_TYPE(FrisbeeFlight) {
    type.Field("state", &FrisbeeFlight::state);
    type.Field("points", &FrisbeeFlight::points);
}

REGISTER_TYPE(FrisbeeFlightPath) {
    type.Field("flights", &FrisbeeFlightPath::flights);
}
