// The playback clock of AudioSource: pitch, unscaled time, end of clip, looping, pausing,
// play on awake, and what an output device is handed.

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "tests/engine/audio/AudioTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace engine::test {
namespace {

// Each test puts a source on a scene object, steps the world in fixed 1/8 s frames and compares
// the source's clock with a sum worked out by hand: steps times 0.125 times pitch. Clock tests
// call the playback controls directly, awake tests switch the object or the component on and off,
// and output tests look at the voices AudioSystem hands over. A source needs its clip before Play,
// and from then on it is stepping the world that carries the clock forward.
constexpr float kSourceStep = 0.125f; // exact in binary, so clock sums compare exactly

// One second of a quiet tone at 1000 frames per second: time() * 1000 == timeSamples().
AudioClipRef OneSecondClip() {
    // At this rate one step is 125 samples, so every multiple of the step falls on a whole sample.
    return ClipOf(synth::Tone(100.0f, 1.0f, 0.5f, {1000, 1}), "beep");
}

class AudioSourceTest : public ::testing::Test {
protected:
    // The clip is assigned only after AddComponent on an active object, so play on awake has
    // nothing to start and play = false yields a stopped source. Play comes last because without a
    // clip it does nothing.
    AudioSource& MakeSource(bool play = true) {
        SceneObject* object = SceneObject::Create("Speaker");
        auto* source = object->AddComponent<AudioSource>();
        source->clip = clip;
        if (play) source->Play();
        return *source;
    }

    World world;
    AudioClipRef clip = OneSecondClip();
};

using AudioSourceClock = AudioSourceTest;
using AudioSourceAwake = AudioSourceTest;
using AudioSourceOutput = AudioSourceTest;

TEST_F(AudioSourceClock, AdvancesByUnscaledTimeTimesPitch) {
    // All cases end before the one-second clip does, so expected is plain multiplication: 3 frames
    // * 0.125 * pitch 2 = 0.75. The time scale is left out of the product.
    struct Case {
        float pitch;
        float timeScale;
        int frames;
        float expected;
    };
    const Case cases[] = {
        {1.0f, 1.0f, 4, 0.5f},
        {2.0f, 1.0f, 3, 0.75f},
        {0.5f, 1.0f, 4, 0.25f},
        {1.0f, 0.0f, 4, 0.5f}, // a paused game still hears its music
        {1.0f, 0.25f, 2, 0.25f},
        {0.0f, 1.0f, 4, 0.0f},
        // A pitch that is not a number holds the clock rather than poisoning it.
        {std::numeric_limits<float>::quiet_NaN(), 1.0f, 4, 0.0f},
        {std::numeric_limits<float>::infinity(), 1.0f, 4, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << ", timeScale " << c.timeScale);
        // Create takes no world, so the object must land in this inner world for w.Run to advance
        // it. A new one per case also leaves no earlier source behind.
        World w;
        Time::SetTimeScale(c.timeScale);
        AudioSource& source = *SceneObject::Create("S")->AddComponent<AudioSource>();
        source.clip = clip;
        source.pitch = c.pitch;
        source.Play();
        w.Run(c.frames, kSourceStep);
        // A clock held by pitch 0, NaN or infinity still counts as playing; only its position
        // stands still.
        EXPECT_TRUE(source.isPlaying());
        EXPECT_FLOAT_EQ(source.time(), c.expected);
        EXPECT_EQ(source.timeSamples(), static_cast<int>(c.expected * 1000.0f));
    }
}

TEST_F(AudioSourceClock, NonLoopingSourceStopsAtTheEndAndRewinds) {
    AudioSource& source = MakeSource();
    world.Run(7, kSourceStep);
    EXPECT_TRUE(source.isPlaying());
    EXPECT_FLOAT_EQ(source.time(), 0.875f);
    // The eighth step brings the clock to 8 * 0.125 = 1.0. Reaching the end is enough to stop; it
    // need not be passed.
    world.Step(kSourceStep); // exactly at the clip's end
    EXPECT_FALSE(source.isPlaying());
    EXPECT_EQ(source.time(), 0.0f);
    EXPECT_EQ(source.timeSamples(), 0);
    world.Run(3, kSourceStep);
    EXPECT_EQ(source.time(), 0.0f) << "a stopped clock stays put";
}

TEST_F(AudioSourceClock, LoopingSourceWrapsBothWays) {
    AudioSource& source = MakeSource();
    source.loop = true;
    // 10 steps make 1.25, which wraps by one clip length to 0.25.
    world.Run(10, kSourceStep);
    EXPECT_TRUE(source.isPlaying());
    EXPECT_FLOAT_EQ(source.time(), 0.25f);

    // 0.25 - 3 * 0.125 = -0.125, which wraps to 0.875 because loop is still on.
    source.pitch = -1.0f; // backwards through the start
    world.Run(3, kSourceStep);
    EXPECT_TRUE(source.isPlaying());
    EXPECT_FLOAT_EQ(source.time(), 0.875f);

    source.loop = false;
    // 0.875 - 7 * 0.125 is exactly 0. Running backwards, landing on the start still counts as
    // playing, unlike landing on the end when running forwards; the next step, which would go
    // below zero, ends it.
    world.Run(7, kSourceStep);
    EXPECT_TRUE(source.isPlaying());
    EXPECT_FLOAT_EQ(source.time(), 0.0f);
    world.Step(kSourceStep);
    EXPECT_FALSE(source.isPlaying()) << "a backwards source ends at the start";
}

TEST_F(AudioSourceClock, PauseHoldsTheClockAndPlayRestartsOnlyAPlayingSource) {
    AudioSource& source = MakeSource();
    world.Run(2, kSourceStep);
    source.Pause();
    EXPECT_FALSE(source.isPlaying());
    EXPECT_TRUE(source.isPaused());
    // These three steps must leave no trace: the clock stays at 2 * 0.125 and later continues from
    // there, with no catching up.
    world.Run(3, kSourceStep);
    EXPECT_FLOAT_EQ(source.time(), 0.25f);

    source.UnPause();
    EXPECT_TRUE(source.isPlaying());
    world.Run(2, kSourceStep);
    EXPECT_FLOAT_EQ(source.time(), 0.5f);

    source.Pause();
    source.Play(); // resumes a paused source
    EXPECT_TRUE(source.isPlaying());
    EXPECT_FLOAT_EQ(source.time(), 0.5f);

    source.Play(); // restarts a playing one
    EXPECT_EQ(source.time(), 0.0f);
    world.Step(kSourceStep);
    EXPECT_FLOAT_EQ(source.time(), 0.125f);

    // Stop clears both the playing and the paused state and rewinds, so the UnPause and Pause that
    // follow find nothing to act on.
    source.Stop();
    EXPECT_FALSE(source.isPlaying());
    EXPECT_FALSE(source.isPaused());
    EXPECT_EQ(source.time(), 0.0f);
    source.UnPause();
    EXPECT_FALSE(source.isPlaying()) << "only a paused source resumes";
    source.Pause();
    EXPECT_FALSE(source.isPaused()) << "a stopped source does not pause";
}

TEST_F(AudioSourceClock, SetTimeClampsAndPlayStartsThere) {
    AudioSource& source = MakeSource(false);
    struct Case {
        float set;
        float expected;
    };
    // The clip's length itself is a valid position, so 5.0 becomes 1.0 and not something just
    // short of it. NaN becomes 0.
    for (const Case c : {Case{0.5f, 0.5f}, Case{-1.0f, 0.0f}, Case{5.0f, 1.0f},
                         Case{std::numeric_limits<float>::quiet_NaN(), 0.0f}}) {
        SCOPED_TRACE(c.set);
        source.SetTime(c.set);
        EXPECT_FLOAT_EQ(source.time(), c.expected);
    }
    source.SetTimeSamples(250);
    EXPECT_FLOAT_EQ(source.time(), 0.25f);
    EXPECT_EQ(source.timeSamples(), 250);
    source.SetTimeSamples(4000);
    EXPECT_EQ(source.timeSamples(), 1000);

    // The clock was left at the end, so it is moved back first. Play on a stopped source keeps a
    // position set beforehand: 0.5 + 0.125 = 0.625.
    source.SetTime(0.5f);
    source.Play();
    world.Step(kSourceStep);
    EXPECT_FLOAT_EQ(source.time(), 0.625f);
    source.SetTime(0.25f); // seeking while playing keeps playing
    world.Step(kSourceStep);
    EXPECT_TRUE(source.isPlaying());
    EXPECT_FLOAT_EQ(source.time(), 0.375f);
}

TEST_F(AudioSourceClock, SwappingTheClipEndsThePlayback) {
    AudioSource& source = MakeSource();
    world.Run(2, kSourceStep);
    // The new clip sounds the same, so it is the change of clip object that ends playback, not
    // different content. The checks run before any step, so the change has to show at once.
    source.clip = OneSecondClip();
    EXPECT_FALSE(source.isPlaying());
    EXPECT_EQ(source.time(), 0.0f);
    world.Step(kSourceStep);
    EXPECT_EQ(source.time(), 0.0f);
    source.Play();
    world.Step(kSourceStep);
    EXPECT_FLOAT_EQ(source.time(), 0.125f);
}

TEST_F(AudioSourceClock, WithoutAClipNothingPlays) {
    AudioSource& source = MakeSource(false);
    source.clip.reset();
    source.Play();
    world.Step(kSourceStep);
    EXPECT_FALSE(source.isPlaying());
    EXPECT_EQ(source.time(), 0.0f);
    // With no clip there is no length to seek within, so the position stays 0.
    source.SetTime(0.5f);
    EXPECT_EQ(source.time(), 0.0f);
}

TEST_F(AudioSourceClock, VolumeStaysBetweenZeroAndOne) {
    AudioSource& source = MakeSource(false);
    EXPECT_EQ(static_cast<float>(source.volume), 1.0f);
    struct Case {
        float set, expected;
    };
    // The limits apply on assignment, so reading back gives the clamped value: 3.0 reads as 1.0,
    // and NaN reads as silence.
    for (const Case c : {Case{0.25f, 0.25f}, Case{-1.0f, 0.0f}, Case{3.0f, 1.0f},
                         Case{std::numeric_limits<float>::quiet_NaN(), 0.0f}}) {
        SCOPED_TRACE(c.set);
        source.volume = c.set;
        EXPECT_EQ(static_cast<float>(source.volume), c.expected);
    }
}

TEST_F(AudioSourceAwake, PlaysWhenEnabledIfAsked) {
    struct Case {
        bool playOnAwake;
        bool withClip;
        bool playing;
    };
    for (const Case c : {Case{true, true, true}, Case{false, true, false}, Case{true, false, false}}) {
        SCOPED_TRACE(testing::Message() << "playOnAwake " << c.playOnAwake << ", clip " << c.withClip);
        SceneObject* object = SceneObject::Create("Ambience");
        // Deactivating before AddComponent leaves time to set playOnAwake and the clip;
        // SetActive(true) is then the moment both are looked at.
        object->SetActive(false);
        auto* source = object->AddComponent<AudioSource>();
        source->playOnAwake = c.playOnAwake;
        if (c.withClip) source->clip = clip;
        EXPECT_FALSE(source->isPlaying()) << "nothing plays before the object is active";
        object->SetActive(true);
        EXPECT_EQ(source->isPlaying(), c.playing);
    }
}

TEST_F(AudioSourceAwake, DisablingStopsAndEnablingPlaysFromTheStart) {
    SceneObject* object = SceneObject::Create("Ambience");
    object->SetActive(false);
    auto* source = object->AddComponent<AudioSource>();
    // playOnAwake is not touched here, so the start on activation relies on it being on by
    // default.
    source->clip = clip;
    object->SetActive(true);
    world.Run(3, kSourceStep);
    EXPECT_FLOAT_EQ(source->time(), 0.375f);

    source->SetEnabled(false);
    EXPECT_FALSE(source->isPlaying());
    world.Run(2, kSourceStep);
    source->SetEnabled(true);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(source->time(), 0.0f);

    source->playOnAwake = false;
    object->SetActive(false);
    object->SetActive(true);
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceAwake, PlayIsRefusedWhileDisabledOrInactive) {
    SceneObject* object = SceneObject::Create("Ambience");
    auto* source = object->AddComponent<AudioSource>();
    // Otherwise switching the object or source back on below would start playback by itself and
    // hide whether the refused Play was remembered.
    source->playOnAwake = false;
    source->clip = clip;
    for (bool inactive : {true, false}) {
        SCOPED_TRACE(inactive ? "inactive object" : "disabled source");
        if (inactive)
            object->SetActive(false);
        else
            source->SetEnabled(false);
        // A capture per pass means each kind of refusal has to log its own warning.
        ScopedLogCapture log;
        source->Play();
        EXPECT_FALSE(source->isPlaying()) << "its clock would never run";
        EXPECT_TRUE(log.Contains("AudioSource 'Ambience': cannot play while disabled or inactive"));
        world.Run(2, kSourceStep);
        // Both switches are turned on whichever was off, so the second pass starts from an active
        // object.
        object->SetActive(true);
        source->SetEnabled(true);
        EXPECT_FALSE(source->isPlaying()) << "nor does it start later";
    }
}

// The system takes ownership of the device, so the recordings go into a vector that belongs to the
// test and can be read there afterwards.
class RecordingOutput final : public AudioOutput {
public:
    explicit RecordingOutput(std::vector<std::vector<AudioVoice>>& frames) : frames_(frames) {}
    void Render(std::span<const AudioVoice> voices, float seconds) override {
        EXPECT_EQ(seconds, kSourceStep);
        // A span does not own its voices, so they are copied to be compared after the frame is
        // over.
        frames_.emplace_back(voices.begin(), voices.end());
    }

private:
    std::vector<std::vector<AudioVoice>>& frames_;
};

TEST_F(AudioSourceOutput, DeviceSeesEachPlayingSourceOncePerFrame) {
    std::vector<std::vector<AudioVoice>> frames;
    world.System<AudioSystem>().SetOutput(std::make_unique<RecordingOutput>(frames));
    AudioSource& music = MakeSource();
    music.volume = 0.5f;
    music.loop = true;
    AudioSource& muted = MakeSource();
    muted.mute = true;
    muted.pitch = 2.0f;
    AudioSource& paused = MakeSource();
    paused.Pause();
    MakeSource(false); // never played

    world.Run(2, kSourceStep);
    // One Render per step. The second frame holds two voices in order of creation; the paused and
    // the never played source get none.
    ASSERT_EQ(frames.size(), 2u);
    ASSERT_EQ(frames[1].size(), 2u);
    EXPECT_EQ(frames[1][0].source, &music);
    EXPECT_EQ(frames[1][0].clip, clip.get());
    // The voice carries the clock after the step's advance: two steps give 0.25 here, and 2 *
    // 0.125 * pitch 2 = 0.5 for the muted one.
    EXPECT_DOUBLE_EQ(frames[1][0].time, 0.25);
    EXPECT_EQ(frames[1][0].volume, 0.5f);
    EXPECT_TRUE(frames[1][0].loop);
    EXPECT_EQ(frames[1][1].source, &muted);
    EXPECT_DOUBLE_EQ(frames[1][1].time, 0.5);
    EXPECT_EQ(frames[1][1].volume, 0.0f) << "muted is silent, but its clock runs";
    EXPECT_EQ(frames[1][1].pitch, 2.0f);

    // At 0.25 per step the muted source reaches 1.0 on the fourth frame, so the fifth holds only
    // the music, then at 0.625.
    world.Run(3, kSourceStep); // the muted one ends at 1 s
    EXPECT_EQ(frames.back().size(), 1u);
}

TEST_F(AudioSourceOutput, DestroyedSourcesLeaveTheSystem) {
    AudioSource& kept = MakeSource();
    AudioSource& doomed = MakeSource();
    AudioSystem& system = world.System<AudioSystem>();
    EXPECT_EQ(system.sourceCount(), 2u);
    SceneObject::Destroy(&doomed.sceneObject());
    // The count is read again only after a step, by which time the destroyed source must be gone.
    world.Step(kSourceStep);
    EXPECT_EQ(system.sourceCount(), 1u);
    world.Step(kSourceStep);
    // Two steps, 0.25: the step in which the other source left advanced this one exactly once.
    EXPECT_FLOAT_EQ(kept.time(), 0.25f);
}

} // namespace
} // namespace engine::test
