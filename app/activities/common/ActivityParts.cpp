/*
 * These helpers keep no state of their own and are built to be called with parts a scene may lack.
 * Lookups hand back null, and the playing, fading and spawning calls then do nothing. Reporting is
 * separate: a controller runs the Expect checks once at start, so later calls can stay silent.
 */
#include "app/activities/common/ActivityParts.h"

#include "app/core/PlayAudioSoundGroupOnAnimCall.h"
#include "app/vr/WorldSpace_UIManager.h"

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Template.h"

#include <glm/gtc/quaternion.hpp>

#include <string>

namespace activity {

WorldSpace_UIManager* FindUIManager() {
    engine::SceneObject* object = engine::SceneObject::Find(WorldSpace_UIManager::kObjectName);
    return object ? object->GetComponent<WorldSpace_UIManager>() : nullptr;
}

void FadeOutView(WorldSpace_UIManager* manager, bool isWhiteout) {
    if (manager) manager->FadeOutScreen(isWhiteout);
}

// Passes the condition through, so a caller can warn and bail out in a single if statement.
bool Expect(const engine::Behaviour& owner, bool present, std::string_view what) {
    if (!present)
        engine::Log::Warning(owner.type().name + " on " + owner.sceneObject().path() + ": " +
                             std::string(what));
    return present;
}

void ExpectCharacter(const engine::Behaviour& owner, const engine::Animator* animator, std::string_view field,
                     bool needsSoundGroup) {
    // Stopping here avoids a second warning for the same part and keeps the message below from
    // dereferencing a null animator.
    if (!Expect(owner, animator != nullptr, std::string(field) + " is not set; that character stays still"))
        return;
    if (needsSoundGroup)
        Expect(owner, SoundGroupOf(animator) != nullptr,
               std::string(field) + " (" + animator->sceneObject().name() +
                   ") has no PlayAudioSoundGroupOnAnimCall; its lines stay silent");
}

PlayAudioSoundGroupOnAnimCall* SoundGroupOf(const engine::Component* c) {
    return c ? c->sceneObject().GetComponent<PlayAudioSoundGroupOnAnimCall>() : nullptr;
}

void PlayEntry(const engine::Component* c, int entry) {
    if (PlayAudioSoundGroupOnAnimCall* group = SoundGroupOf(c)) group->PlayCharAudioEevent(entry, 1.0f, 0.0f);
}

engine::SceneObject* SpawnEffect(const engine::TemplateRef& effect, const glm::vec3& point, float size) {
    if (!effect) return nullptr;
    // glm takes w first, so this quaternion is the identity rotation.
    engine::SceneObject* copy = engine::Instantiate(effect, point, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    if (copy) copy->transform().SetLocalScale(glm::vec3(size));
    return copy;
}

} // namespace activity
