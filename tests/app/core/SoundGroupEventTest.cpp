// An animation event in a controller file drives a sound group, list arguments included.

#include "app/core/PlayAudioSoundGroupOnAnimCall.h"

#include "engine/anim/Animator.h"
#include "engine/core/World.h"
#include "engine/scene/Assets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace {

// Follows the whole road from a JSON controller on disk to the audio channel: the animator reaches
// an event's time, calls the operation by name and passes on its argument, either a single number
// or a list.
TEST(SoundGroupEvents, ControllerEventsPlayAndFadeTheGroup) {
    namespace fs = std::filesystem;
    // The random suffix keeps runs at the same time apart. The folder becomes the assets root
    // below, which is how Load finds the controller under animators.
    const fs::path dir =
        fs::temp_directory_path() / ("storybook-events-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir / "animators");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the controller is loaded.
    std::ofstream(dir / "animators/Talker.json") << R"({
      "parameters": [],
      "layers": [{"name": "Base", "states": [
        {"name": "Talk", "length": 1, "loop": false, "events": [
          {"time": 0.25, "operation": "PlaySound", "arg": 1},
          {"time": 0.5, "operation": "FadeAudioSource", "arg": [0.2, 0.25]}
        ]}]}]})";
    engine::Assets::SetRoot(dir.string());

    engine::World world;
    engine::SceneObject* character = engine::SceneObject::Create("Character");
    // Kept inactive until the clips and the controller are in place, so the components do not
    // start half set up.
    character->SetActive(false);
    auto* channel = character->AddComponent<engine::AudioSource>();
    auto* group = character->AddComponent<PlayAudioSoundGroupOnAnimCall>();
    // 3000 samples at 1000 Hz last 3 s, longer than the 56 frames of the test, so the clip cannot
    // run out early.
    for (int i = 0; i < 2; ++i)
        group->SoundArray.push_back(
            engine::AudioClip::FromPcm("line" + std::to_string(i), 1, 1000, std::vector<float>(3000, 0.1f)));
    auto* animator = character->AddComponent<engine::Animator>();
    std::string error;
    animator->controller = engine::AnimatorControllerRef::Load("Talker", &error);
    ASSERT_TRUE(animator->controller) << error;
    character->SetActive(true);

    constexpr float kFrame = 1.0f / 60.0f;
    // 14 frames are 0.233 s, just short of the event at 0.25 s; two more make 0.267 s, just past
    // it.
    world.Run(14, kFrame);
    EXPECT_FALSE(channel->isPlaying());
    world.Run(2, kFrame);
    ASSERT_TRUE(channel->isPlaying());
    EXPECT_EQ(channel->clip->name(), "line1");
    world.Run(40, kFrame); // the fade starts at 0.5 s and lasts 0.25 s
    EXPECT_FLOAT_EQ(channel->volume, 0.2f);
    fs::remove_all(dir);
}

} // namespace
