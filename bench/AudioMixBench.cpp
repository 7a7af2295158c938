// The software mix of one 90 Hz frame (533 stereo samples at 48 kHz) for 8 and 32 playing
// voices: mono voice lines at 22.05 kHz, stereo drum loops at 44.1 kHz, a third of them placed
// in 3D, a few at another pitch; through the audio system as a frame runs it (clocks, listener,
// mix), and the mixer alone; against a bare loop that adds the same number of samples with one
// gain each, no resampling, placement or limiter.

#include "BenchSupport.h"

#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/Synth.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/xr/Camera.h"

#include <memory>
#include <vector>

namespace {

constexpr float k90HzFrame = 1.0f / 90.0f;

engine::AudioClipRef VoiceClip() {
    static engine::AudioClipRef clip = [] {
        auto pcm = engine::synth::Voice(4.0f, {22050, 1});
        return engine::AudioClip::FromPcm("voice", 1, 22050, std::move(pcm.samples));
    }();
    return clip;
}

engine::AudioClipRef DrumClip() {
    static engine::AudioClipRef clip = [] {
        auto pcm = engine::synth::DrumLoop(4.0f, 120.0f, {44100, 2});
        return engine::AudioClip::FromPcm("drums", 2, 44100, std::move(pcm.samples));
    }();
    return clip;
}

class DiscardOutput final : public engine::MixingAudioOutput {
public:
    float sink = 0.0f;

protected:
    void Consume(std::span<const float> frame) override { sink += frame[frame.size() / 2]; }
};

// A world with a main camera and `count` looping sources spread around it.
struct MixScene {
    engine::World world;
    DiscardOutput* output = nullptr;

    explicit MixScene(int count) {
        auto out = std::make_unique<DiscardOutput>();
        output = out.get();
        world.System<engine::AudioSystem>().SetOutput(std::move(out));
        engine::SceneObject* camera = engine::SceneObject::Create("Camera");
        camera->SetTag(std::string(engine::Camera::kMainCameraTag));
        camera->AddComponent<engine::Camera>();
        for (int i = 0; i < count; ++i) {
            engine::SceneObject* object = engine::SceneObject::Create("Source");
            object->transform().SetLocalPosition(
                {static_cast<float>(i % 7) - 3.0f, 0.0f, static_cast<float>(i)});
            auto* source = object->AddComponent<engine::AudioSource>();
            source->clip = i % 4 == 3 ? DrumClip() : VoiceClip();
            source->loop = true;
            source->volume = 0.5f;
            if (i % 3 == 0) source->spatialBlend = 1.0f;
            if (i % 5 == 4) source->pitch = 1.25f;
            source->Play();
        }
        world.Run(3, k90HzFrame); // clocks apart from zero, gains settled
    }
};

void MixThroughTheAudioSystem(benchmark::State& state) {
    MixScene scene(static_cast<int>(state.range(0)));
    for (auto _ : state)
        scene.world.Step(k90HzFrame);
    benchmark::DoNotOptimize(scene.output->sink);
    bench::ReportPerItem(state, 1);
}

// The voices as the system hands them over, their playheads moved on by hand.
// Voices as sources hand them over, holding their clips; with `pitched` every one is pitched a
// little, so none reads a copy at the output's rate and all go through the kernel.
void MixVoices(benchmark::State& state, bool pitched) {
    const int count = static_cast<int>(state.range(0));
    std::vector<engine::AudioVoice> voices;
    for (int i = 0; i < count; ++i) {
        engine::AudioVoice voice;
        voice.held = i % 4 == 3 ? DrumClip() : VoiceClip();
        voice.clip = voice.held.get();
        voice.volume = 0.5f;
        voice.loop = true;
        voice.pitch = i % 5 == 4 ? 1.25f : (pitched ? 1.01f : 1.0f);
        voice.spatialBlend = i % 3 == 0 ? 1.0f : 0.0f;
        voice.listenerPosition = {static_cast<float>(i % 7) - 3.0f, 0.0f, static_cast<float>(i)};
        voice.playhead = 1000.0 * i;
        voices.push_back(voice);
    }
    engine::AudioMixer mixer;
    std::vector<float> out;
    for (auto _ : state) {
        out.clear();
        for (auto& voice : voices) {
            voice.playhead += static_cast<double>(k90HzFrame) * voice.pitch * voice.clip->frequency();
            if (voice.playhead >= voice.clip->samples()) voice.playhead -= voice.clip->samples();
        }
        mixer.Mix(voices, k90HzFrame, out);
        benchmark::DoNotOptimize(out.data());
    }
    bench::ReportPerItem(state, 1);
}

void MixerAlone(benchmark::State& state) {
    MixVoices(state, false);
}

void MixerThroughTheKernel(benchmark::State& state) {
    MixVoices(state, true);
}

// The first frame of a clip nobody has played: its copy at the output's rate is made then.
void FirstPlay(benchmark::State& state) {
    const auto seconds = static_cast<float>(state.range(0));
    engine::AudioClipRef clip = [&] {
        auto pcm = engine::synth::Voice(seconds, {22050, 1});
        return engine::AudioClip::FromPcm("long", 1, 22050, std::move(pcm.samples));
    }();
    engine::AudioVoice voice;
    voice.held = clip;
    voice.clip = clip.get();
    voice.volume = 0.5f;
    voice.playhead = static_cast<double>(k90HzFrame) * 22050;
    std::vector<float> out;
    for (auto _ : state) {
        engine::AudioMixer mixer;
        out.clear();
        mixer.Mix(std::span(&voice, 1), k90HzFrame, out);
        benchmark::DoNotOptimize(out.data());
    }
    bench::ReportPerItem(state, 1);
}

// The floor: the same number of output samples, each voice's clip read in step with one gain.
void BareSum(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const auto frames = static_cast<std::size_t>(engine::kDefaultOutputSampleRate * k90HzFrame);
    const std::span<const float> clip = VoiceClip()->data();
    std::vector<float> out(frames * 2);
    std::size_t at = 0;
    for (auto _ : state) {
        std::fill(out.begin(), out.end(), 0.0f);
        for (int v = 0; v < count; ++v) {
            const float gain = 0.5f;
            std::size_t k = (at + static_cast<std::size_t>(v) * 1000) % (clip.size() - frames);
            for (std::size_t i = 0; i < frames; ++i, ++k) {
                out[i * 2] += clip[k] * gain;
                out[i * 2 + 1] += clip[k] * gain;
            }
        }
        at = (at + frames) % (clip.size() - frames);
        benchmark::DoNotOptimize(out.data());
    }
    bench::ReportPerItem(state, 1);
}

} // namespace

BENCHMARK(MixThroughTheAudioSystem)->Name("Mix/Frame")->ArgName("voices")->Arg(8)->Arg(32);
BENCHMARK(MixerAlone)->Name("Mix/Mixer")->ArgName("voices")->Arg(8)->Arg(32);
BENCHMARK(FirstPlay)->Name("Mix/FirstPlay")->ArgName("seconds")->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(MixerThroughTheKernel)->Name("Mix/Kernel")->ArgName("voices")->Arg(8)->Arg(32);
BENCHMARK(BareSum)->Name("Mix/BareSum")->ArgName("voices")->Arg(8)->Arg(32);
