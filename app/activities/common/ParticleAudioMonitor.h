#pragma once
// The spawn limiter that many particle sounders share: a few spawns per frame, and fewer and
// fewer as the decaying count of recent spawns climbs through its limiting range.

#include "engine/core/Component.h"

#include <glm/glm.hpp>

class ParticleAudioMonitor : public engine::Behaviour {
public:
    int maxPrefabsPerTick = 3;
    int numPrefabsPerTick = 0;
    float numGlobalPrefabs = 0.0f;
    glm::vec2 globalLimitingRange{0.0f};
    float globalTrackerDecay = 0.1f;

    void Update() override;

    bool CanSpawnPrefab();
};
