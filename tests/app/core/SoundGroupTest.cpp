// Sound groups: which entry plays, replay and interrupt rules, random choices, volume fades,
// and operations called by name as animation events call them.

#include "app/core/PlayAudioSoundGroupOnAnimCall.h"
#include "tests/TestFrame.h"

#include "engine/core/World.h"
#include "engine/scene/Registry.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// One channel at 1000 Hz, so the sample count is the length in seconds times 1000.
engine::AudioClipRef Clip(const std::string& name, float seconds = 1.0f) {
    return engine::AudioClip::FromPcm(name, 1, 1000,
                                      std::vector<float>(static_cast<std::size_t>(seconds * 1000), 0.1f));
}

class SoundGroup : public ::testing::Test {
protected:
    void SetUp() override {
        object = engine::SceneObject::Create("Group");
        // The object sleeps until Wake, so a test can fill either list before Start runs.
        object->SetActive(false);
        channel = object->AddComponent<engine::AudioSource>();
        group = object->AddComponent<PlayAudioSoundGroupOnAnimCall>();
        // Seven clips named by index, so the name on the channel tells which entry was played.
        for (int i = 0; i < 7; ++i)
            clips.push_back(Clip("clip" + std::to_string(i)));
    }
    // Fills the managed list with the first clips under the same two rules; count may not go
    // beyond the seven clips.
    void Managed(int count, bool replay, bool interrupt) {
        for (int i = 0; i < count; ++i) {
            AudioItemDataClass entry;
            entry.AudioToPlay = clips[static_cast<std::size_t>(i)];
            entry.AllowReplay = replay;
            entry.AllowInterrupt = interrupt;
            group->NewSoundList.push_back(entry);
        }
    }
    void Wake() {
        object->SetActive(true);
        world.Step(kFrame); // Start takes the channel of its own object
    }
    // A stopped channel can still hold its clip, so the clip's name alone would not prove that it
    // is playing.
    std::string Playing() const {
        return channel->isPlaying() && channel->clip ? channel->clip->name() : "-";
    }

    engine::World world;
    engine::SceneObject* object = nullptr;
    engine::AudioSource* channel = nullptr;
    PlayAudioSoundGroupOnAnimCall* group = nullptr;
    std::vector<engine::AudioClipRef> clips;
};

TEST_F(SoundGroup, ThePlainListWinsOverTheManagedOne) {
    // The plain list gets clip6 as its entry 0, while the managed list has clip0 there, so the
    // name heard shows which list was used. Entry 3 exists in the managed list alone, and its
    // silence shows there is no falling back to it.
    group->SoundArray.push_back(clips[6]);
    Managed(5, true, true);
    Wake();
    EXPECT_EQ(group->GetAudioChannel(), channel);
    group->PlayCharAudioEevent(3);
    EXPECT_EQ(Playing(), "-") << "entry 3 is beyond the plain list";
    group->PlayCharAudioEevent(0);
    EXPECT_EQ(Playing(), "clip6");
    EXPECT_EQ(channel->priority, 0);
    EXPECT_FALSE(channel->loop);
    EXPECT_FLOAT_EQ(group->GetLength(), 1.0f);
}

TEST_F(SoundGroup, AnEntryWithoutReplayPlaysOnce) {
    Managed(2, false, true);
    Wake();
    group->PlaySound(0);
    EXPECT_EQ(Playing(), "clip0");
    // The mark belongs to the entry and not to the group, which is why entry 1 still plays further
    // down.
    EXPECT_TRUE(group->NewSoundList[0].Played);
    // 90 frames are 1.5 s, enough for the 1 s clip to end.
    world.Run(90, kFrame);
    EXPECT_EQ(Playing(), "-") << "the clip ran out";
    group->PlaySound(0);
    EXPECT_EQ(Playing(), "-") << "even after the channel stopped";
    group->PlaySound(1);
    EXPECT_EQ(Playing(), "clip1");
}

// The rule looks at the clip on the channel and not at whether it is still sounding. Playing entry
// 1 changes that clip, and entry 0 is then free to play again.
TEST_F(SoundGroup, AnEntryWithoutInterruptWaitsWhileItsClipIsOnTheChannel) {
    Managed(2, true, false);
    Wake();
    group->PlaySound(0);
    world.Run(10, kFrame);
    const float time = channel->time();
    group->PlaySound(0);
    EXPECT_FLOAT_EQ(channel->time(), time) << "not restarted while playing";
    world.Run(90, kFrame);
    group->PlaySound(0);
    EXPECT_EQ(Playing(), "-") << "nor once finished: the clip is still on the channel";
    group->PlaySound(1);
    EXPECT_EQ(Playing(), "clip1") << "another entry replaces it";
    group->PlaySound(0);
    EXPECT_EQ(Playing(), "clip0");
}

TEST_F(SoundGroup, RandomChoicesStayInTheirEntries) {
    for (auto& clip : clips)
        group->SoundArray.push_back(clip);
    Wake();
    std::set<std::string> barks, clomps;
    // The sets gather the distinct picks. With three or four candidates, 300 rounds make it very
    // unlikely that one of them is missed by chance.
    for (int i = 0; i < 300; ++i) {
        group->PlayRandomBoskBarkWhine();
        barks.insert(Playing());
        group->PlayRandomBrambleClomp();
        clomps.insert(Playing());
        group->PlaySoundWPitchShift(0);
        ASSERT_GE(group->GetPitch(), 0.5f);
        ASSERT_LE(group->GetPitch(), 1.5f);
    }
    EXPECT_EQ(barks, (std::set<std::string>{"clip4", "clip5", "clip6"}));
    EXPECT_EQ(clomps, (std::set<std::string>{"clip2", "clip3", "clip4", "clip5"}));
    // The last call in the loop left a random pitch on the channel; a plain PlaySound has to bring
    // it back to 1.
    group->PlaySound(1);
    EXPECT_FLOAT_EQ(group->GetPitch(), 1.0f);
}

TEST_F(SoundGroup, FadesReachTheirTargetAndMayRemoveTheGroup) {
    group->SoundArray.push_back(clips[0]);
    Wake();
    channel->volume = 1.0f;
    group->FadeAudioSource(0.15f, 2.0f);
    world.Run(60, kFrame); // one frame's wait, then each frame counts: 60 frames = 1 s
    // Halfway through the 2 s, from 1.0 down to 0.15: 1.0 - 0.85 * 0.5 = 0.575.
    EXPECT_NEAR(channel->volume, 0.575f, 1e-4f);
    world.Run(60, kFrame);
    EXPECT_NEAR(channel->volume, 0.15f, 1e-5f);
    world.Step(kFrame); // single-precision frame times may leave the sum a hair short of 2 s
    EXPECT_EQ(channel->volume, 0.15f) << "the end value exactly";

    // Already there: ends at once, and removes the group's object in the same frame.
    engine::Ref<engine::SceneObject> kept(object);
    group->FadeAudioSourceDestroyOnCompletion(0.15f, 3.0f);
    // The object is renamed within the call itself, before any frame has passed.
    EXPECT_EQ(object->name(), "AmbientSounds_2BeDestroyed");
    world.Step(kFrame);
    // From here on the fixture's raw pointers to the object and its components dangle, so the Ref
    // is the one thing left to ask.
    EXPECT_FALSE(kept) << "removed right after the fade";
}

TEST_F(SoundGroup, AnimationEventsCallOperationsByName) {
    group->SoundArray = {clips[0], clips[1], clips[2]};
    Wake();
    ASSERT_TRUE(engine::InvokeOnObject(*object, "PlayCharAudioEevent", 2));
    EXPECT_EQ(Playing(), "clip2");
    // The list holds the wait in seconds, the entry and the volume: after 0.5 s entry 1 plays at
    // 0.4. The entry travels as a float like the rest.
    ASSERT_TRUE(engine::InvokeOnObject(*object, "WaitThenPlaySound", std::vector<float>{0.5f, 1.0f, 0.4f}));
    // 29 frames are 0.483 s, so clip2 is still on; the 30th frame completes the 0.5 s and switches
    // the clip.
    world.Run(29, kFrame);
    EXPECT_EQ(Playing(), "clip2");
    world.Step(kFrame);
    EXPECT_EQ(Playing(), "clip1");
    EXPECT_FLOAT_EQ(channel->volume, 0.4f);
    ASSERT_TRUE(engine::InvokeOnObject(*object, "FadeAudioSource", std::vector<float>{1.0f, 0.5f}));
    // 0.5 s is 30 frames, plus the one frame a fade waits before it starts counting.
    world.Run(31, kFrame);
    EXPECT_FLOAT_EQ(channel->volume, 1.0f);
    // An unknown name is reported by the return value, so callers can tell that nothing was
    // called.
    EXPECT_FALSE(engine::InvokeOnObject(*object, "NoSuchEvent", {}));
}

} // namespace
