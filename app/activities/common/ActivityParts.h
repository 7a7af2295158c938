#pragma once
// What the activity controllers share: finding the scene's world-space UI manager, the checks
// that report a part the scene asset left out (once, in one line), and playing an entry of the
// sound group a character carries on its animated object.

#include "engine/core/Component.h"

#include <glm/glm.hpp>

#include <string_view>

class PlayAudioSoundGroupOnAnimCall;
class WorldSpace_UIManager;

namespace engine {
class Animator;
class TemplateRef;
} // namespace engine

namespace activity {

// The manager on "WSUI_ZV4_UI_Manager"; null when the scene has none.
WorldSpace_UIManager* FindUIManager();

// Fades the whole view out (white or black); does nothing without a manager.
void FadeOutView(WorldSpace_UIManager* manager, bool isWhiteout);

// True when present; otherwise logs "<Type> on <object>: <what>" as a warning.
bool Expect(const engine::Behaviour& owner, bool present, std::string_view what);

// Checks that an animator is set and that its object carries a sound group.
void ExpectCharacter(const engine::Behaviour& owner, const engine::Animator* animator, std::string_view field,
                     bool needsSoundGroup);

// The sound group on the object of c, or null.
PlayAudioSoundGroupOnAnimCall* SoundGroupOf(const engine::Component* c);

// Plays entry N of the sound group on the object of c at volume 1, without a fade.
void PlayEntry(const engine::Component* c, int entry);

// A copy of an effect at a point, unrotated, scaled evenly; null when the template is unset.
engine::SceneObject* SpawnEffect(const engine::TemplateRef& effect, const glm::vec3& point, float size);

} // namespace activity
