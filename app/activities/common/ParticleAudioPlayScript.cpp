/*
 * Compares the particle count with the last handled one and answers a fall with the death lists
 * and a rise with the birth lists. The remembered count moves on only when the limiter let the
 * whole list through.
 */
#include "app/activities/common/ParticleAudioPlayScript.h"

#include "engine/scene/Registry.h"

void ParticleAudioPlayScript::Update() {
    if (!system) system = engine::Ref<engine::ParticleSystem>(GetComponent<engine::ParticleSystem>());
    if (!system) return;
    const int count = system->particleCount();
    // Only the net change is seen: going from 5 to 8 plays the birth list once, and two deaths
    // with two births in one frame play nothing.
    if (count < lastKnownParticleCount && !PlayAndSpawn(AudioToPlayOnDeath, PrefabOnDeath)) return;
    if (count > lastKnownParticleCount && !PlayAndSpawn(AudioToPlayOnBirth, PrefabOnBirth)) return;
    lastKnownParticleCount = count;
}

bool ParticleAudioPlayScript::PlayAndSpawn(const std::vector<engine::Ref<engine::AudioSource>>& sounds,
                                           const std::vector<engine::TemplateRef>& templates) {
    for (const auto& sound : sounds)
        if (sound) sound->Play();
    for (const engine::TemplateRef& effect : templates) {
        // Asked before the template is checked, so an unset entry also takes a slot.
        if (particleAudioMonitor && !particleAudioMonitor->CanSpawnPrefab()) return false;
        if (effect) engine::Instantiate(effect, &sceneObject());
    }
    return true;
}

REGISTER_TYPE(ParticleAudioPlayScript) {
    using P = ParticleAudioPlayScript;
    type.Field("AudioToPlayOnBirth", &P::AudioToPlayOnBirth);
    type.Field("AudioToPlayOnDeath", &P::AudioToPlayOnDeath);
    type.Field("PrefabOnBirth", &P::PrefabOnBirth);
    type.Field("PrefabOnDeath", &P::PrefabOnDeath);
    type.Field("lastKnownParticleCount", &P::lastKnownParticleCount);
    type.Field("particleAudioMonitor", &P::particleAudioMonitor);
}
