// The window's audio output, on SDL2's dummy driver (no sound card needed): the mix is queued,
// the queue stays short however fast frames come, the device joins the world only once the
// world has an audio system, and without a device the world plays on silent after one log line.

#if __has_include(<SDL.h>)

#include "player/SdlAudioOut.h"

#include "engine/audio/AudioSource.h"
#include "engine/audio/Synth.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace player {
namespace {

// Picks SDL's audio driver for the test's lifetime.
class AudioDriver {
public:
    explicit AudioDriver(const char* name) {
        if (const char* was = std::getenv("SDL_AUDIODRIVER")) previous_ = was, had_ = true;
        setenv("SDL_AUDIODRIVER", name, 1);
    }
    ~AudioDriver() {
        if (had_)
            setenv("SDL_AUDIODRIVER", previous_.c_str(), 1);
        else
            unsetenv("SDL_AUDIODRIVER");
    }

private:
    std::string previous_;
    bool had_ = false;
};

TEST(SdlAudioOut, QueuesTheMixAndKeepsTheQueueShort) {
    AudioDriver driver("dummy");
    std::string error;
    auto output = SdlAudioOut::Open(error);
    if (!output) GTEST_SKIP() << "no dummy audio driver in this SDL: " << error;
    SdlAudioOut& out = *output;
    EXPECT_GT(out.sampleRate(), 0);

    engine::World world;
    world.System<engine::AudioSystem>().SetOutput(std::move(output));
    auto* source = engine::SceneObject::Create("Music")->AddComponent<engine::AudioSource>();
    const auto tone = engine::synth::Tone(440.0f, 1.0f, 0.5f, {22050, 1});
    source->clip = engine::AudioClip::FromPcm("tone", 1, 22050, tone.samples);
    source->loop = true;
    source->Play();

    world.Step(1.0f / 60.0f);
    EXPECT_GT(out.queuedSeconds(), 0.0) << "the first frame, behind its cushion";
    // Half a second of frames in far less time than that: the queue does not grow past its bound.
    for (int i = 0; i < 30; ++i)
        world.Step(1.0f / 60.0f);
    EXPECT_LE(out.queuedSeconds(), SdlAudioOut::kMaxQueuedSeconds + 1.0 / 60.0);
    EXPECT_GT(out.droppedFrames(), 0);
}

TEST(SdlAudioOut, JoinsTheWorldOnceItHasAnAudioSystem) {
    AudioDriver driver("dummy");
    engine::World world;
    SdlAudio audio;
    audio.AttachWhenReady(world);
    EXPECT_FALSE(audio.attached()) << "no audio system yet, and none made for the device";
    EXPECT_EQ(world.FindSystem<engine::AudioSystem>(), nullptr);
    world.Step(1.0f / 60.0f);
    engine::SceneObject::Create("Music")->AddComponent<engine::AudioSource>();
    audio.AttachWhenReady(world);
    if (!audio.attached()) GTEST_SKIP() << "no dummy audio driver in this SDL";
    EXPECT_NE(world.System<engine::AudioSystem>().output(), nullptr);
}

TEST(SdlAudioOut, WithoutADeviceTheWorldPlaysOnSilentAfterOneLine) {
    AudioDriver driver("no-such-driver");
    engine::ScopedLogCapture log;
    engine::World world;
    SdlAudio audio;
    engine::SceneObject::Create("Music")->AddComponent<engine::AudioSource>();
    world.Run(3, 1.0f / 60.0f);
    audio.AttachWhenReady(world);
    EXPECT_FALSE(audio.attached());
    EXPECT_EQ(world.System<engine::AudioSystem>().output(), nullptr);
    EXPECT_EQ(log.sink().Count("window: no audio device"), 1u);
    EXPECT_EQ(log.sink().lines().size(), 1u);
}

} // namespace
} // namespace player

#endif
