#pragma once
// A world over the real build for the journey's activities: characters with the scene's own
// animator controllers and sound groups, and frame stepping by seconds.

#include "app/core/PlayAudioSoundGroupOnAnimCall.h"
#include "tests/app/core/AppFixture.h"

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/SceneObject.h"

#include <string>
#include <vector>

class JourneyTest : public AppFixture {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    void SetUp() override { SetUpWorld(); }

    engine::Animator* MakeCharacter(const std::string& name, const std::string& controller,
                                    int soundEntries = 0) {
        engine::SceneObject* object = engine::SceneObject::Create(name);
        auto* animator = object->AddComponent<engine::Animator>();
        std::string error;
        animator->controller = engine::AnimatorControllerRef::Load(controller, &error);
        EXPECT_TRUE(error.empty()) << error;
        if (soundEntries > 0) MakeSoundGroup(object, soundEntries);
        return animator;
    }
    // A sound group with `entries` short clips on its own channel.
    PlayAudioSoundGroupOnAnimCall* MakeSoundGroup(engine::SceneObject* object, int entries) {
        auto* channel = object->AddComponent<engine::AudioSource>();
        auto* group = object->AddComponent<PlayAudioSoundGroupOnAnimCall>();
        group->AudioChannel = engine::Ref<engine::AudioSource>(channel);
        for (int i = 0; i < entries; ++i)
            group->SoundArray.push_back(engine::AudioClip::FromPcm(object->name() + std::to_string(i), 1,
                                                                   1000, std::vector<float>(10000, 0.0f)));
        return group;
    }
    // The entry a group is playing now, or -1.
    static int PlayingEntry(const PlayAudioSoundGroupOnAnimCall* group) {
        const engine::AudioSource* channel = group ? group->GetAudioChannel() : nullptr;
        if (!channel || !channel->isPlaying()) return -1;
        for (std::size_t i = 0; i < group->SoundArray.size(); ++i)
            if (group->SoundArray[i] == channel->clip) return static_cast<int>(i);
        return -1;
    }
    static int PlayingEntry(const engine::Animator* character) {
        return PlayingEntry(character->sceneObject().GetComponent<PlayAudioSoundGroupOnAnimCall>());
    }

    void Frame() { world->Step(kFrame); }
    // Runs frames until `seconds` of game time have passed since the call.
    void Seconds(float seconds) {
        for (int i = 0, n = FramesFor(seconds); i < n; ++i)
            Frame();
    }
    static int FramesFor(float seconds) { return static_cast<int>(seconds / kFrame + 0.5f); }
    int LogCount(const std::string& text) const { return static_cast<int>(log.Count(text)); }
    static std::string State(const engine::Animator* animator) { return animator->GetCurrentStateName(0); }
    // The state a cross-fade is headed for, else the current one.
    static std::string Heading(const engine::Animator* animator) {
        return animator->IsInTransition(0) ? animator->GetNextStateName(0) : animator->GetCurrentStateName(0);
    }
};
