// The software mix of playing sources, through the audio system as a device sees it: level,
// pitch, resampling, loops across frame joins, clip channels, placement around the listener,
// distance, mute, the fades of a sound cut off or resumed, and the limiter.

#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/ResampleKernel.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/xr/Camera.h"
#include "tests/engine/audio/AudioTestSupport.h"
#include "tests/engine/audio/MixTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <span>
#include <utility>
#include <vector>

namespace engine::test {
namespace {

constexpr int kRate = kDefaultOutputSampleRate;
constexpr float kFrame = 1.0f / 60.0f;

// Keeps every frame's PCM, and where each frame began.
class CaptureOutput final : public MixingAudioOutput {
public:
    std::vector<float> pcm;
    std::vector<std::size_t> frameStarts; // in output frames

protected:
    void Consume(std::span<const float> frame) override {
        frameStarts.push_back(pcm.size() / 2);
        pcm.insert(pcm.end(), frame.begin(), frame.end());
    }
};

class AudioMixerTest : public ::testing::Test {
protected:
    AudioMixerTest() {
        auto output = std::make_unique<CaptureOutput>();
        capture = output.get();
        world.System<AudioSystem>().SetOutput(std::move(output));
        camera = SceneObject::Create("Camera");
        camera->SetTag(std::string(Camera::kMainCameraTag));
        camera->AddComponent<Camera>();
    }

    AudioSource& Play(const synth::PcmBuffer& buffer, float volume = 1.0f) {
        AudioSource& source = *SceneObject::Create("Speaker")->AddComponent<AudioSource>();
        source.clip = ClipOf(buffer);
        source.volume = volume;
        source.Play();
        return source;
    }
    const std::vector<float>& pcm() const { return capture->pcm; }
    std::size_t frames() const { return capture->pcm.size() / 2; }
    double Level(int channel, double frequency, double fromSeconds, double toSeconds) const {
        return ToneLevel(pcm(), channel, static_cast<std::size_t>(fromSeconds * kRate),
                         static_cast<std::size_t>(toSeconds * kRate), frequency, kRate);
    }

    World world;
    CaptureOutput* capture = nullptr;
    SceneObject* camera = nullptr;
};

using AudioMixerLevel = AudioMixerTest;
using AudioMixerTiming = AudioMixerTest;
using AudioMixerPlacement = AudioMixerTest;

TEST_F(AudioMixerLevel, ToneKeepsItsFrequencyAndVolumeAtEveryClipRate) {
    // 0.5 s of 1/60 s frames: 24000 output frames, 220 whole periods of 440 Hz.
    struct Case {
        int clipRate;
        float pitch;
        double heard;
    };
    const Case cases[] = {
        {kRate, 1.0f, 440.0},  {22050, 1.0f, 440.0}, {44100, 1.0f, 440.0}, {11025, 1.0f, 440.0},
        {kRate, 2.0f, 880.0},  {22050, 2.0f, 880.0}, {kRate, 0.5f, 220.0}, {44100, 0.5f, 220.0},
        {22050, -1.0f, 440.0}, // backwards, from the end of the loop
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.clipRate << " Hz clip at pitch " << c.pitch);
        World w;
        auto output = std::make_unique<CaptureOutput>();
        CaptureOutput& got = *output;
        w.System<AudioSystem>().SetOutput(std::move(output));
        AudioSource& source = *SceneObject::Create("Tone")->AddComponent<AudioSource>();
        source.clip = ClipOf(synth::Tone(440.0f, 2.0f, 0.5f, {c.clipRate, 1}));
        source.volume = 0.5f;
        source.pitch = c.pitch;
        source.loop = true;
        source.Play();
        w.Run(30, kFrame);
        ASSERT_EQ(got.pcm.size(), static_cast<std::size_t>(kRate) / 2 * 2);
        for (int channel = 0; channel < 2; ++channel) {
            EXPECT_NEAR(ToneLevel(got.pcm, channel, 0, kRate / 2, c.heard, kRate), 0.25, 0.0025) << channel;
            EXPECT_LT(ToneLevel(got.pcm, channel, 0, kRate / 2, c.heard == 440.0 ? 880.0 : 440.0, kRate),
                      0.002)
                << "no trace of the other octave";
        }
    }
}

// A tone near its clip's Nyquist, read at another rate or pitch: the images a resampler leaves
// (the clip's spectrum repeated at each multiple of its rate, folded at the output's Nyquist) must
// stay 60 dB under the tone, where the mix's quietest beds (about -45 dBFS) hide them even from a
// full-scale tone. Linear interpolation leaves the first image about 3 dB under the tone. A tone
// the pitch takes past the output's Nyquist must go, not fold back as another.
TEST_F(AudioMixerLevel, ResamplingLeavesNoImagesOrAliasesOfATone) {
    struct Case {
        int clipRate;
        float tone, pitch;
        bool heard; // false: pitched past the output's Nyquist
    };
    const Case cases[] = {
        {22050, 8820.0f, 1.0f, true}, {44100, 17640.0f, 1.0f, true},  {22050, 8000.0f, 1.25f, true},
        {11025, 4410.0f, 1.0f, true}, {kRate, 20000.0f, 1.5f, false}, {44100, 15000.0f, 2.0f, false},
    };
    constexpr double kFloor = 1e-3; // -60 dB
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.tone << " Hz in a " << c.clipRate << " Hz clip at pitch " << c.pitch);
        World w;
        auto output = std::make_unique<CaptureOutput>();
        CaptureOutput& got = *output;
        w.System<AudioSystem>().SetOutput(std::move(output));
        AudioSource& source = *SceneObject::Create("Tone")->AddComponent<AudioSource>();
        source.clip = ClipOf(synth::Tone(c.tone, 2.0f, 0.5f, {c.clipRate, 1}));
        source.volume = 0.5f;
        source.pitch = c.pitch;
        source.loop = true;
        source.Play();
        w.Run(30, kFrame);
        const double level = 0.25; // the tone as the clip holds it, times the volume
        auto heardAt = [&](double frequency) {
            // Folded into the output's band.
            double f = std::fmod(frequency, static_cast<double>(kRate));
            return f > kRate / 2.0 ? kRate - f : f;
        };
        const double played = c.tone * c.pitch, rate = c.clipRate * static_cast<double>(c.pitch);
        if (c.heard) {
            EXPECT_NEAR(ToneLevel(got.pcm, 0, kRate / 10, kRate / 2, played, kRate), level, 0.0025);
        }
        std::vector<double> unwanted;
        if (!c.heard) unwanted.push_back(heardAt(played));
        for (int k = 1; k <= 2; ++k)
            for (double image : {k * rate - played, k * rate + played})
                unwanted.push_back(heardAt(image));
        for (double f : unwanted) {
            if (c.heard && std::abs(f - played) < 200.0) continue; // folds onto the tone itself
            EXPECT_LT(ToneLevel(got.pcm, 0, kRate / 10, kRate / 2, f, kRate), level * kFloor) << f << " Hz";
        }
    }
}

// What the kernel gives for a clip position: its weights over the clip's frames, folded to stereo
// as the mixer folds more than two channels, wrapped or silent outside the clip.
std::pair<float, float> KernelAt(const AudioClip& clip, double at, double step, bool loop) {
    const ResampleKernel& kernel = ResampleKernel::ForStep(step);
    std::vector<float> weights(static_cast<std::size_t>(kernel.taps()));
    const double whole = std::floor(at);
    kernel.Weights(static_cast<float>(at - whole), weights.data());
    const int channels = clip.channels();
    const float side = channels > 2 ? 1.0f / (1.0f + std::numbers::sqrt2_v<float> * 0.5f) : 1.0f;
    double left = 0.0, right = 0.0;
    for (int k = 0; k < kernel.taps(); ++k) {
        auto frame = static_cast<std::int64_t>(whole) - kernel.before() + k;
        if (loop) frame = ((frame % clip.samples()) + clip.samples()) % clip.samples();
        if (frame < 0 || frame >= clip.samples()) continue;
        const int f = static_cast<int>(frame);
        float l = clip.Sample(f, 0), r = clip.Sample(f, channels - 1);
        if (channels == 3) {
            l = side * (l + std::numbers::sqrt2_v<float> * 0.5f * clip.Sample(f, 2));
            r = side * (clip.Sample(f, 1) + std::numbers::sqrt2_v<float> * 0.5f * clip.Sample(f, 2));
        }
        left += weights[static_cast<std::size_t>(k)] * l;
        right += weights[static_cast<std::size_t>(k)] * r;
    }
    return {static_cast<float>(left), static_cast<float>(right)};
}

// A clip played at no pitch change is read from a copy at the output's rate, made through the
// kernel once: each sample must be what the kernel gives at that position, across frame joins
// that fall between output samples, loop wraps and the ringing after a clip's end. A clip at the
// output's rate read on whole frames is its own copy; a loop that is not a whole number of output
// samples long and a clip too long to keep a copy of have none.
TEST(AudioMixerAtRate, ACopyAtTheOutputsRateSoundsAsTheKernelDoes) {
    struct Case {
        int clipRate, channels;
        bool loop;
        double start;       // playhead when the voice begins, in clip frames
        std::size_t copied; // floats the mixer keeps for its copy
        int frames = 0;     // of the clip; a tenth of a second unless set
    };
    const Case cases[] = {
        {22050, 1, false, 0.0, 4825},             // 2205 frames and the ringing after them, at 48 kHz
        {22050, 2, true, 1000.5, 9600},           // between output samples
        {11025, 3, false, 37.25, 9694},           // folded to stereo
        {11025, 1, true, 0.0, 0},                 // 1102 frames: 4797.8 output samples
        {44100, 2, true, 5.0, 9600},              // 4410 frames: 4800 output samples
        {kRate, 1, false, 100.0, 0},              // its own copy
        {kRate, 2, true, 0.3, 9600},              // off its own frames
        {22050, 1, false, 5000.0, 0, 22050 * 31}, // too long to copy
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.clipRate << " Hz, " << c.channels << " channels, from " << c.start);
        const int frames = c.frames > 0 ? c.frames : c.clipRate / 10;
        std::vector<float> pcm(static_cast<std::size_t>(frames * c.channels));
        std::uint32_t seed = 12345;
        for (float& v : pcm) {
            seed = seed * 1664525u + 1013904223u;
            v = 0.4f * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
        }
        AudioClipRef clip = AudioClip::FromPcm("noise", c.channels, c.clipRate, pcm);
        ASSERT_TRUE(clip);
        AudioMixer mixer(kRate);
        const double step = static_cast<double>(c.clipRate) / kRate;
        std::vector<float> out;
        for (int n = 1; n <= 12; ++n) { // 90 Hz frames, past the end of a clip that does not loop
            AudioVoice voice;
            voice.clip = clip.get();
            voice.held = clip;
            voice.volume = 1.0f;
            voice.loop = c.loop;
            voice.playhead = c.start + n / 90.0 * c.clipRate;
            mixer.Mix(std::span(&voice, 1), 1.0 / 90.0, out);
        }
        EXPECT_EQ(mixer.copiedSamples(), c.copied);
        ASSERT_EQ(out.size(), std::size_t{12 * kRate / 90 * 2});
        int differ = 0;
        for (std::size_t j = 0; j < out.size() / 2; ++j) {
            const auto [left, right] = KernelAt(*clip, c.start + static_cast<double>(j) * step, step, c.loop);
            if (std::abs(out[j * 2] - left) > 2e-6f || std::abs(out[j * 2 + 1] - right) > 2e-6f) {
                if (++differ <= 3)
                    ADD_FAILURE() << "sample " << j << ": " << out[j * 2] << " against " << left;
            }
        }
        EXPECT_EQ(differ, 0);
    }
}

TEST_F(AudioMixerTiming, LoopPlaysOnSeamlesslyAcrossUnevenFrames) {
    // 0.1 s of 440 Hz at 44.1 kHz is 44 whole periods, so the loop itself has no seam: whatever
    // the frame times, the mix must be the same sine throughout, joins and wraps included.
    AudioSource& source = Play(synth::Tone(440.0f, 0.1f, 0.5f, {44100, 1}));
    source.loop = true;
    const float steps[] = {kFrame, 1.0f / 90.0f, 0.0123f, 1.0f / 144.0f, 0.1f, 0.0371f, 1.0f / 30.0f};
    for (int round = 0; round < 6; ++round)
        for (float step : steps)
            world.Step(step);
    ASSERT_GT(frames(), static_cast<std::size_t>(kRate)); // over a second: ten wraps and more
    const double w = 2.0 * std::numbers::pi * 440.0 / kRate;
    double worst = 0.0;
    for (std::size_t i = 0; i < frames(); ++i)
        worst = std::max(worst, std::abs(pcm()[i * 2] - 0.5 * std::sin(w * static_cast<double>(i))));
    // Linear interpolation of a 440 Hz sine at 44.1 kHz is off by well under a thousandth.
    EXPECT_LT(worst, 1e-3);
    // And so no step between neighbours, at the frame joins least of all, is steeper than the sine's.
    const float slope = static_cast<float>(0.5 * w) * 1.01f;
    for (std::size_t start : capture->frameStarts)
        if (start > 0) {
            EXPECT_LE(std::abs(pcm()[start * 2] - pcm()[(start - 1) * 2]), slope) << start;
        }
}

TEST_F(AudioMixerTiming, ClipEndingWithinAFrameIsHeardToItsEndAndNoFurther) {
    Play(synth::Tone(600.0f, 0.105f, 0.5f, {kRate, 1})); // ends in the 7th frame
    world.Run(10, kFrame);
    EXPECT_NEAR(Level(0, 600.0, 0.055, 0.105), 0.5, 0.01) << "its last piece is there";
    EXPECT_EQ(Peak(pcm(), 0, static_cast<std::size_t>(0.1052 * kRate), frames()), 0.0f);
}

TEST_F(AudioMixerLevel, MuteAndVolumeChangesGlideOverAFrameAndSilenceStaysSilent) {
    AudioSource& source = Play(synth::Tone(400.0f, 2.0f, 0.5f, {kRate, 1}));
    source.loop = true;
    world.Run(6, kFrame);
    source.mute = true;
    world.Run(6, kFrame);
    source.mute = false;
    source.volume = 0.5f;
    world.Run(6, kFrame);

    const std::size_t perFrame = kRate / 60; // 800
    const double w = 2.0 * std::numbers::pi * 400.0 / kRate;
    // No click: however the gain moves, neighbours stay within the loud sine's steepest step.
    const float slope = static_cast<float>(0.5 * w) * 1.05f;
    for (std::size_t i = 1; i < frames(); ++i)
        ASSERT_LE(std::abs(pcm()[i * 2] - pcm()[i * 2 - 2]), slope) << "at " << i;
    EXPECT_NEAR(Level(0, 400.0, 0.0, 0.1), 0.5, 0.005);
    // The frame that mutes fades; the muted ones are silent; the unmuted play at half volume.
    EXPECT_GT(Peak(pcm(), 0, 6 * perFrame, 6 * perFrame + 100), 0.3f);
    EXPECT_EQ(Peak(pcm(), 0, 7 * perFrame, 12 * perFrame), 0.0f);
    EXPECT_NEAR(Level(1, 400.0, 13.0 / 60.0, 18.0 / 60.0), 0.25, 0.003);
}

TEST_F(AudioMixerLevel, ClipChannelsReachTheSidesTheyBelongTo) {
    // A tone per channel: left 300 Hz, right 500 Hz, then a centre of 700 Hz.
    auto clip = [](int channels) {
        std::vector<float> pcm;
        const int frames = kRate;
        const double freq[] = {300.0, 500.0, 700.0};
        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c)
                pcm.push_back(
                    static_cast<float>(0.4 * std::sin(2.0 * std::numbers::pi * freq[c] * i / kRate)));
        return AudioClip::FromPcm("channels", channels, kRate, std::move(pcm));
    };
    struct Case {
        int channels;
        double left300, right300, left500, right500, left700, right700;
    };
    // Three channels: left, right and the centre at -3 dB in both, the whole scaled to fit.
    const double scale = 1.0 / (1.0 + std::numbers::sqrt2 / 2.0);
    const double centre = std::numbers::sqrt2 / 2.0 * scale;
    const Case cases[] = {
        {2, 0.4, 0.0, 0.0, 0.4, 0.0, 0.0},
        {3, 0.4 * scale, 0.0, 0.0, 0.4 * scale, 0.4 * centre, 0.4 * centre},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels");
        World w;
        auto output = std::make_unique<CaptureOutput>();
        CaptureOutput& got = *output;
        w.System<AudioSystem>().SetOutput(std::move(output));
        AudioSource& source = *SceneObject::Create("Multi")->AddComponent<AudioSource>();
        source.clip = clip(c.channels);
        source.Play();
        w.Run(30, kFrame);
        const std::size_t n = kRate / 2;
        EXPECT_NEAR(ToneLevel(got.pcm, 0, 0, n, 300.0, kRate), c.left300, 0.002);
        EXPECT_NEAR(ToneLevel(got.pcm, 1, 0, n, 300.0, kRate), c.right300, 0.002);
        EXPECT_NEAR(ToneLevel(got.pcm, 0, 0, n, 500.0, kRate), c.left500, 0.002);
        EXPECT_NEAR(ToneLevel(got.pcm, 1, 0, n, 500.0, kRate), c.right500, 0.002);
        EXPECT_NEAR(ToneLevel(got.pcm, 0, 0, n, 700.0, kRate), c.left700, 0.002);
        EXPECT_NEAR(ToneLevel(got.pcm, 1, 0, n, 700.0, kRate), c.right700, 0.002);
    }
}

TEST_F(AudioMixerPlacement, SourcesArePannedByTheirSideOfTheListener) {
    const double full = 0.25 * std::numbers::sqrt2; // volume 0.5 x tone 0.5, all in one ear
    // The pan angle of a source 45 degrees to the right: pan = sin 45.
    const double halfRight = (std::sqrt(0.5) + 1.0) * std::numbers::pi / 4.0;
    struct Case {
        const char* what;
        Vector3 at;
        float listenerYaw;
        double left, right;
    };
    const Case cases[] = {
        {"right of the head", {3, 0, 0}, 0.0f, 0.0, full},
        {"left of the head", {-3, 0, 0}, 0.0f, full, 0.0},
        {"ahead", {0, 0, 3}, 0.0f, 0.25, 0.25},
        {"behind", {0, 0, -3}, 0.0f, 0.25, 0.25},
        {"ahead once the head turned right to it", {3, 0, 0}, 90.0f, 0.25, 0.25},
        {"left once the head turned right, away from it", {0, 0, 3}, 90.0f, full, 0.0},
        {"half right", {2, 0, 2}, 0.0f, full * std::cos(halfRight), full * std::sin(halfRight)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        auto output = std::make_unique<CaptureOutput>();
        CaptureOutput& got = *output;
        w.System<AudioSystem>().SetOutput(std::move(output));
        SceneObject* head = SceneObject::Create("Head");
        head->SetTag(std::string(Camera::kMainCameraTag));
        head->AddComponent<Camera>();
        head->transform().SetLocalEulerAngles({0.0f, c.listenerYaw, 0.0f});
        SceneObject* speaker = SceneObject::Create("Speaker");
        speaker->transform().SetLocalPosition(c.at);
        AudioSource& source = *speaker->AddComponent<AudioSource>();
        source.clip = ClipOf(synth::Tone(440.0f, 1.0f, 0.5f, {kRate, 1}));
        source.volume = 0.5f;
        source.spatialBlend = 1.0f;
        source.minDistance = 5.0f; // no distance loss here
        source.Play();
        w.Run(30, kFrame);
        EXPECT_NEAR(ToneLevel(got.pcm, 0, 0, kRate / 2, 440.0, kRate), c.left, 0.003);
        EXPECT_NEAR(ToneLevel(got.pcm, 1, 0, kRate / 2, 440.0, kRate), c.right, 0.003);
    }
}

TEST_F(AudioMixerPlacement, AnAudioListenerHearsInsteadOfTheCamera) {
    SceneObject* ears = SceneObject::Create("Ears");
    ears->transform().SetLocalPosition({10, 0, 0}); // the source at the origin is to its left
    AudioListener* listener = ears->AddComponent<AudioListener>();
    AudioSource& source = Play(synth::Tone(440.0f, 2.0f, 0.5f, {kRate, 1}));
    source.spatialBlend = 1.0f;
    source.minDistance = 20.0f;
    world.Run(30, kFrame);
    EXPECT_NEAR(Level(0, 440.0, 0.0, 0.5), 0.5 * std::numbers::sqrt2, 0.005);
    EXPECT_LT(Level(1, 440.0, 0.0, 0.5), 1e-3);
    // Its volume is the scene's master level: the placed source and a 2D one both at 0.4 of it.
    listener->volume = 0.4f;
    AudioSource& flat = Play(synth::Tone(660.0f, 2.0f, 0.5f, {kRate, 1}));
    world.Run(30, kFrame);
    EXPECT_NEAR(Level(0, 440.0, 0.6, 1.0), 0.4 * 0.5 * std::numbers::sqrt2, 0.005);
    EXPECT_NEAR(Level(1, 660.0, 0.6, 1.0), 0.4 * 0.5, 0.003);
    listener->SetEnabled(false);
    flat.Stop();
    world.Run(30, kFrame); // back to the camera, at the source, at full level
    EXPECT_NEAR(Level(0, 440.0, 1.1, 1.5), 0.5, 0.005);
    EXPECT_NEAR(Level(1, 440.0, 1.1, 1.5), 0.5, 0.005);
}

TEST_F(AudioMixerPlacement, DistanceAttenuatesOnlyTheSpatialPart) {
    struct Case {
        float distance, blend;
        double level;
    };
    // minDistance 1, maxDistance 8: full within 1, then 1 / distance, held at 1/8 past 8.
    const Case cases[] = {
        {0.5f, 1.0f, 0.5},
        {1.0f, 1.0f, 0.5},
        {2.0f, 1.0f, 0.25},
        {4.0f, 1.0f, 0.125},
        {20.0f, 1.0f, 0.0625},
        {20.0f, 0.0f, 0.5},
        {4.0f, 0.5f, 0.5 * 0.5 + 0.5 * 0.125},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.distance << ", blend " << c.blend);
        World w;
        auto output = std::make_unique<CaptureOutput>();
        CaptureOutput& got = *output;
        w.System<AudioSystem>().SetOutput(std::move(output));
        SceneObject* head = SceneObject::Create("Head");
        head->SetTag(std::string(Camera::kMainCameraTag));
        head->AddComponent<Camera>();
        SceneObject* speaker = SceneObject::Create("Speaker");
        speaker->transform().SetLocalPosition({0.0f, 0.0f, c.distance});
        AudioSource& source = *speaker->AddComponent<AudioSource>();
        source.clip = ClipOf(synth::Tone(440.0f, 1.0f, 0.5f, {kRate, 1}));
        source.spatialBlend = c.blend;
        source.minDistance = 1.0f;
        source.maxDistance = 8.0f;
        source.Play();
        w.Run(30, kFrame);
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_NEAR(ToneLevel(got.pcm, channel, 0, kRate / 2, 440.0, kRate), c.level, 0.003) << channel;
    }
}

// A level that does not move (a looping constant), so what the fades do is all there is to see.
synth::PcmBuffer Constant(float level, float seconds = 1.0f) {
    synth::PcmBuffer buffer{kRate, 1, {}};
    buffer.samples.assign(static_cast<std::size_t>(seconds * kRate), level);
    return buffer;
}

using AudioMixerFade = AudioMixerTest;

TEST_F(AudioMixerFade, ASoundCutOffFadesOutOverTheFadeWithNoStepBiggerThanItAllows) {
    enum class Cut { Stop, Pause, Disable, Destroy, SwapClip };
    const std::pair<Cut, const char*> cuts[] = {{Cut::Stop, "stop"},
                                                {Cut::Pause, "pause"},
                                                {Cut::Disable, "disable"},
                                                {Cut::Destroy, "destroy"},
                                                {Cut::SwapClip, "swap the clip"}};
    for (const auto& [cut, what] : cuts) {
        SCOPED_TRACE(what);
        World w;
        auto output = std::make_unique<CaptureOutput>();
        CaptureOutput& got = *output;
        w.System<AudioSystem>().SetOutput(std::move(output));
        SceneObject* speaker = SceneObject::Create("Speaker");
        AudioSource& source = *speaker->AddComponent<AudioSource>();
        source.clip = ClipOf(Constant(0.5f)); // the source holds the only reference
        source.loop = true;
        source.Play();
        w.Run(6, kFrame);
        const bool wasPlaying = source.isPlaying();
        switch (cut) {
        case Cut::Stop:
            source.Stop();
            break;
        case Cut::Pause:
            source.Pause();
            break;
        case Cut::Disable:
            source.SetEnabled(false);
            break;
        case Cut::Destroy:
            SceneObject::Destroy(speaker);
            break;
        case Cut::SwapClip:
            source.clip = ClipOf(Constant(0.0f));
            break;
        }
        // A destroyed source goes at the end of the next frame; its clip is then let go at once,
        // and the fade must keep what it reads.
        w.Run(1, kFrame);
        if (cut == Cut::Destroy) AudioClip::UnloadUnused();
        w.Run(2, kFrame);
        ASSERT_TRUE(wasPlaying);

        const auto& mix = got.pcm;
        const std::size_t cutAt = got.frameStarts.at(cut == Cut::Destroy ? 7 : 6);
        const auto fade = static_cast<std::size_t>(std::llround(AudioMixer::kFadeSeconds * kRate));
        ASSERT_EQ(fade, 240u);
        EXPECT_FLOAT_EQ(mix[(cutAt - 1) * 2], 0.5f) << "full level up to the cut";
        const float allowed = 0.5f / static_cast<float>(fade) * 1.001f;
        for (std::size_t i = 1; i < mix.size() / 2; ++i)
            ASSERT_LE(std::abs(mix[i * 2] - mix[i * 2 - 2]), allowed) << "at " << i;
        EXPECT_GT(mix[(cutAt + fade / 2) * 2], 0.2f) << "half way down, still heard";
        EXPECT_EQ(Peak(mix, 0, cutAt + fade, mix.size() / 2), 0.0f) << "silent once the fade is over";
        EXPECT_EQ(Peak(mix, 1, cutAt + fade, mix.size() / 2), 0.0f);
    }
}

TEST_F(AudioMixerFade, TheFadeIsHeardInFullWhenFramesAreShorterThanIt) {
    // Frames of 1 ms, 3.7 ms and 16.7 ms: the fade spans five, two or one of them, and comes out
    // the same sample for sample, a straight line down from the last level heard.
    for (float step : {0.001f, 0.0037f, kFrame}) {
        SCOPED_TRACE(step);
        World w;
        auto output = std::make_unique<CaptureOutput>();
        CaptureOutput& got = *output;
        w.System<AudioSystem>().SetOutput(std::move(output));
        AudioSource& source = *SceneObject::Create("Speaker")->AddComponent<AudioSource>();
        source.clip = ClipOf(Constant(0.5f));
        source.loop = true;
        source.Play();
        w.Run(7, step);
        source.Stop();
        const std::size_t cutAt = got.pcm.size() / 2;
        w.Run(static_cast<int>(0.02f / step) + 1, step);
        const AudioMixer& mixer =
            static_cast<const CaptureOutput&>(*w.System<AudioSystem>().output()).mixer();
        const std::int64_t fade = mixer.fadeFrames();
        ASSERT_GT(got.pcm.size() / 2, cutAt + static_cast<std::size_t>(fade));
        for (std::int64_t k = 0; k < fade; ++k) {
            const float expected = 0.5f * (1.0f - static_cast<float>(k + 1) / static_cast<float>(fade));
            ASSERT_NEAR(got.pcm[(cutAt + static_cast<std::size_t>(k)) * 2], expected, 1e-5f) << k;
        }
        EXPECT_EQ(Peak(got.pcm, 0, cutAt + static_cast<std::size_t>(fade), got.pcm.size() / 2), 0.0f);
        EXPECT_EQ(mixer.fadesUnderWay(), 0u) << "a finished fade is let go";
    }
}

TEST_F(AudioMixerFade, APausedSoundFadesInAgainAndARestartedOneDoesNotCarryTheOldFade) {
    AudioSource& source = Play(Constant(0.25f));
    source.loop = true;
    world.Run(3, kFrame);
    // Paused and resumed between two frames: nothing was cut, nothing fades.
    source.Pause();
    source.UnPause();
    world.Run(1, kFrame);
    // Levels are to the float rounding of the resampling kernel's weights.
    EXPECT_FLOAT_EQ(Peak(pcm(), 0, 0, frames()), 0.25f);
    EXPECT_FLOAT_EQ(pcm()[(frames() - 800) * 2], 0.25f);

    // Paused for two frames, then on: up from silence over the fade.
    source.Pause();
    world.Run(2, kFrame);
    source.UnPause();
    const std::size_t resumeAt = frames();
    world.Run(1, kFrame);
    const std::int64_t fade = capture->mixer().fadeFrames();
    for (std::int64_t k = 0; k < fade; ++k)
        ASSERT_NEAR(pcm()[(resumeAt + static_cast<std::size_t>(k)) * 2],
                    0.25f * static_cast<float>(k + 1) / static_cast<float>(fade), 1e-5f)
            << k;
    EXPECT_FLOAT_EQ(Peak(pcm(), 0, resumeAt + static_cast<std::size_t>(fade), frames()), 0.25f);
    EXPECT_FLOAT_EQ(pcm()[(frames() - 1) * 2], 0.25f);

    // Stopped and started again at once, and restarted while playing: the new sound is at its
    // full level from its first sample, with the old one's fade on top until it is over.
    for (bool stopFirst : {true, false}) {
        SCOPED_TRACE(stopFirst ? "stop, then play" : "play again while playing");
        if (stopFirst) source.Stop();
        source.Play();
        const std::size_t restartAt = frames();
        world.Run(1, kFrame);
        for (std::int64_t k = 0; k < fade; ++k) {
            const float tail = 0.25f * (1.0f - static_cast<float>(k + 1) / static_cast<float>(fade));
            ASSERT_NEAR(pcm()[(restartAt + static_cast<std::size_t>(k)) * 2], 0.25f + tail, 1e-5f) << k;
        }
        EXPECT_FLOAT_EQ(pcm()[(restartAt + static_cast<std::size_t>(fade)) * 2], 0.25f);
        EXPECT_FLOAT_EQ(pcm()[(frames() - 1) * 2], 0.25f);
    }

    // Stopped, one frame with its fade, then played: the new sound starts at its full level.
    source.Stop();
    world.Run(1, kFrame);
    source.Play();
    const std::size_t againAt = frames();
    world.Run(1, kFrame);
    EXPECT_FLOAT_EQ(pcm()[againAt * 2], 0.25f);
    EXPECT_FLOAT_EQ(Peak(pcm(), 0, againAt, frames()), 0.25f);
}

TEST_F(AudioMixerLevel, LoudSumsAreHeldUnderTheCeilingAndQuietOnesLeftAlone) {
    for (int i = 0; i < 8; ++i)
        Play(synth::Tone(440.0f, 1.0f, 0.5f, {kRate, 1})); // eight in phase: 4x full scale
    world.Run(10, kFrame);
    const float peak = Peak(pcm(), 0, 0, frames());
    EXPECT_LE(peak, BusLimiter::kCeiling + 1e-6f) << "never past -1 dBFS";
    EXPECT_GT(peak, BusLimiter::kCeiling - 0.01f) << "held at the ceiling, not far below it";
    // Held down as a whole: after the first peak the tone keeps its shape, a sine at one level.
    EXPECT_NEAR(Level(0, 440.0, 0.05, 1.0 / 6), BusLimiter::kCeiling, 0.01);
}

TEST(BusLimiter, PassesQuietFramesAsTheyAreAndRecoversAfterALoudOne) {
    BusLimiter limiter(kRate);
    std::vector<float> quiet{0.0f, 0.3f, -0.8f, 0.5f, 0.88f, -0.2f};
    const std::vector<float> asGiven = quiet;
    limiter.Process(quiet.data(), 3);
    EXPECT_EQ(quiet, asGiven) << "under the ceiling: untouched";

    std::vector<float> loud{2.0f, -1.0f};
    limiter.Process(loud.data(), 1);
    EXPECT_FLOAT_EQ(loud[0], BusLimiter::kCeiling) << "the louder side just reaches the ceiling";
    EXPECT_FLOAT_EQ(loud[1], -BusLimiter::kCeiling / 2.0f) << "both sides by the same gain";

    // Then quiet again: the gain climbs back over the release time, never jumping.
    std::vector<float> after(static_cast<std::size_t>(kRate) * 2, 0.5f);
    limiter.Process(after.data(), kRate);
    float previous = after[0];
    EXPECT_LT(previous, 0.5f) << "still turned down";
    for (std::size_t j = 2; j < after.size(); j += 2) {
        ASSERT_GE(after[j], previous);
        ASSERT_LE(after[j] - previous, 0.5f * 0.01f) << j;
        previous = after[j];
    }
    const auto at = [&](double seconds) {
        return after[static_cast<std::size_t>(seconds * kRate) * 2] / 0.5f;
    };
    const float low = BusLimiter::kCeiling / 2.0f;
    EXPECT_NEAR(at(BusLimiter::kReleaseSeconds), 1.0f - (1.0f - low) * std::exp(-1.0f), 0.01f)
        << "one time constant";
    EXPECT_GT(at(0.99), 0.95f);

    std::vector<float> nan{std::nanf(""), 0.1f};
    limiter.Process(nan.data(), 1);
    EXPECT_EQ(nan[0], 0.0f);
}

} // namespace
} // namespace engine::test
