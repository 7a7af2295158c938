/*
 * Callers ask CanSpawnPrefab before each spawn, and Update clears the frame's count and lets the
 * running count decay. Both counts live on the component, so callers sharing one monitor share one
 * budget.
 */
#include "app/activities/common/ParticleAudioMonitor.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/math/Math.h"
#include "engine/scene/Registry.h"

#include <algorithm>

void ParticleAudioMonitor::Update() {
    numPrefabsPerTick = 0;
    if (numGlobalPrefabs > 0.0f) {
        engine::Log::Info("UPDATE: numGlobalPrefabs: " + engine::math::ToText(numGlobalPrefabs) + " ... > " +
                          engine::math::ToText(numGlobalPrefabs - globalTrackerDecay));
        // The decay is per Update, not per second: at 0.1 a single spawn is forgotten after about
        // ten frames.
        numGlobalPrefabs = std::max(0.0f, numGlobalPrefabs - globalTrackerDecay);
    }
}

bool ParticleAudioMonitor::CanSpawnPrefab() {
    // "<=" admits maxPrefabsPerTick + 1 spawns a frame, as the assets were tuned with.
    const bool perTick = numPrefabsPerTick <= maxPrefabsPerTick;
    // The request is counted before the limits are tested. A refusal below takes back the global
    // count but not the frame's slot.
    if (perTick) {
        numPrefabsPerTick += 1;
        numGlobalPrefabs += 1.0f;
    }
    const float n = numGlobalPrefabs, lo = globalLimitingRange.x, hi = globalLimitingRange.y;
    bool refused = false;
    if (n >= lo && n < hi) {
        const float width = hi - lo;
        refused = engine::Random::value() > 1.0f - (n / width) / width;
    } else if (n >= hi) {
        // With the default range of 0 to 0 requests end up here, so the range must be set before
        // anything can spawn.
        refused = true;
    }
    if (perTick && !refused) return true;
    if (perTick) numGlobalPrefabs -= 1.0f;
    return false;
}

REGISTER_TYPE(ParticleAudioMonitor) {
    using M = ParticleAudioMonitor;
    type.Field("maxPrefabsPerTick", &M::maxPrefabsPerTick);
    type.Field("numPrefabsPerTick", &M::numPrefabsPerTick);
    type.Field("numGlobalPrefabs", &M::numGlobalPrefabs);
    type.Field("globalLimitingRange", &M::globalLimitingRange);
    type.Field("globalTrackerDecay", &M::globalTrackerDecay);
}
