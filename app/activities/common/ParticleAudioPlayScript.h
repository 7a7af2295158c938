#pragma once
// Sounds and spawned effects on a particle system's births and deaths, read from the change of
// its live particle count each frame.

#include "app/activities/common/ParticleAudioMonitor.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/scene/Template.h"

#include <vector>

class ParticleAudioPlayScript : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::AudioSource>> AudioToPlayOnBirth;
    std::vector<engine::Ref<engine::AudioSource>> AudioToPlayOnDeath;
    std::vector<engine::TemplateRef> PrefabOnBirth;
    std::vector<engine::TemplateRef> PrefabOnDeath;
    int lastKnownParticleCount = 0;
    engine::Ref<ParticleAudioMonitor> particleAudioMonitor;

    void Update() override;

private:
    // False when the limiter refused: the change is then handled again next frame.
    bool PlayAndSpawn(const std::vector<engine::Ref<engine::AudioSource>>& sounds,
                      const std::vector<engine::TemplateRef>& templates);

    engine::Ref<engine::ParticleSystem> system;
};
