#pragma once
// The legs tests/helpers/journey_saver plays, in order and round again, and the record each leg's
// save leaves: the leg's number in `CurrentSceneNumber` and its activity in `CurrentScene`.

#include "app/core/SceneName.h"

#include <array>

namespace engine::test {

inline constexpr std::array<SceneName, 6> kJourneyLegs{
    SceneName::ZV4_LetsGetCruising, SceneName::ZV4_MonsterVolleyball, SceneName::ZV4_DolphinSurfing,
    SceneName::ZV4_FireWorks,       SceneName::ZV4_SailAway,          SceneName::ZV4_DJ,
};

inline SceneName JourneyLegScene(int leg) {
    return kJourneyLegs[static_cast<std::size_t>(leg) % kJourneyLegs.size()];
}

} // namespace engine::test
