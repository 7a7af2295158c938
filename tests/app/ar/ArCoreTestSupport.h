#pragma once
// The AR scene's fixed objects built in code: the UI manager, the director and the sound groups
// the targets look up by name, over the real build (so the tracker reads the book's dataset).

#include "app/ar/ARSceneDirector.h"
#include "app/core/PlayAudioSoundGroupOnAnimCall.h"
#include "app/ui/UIScreen_Manager.h"
#include "tests/app/core/AppFixture.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/SceneObject.h"

#include <string>
#include <vector>

class ArSceneTest : public AppFixture {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;
    static constexpr const char* kEvent = "TRIGGER UI EVENT: ";

    void SetUp() override { SetUpWorld(); }

    UIScreen_Manager* MakeUIManager() {
        return engine::SceneObject::Create("UISCREEN_MANAGER")->AddComponent<UIScreen_Manager>();
    }
    ARSceneDirector* MakeDirector() {
        return engine::SceneObject::Create("ARSceneDirector")->AddComponent<ARSceneDirector>();
    }
    // A sound group with `entries` short clips on its own channel.
    PlayAudioSoundGroupOnAnimCall* MakeSoundGroup(engine::SceneObject* object, int entries = 10) {
        auto* channel = object->AddComponent<engine::AudioSource>();
        auto* group = object->AddComponent<PlayAudioSoundGroupOnAnimCall>();
        group->AudioChannel = engine::Ref<engine::AudioSource>(channel);
        for (int i = 0; i < entries; ++i)
            group->SoundArray.push_back(engine::AudioClip::FromPcm(object->name() + std::to_string(i), 1,
                                                                   1000, std::vector<float>(10000, 0.0f)));
        return group;
    }
    PlayAudioSoundGroupOnAnimCall* MakeSoundGroup(const std::string& objectName, int entries = 10) {
        return MakeSoundGroup(engine::SceneObject::Create(objectName), entries);
    }
    // The entry a group is playing now, or -1.
    static int PlayingEntry(const PlayAudioSoundGroupOnAnimCall* group) {
        const engine::AudioSource* channel = group->GetAudioChannel();
        if (!channel || !channel->isPlaying()) return -1;
        for (std::size_t i = 0; i < group->SoundArray.size(); ++i)
            if (group->SoundArray[i] == channel->clip) return static_cast<int>(i);
        return -1;
    }

    void Frame() { world->Step(kFrame); }
    static int FramesFor(float seconds) { return static_cast<int>(seconds / kFrame + 0.5f); }

    // UI events raised since the last call, by name, in order.
    std::vector<std::string> TakeEvents() {
        std::vector<std::string> events;
        const auto& lines = log.sink().lines();
        for (; seenLines_ < lines.size(); ++seenLines_)
            if (lines[seenLines_].text.rfind(kEvent, 0) == 0)
                events.push_back(lines[seenLines_].text.substr(std::string(kEvent).size()));
        return events;
    }
    int LogCount(const std::string& text) {
        int n = 0;
        for (const auto& line : log.sink().lines())
            if (line.text == text) ++n;
        return n;
    }

private:
    std::size_t seenLines_ = 0;
};
