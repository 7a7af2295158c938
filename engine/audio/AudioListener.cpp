/*
 * Adds a listener to the world's audio system while it is enabled, and registers its volume as a
 * field.
 */
#include "engine/audio/AudioListener.h"

#include "engine/audio/AudioSource.h"
#include "engine/scene/Registry.h"

namespace engine {

void AudioListener::OnEnable() {
    World::Current().System<AudioSystem>().Add(*this);
}

void AudioListener::OnDisable() {
    if (auto* system = World::Current().FindSystem<AudioSystem>()) system->Remove(*this);
}

// Repeats the removal done on disable; with no system there is nothing to leave.
void AudioListener::OnDestroy() {
    if (auto* system = World::Current().FindSystem<AudioSystem>()) system->Remove(*this);
}

} // namespace engine

REGISTER_TYPE_NAMED(engine::AudioListener, "AudioListener") {
    type.Field("volume", &engine::AudioListener::volume);
}
