// Decoding clips from the asset folder, the clip cache, and clip fields in scene files.

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/scene/SceneFile.h"
#include "tests/engine/audio/AudioTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace engine::test {
namespace {

TEST(AudioClip, DecodesGeneratedFiles) {
    TempAssets assets;
    struct Case {
        const char* file;
        synth::PcmBuffer buffer;
        const char* name;
        int channels;
        int frequency;
        int samples;
    };
    const Case cases[] = {
        {"clips/tone_440.wav", synth::Tone(440.0f, 2.0f), "tone_440", 1, 44100, 88200},
        {"clips/stereo.wav", synth::Tone(1000.0f, 0.5f, 0.8f, {48000, 2}), "stereo", 2, 48000, 24000},
        {"clips/drums.wav", synth::DrumLoop(8.0f), "drums", 1, 44100, 352800},
        {"clips/voice_selka_01.wav", synth::Voice(3.5f, {22050, 1}), "voice_selka_01", 1, 22050, 77175},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        assets.Write(c.file, c.buffer);
        std::string error;
        AudioClipRef clip = AudioClip::Load(c.file, &error);
        ASSERT_TRUE(clip) << error;
        EXPECT_EQ(clip->name(), c.name);
        EXPECT_EQ(clip->channels(), c.channels);
        EXPECT_EQ(clip->frequency(), c.frequency);
        EXPECT_EQ(clip->samples(), c.samples);
        EXPECT_FLOAT_EQ(clip->length(), static_cast<float>(c.samples) / c.frequency);
        ASSERT_EQ(clip->data().size(), c.buffer.samples.size());
        // What comes back is what was written, within one 16-bit step, channel for channel.
        float worst = 0.0f;
        for (std::size_t i = 0; i < c.buffer.samples.size(); ++i)
            worst = std::max(worst, std::abs(clip->data()[i] - c.buffer.samples[i]));
        EXPECT_LE(worst, 1.0f / 32768.0f);
    }
}

TEST(AudioClip, StereoFramesKeepTheirChannels) {
    TempAssets assets;
    synth::PcmBuffer buffer{44100, 2, {0.5f, -0.25f, 0.125f, -0.75f, 0.0f, 1.0f}};
    assets.Write("clips/pairs.wav", buffer);
    AudioClipRef clip = AudioClip::Load("clips/pairs.wav");
    ASSERT_TRUE(clip);
    ASSERT_EQ(clip->samples(), 3);
    EXPECT_NEAR(clip->Sample(0, 0), 0.5f, 1e-4f);
    EXPECT_NEAR(clip->Sample(0, 1), -0.25f, 1e-4f);
    EXPECT_NEAR(clip->Sample(1, 1), -0.75f, 1e-4f);
    EXPECT_NEAR(clip->Sample(2, 1), 1.0f, 1e-4f);
}

TEST(AudioClip, LoadsOnceAndUnloadDropsOnlyUnusedClips) {
    TempAssets assets;
    assets.Write("clips/a.wav", synth::Tone(440.0f, 0.1f));
    assets.Write("clips/b.wav", synth::Tone(660.0f, 0.1f));
    const std::size_t before = AudioClip::cachedCount();

    AudioClipRef a = AudioClip::Load("clips/a.wav");
    ASSERT_TRUE(a);
    EXPECT_EQ(AudioClip::Load("clips/./a.wav"), a) << "the same file is decoded once";
    AudioClipRef b = AudioClip::Load("clips/b.wav");
    ASSERT_TRUE(b);
    EXPECT_EQ(AudioClip::cachedCount(), before + 2);

    b.reset();
    Assets::UnloadUnusedAssets(); // through the engine's hook, as a scene change would
    EXPECT_EQ(AudioClip::cachedCount(), before + 1);
    EXPECT_EQ(AudioClip::Load("clips/a.wav"), a) << "a held clip stays cached";
    EXPECT_EQ(a->samples(), 4410);
}

TEST(AudioClip, UndecodableFileIsNamedWithTheReason) {
    TempAssets assets;
    std::ofstream(assets.Path("clips/garbage.wav"), std::ios::binary) << "RIFF? not really a wave file at all";
    std::ofstream(assets.Path("clips/empty.wav"), std::ios::binary);
    for (const char* file : {"clips/garbage.wav", "clips/empty.wav", "clips/missing.wav"}) {
        SCOPED_TRACE(file);
        ScopedLogCapture log;
        std::string error;
        EXPECT_FALSE(AudioClip::Load(file, &error));
        const std::string prefix = "Cannot decode audio clip '" + assets.Path(file) + "': ";
        ASSERT_EQ(error.rfind(prefix, 0), 0u) << error;
        EXPECT_GT(error.size(), prefix.size()) << "sndfile's reason follows the file";
        EXPECT_TRUE(log.sink().lines().empty()) << "the caller took the message";

        EXPECT_FALSE(AudioClip::Load(file));
        ASSERT_EQ(log.sink().lines().size(), 1u);
        EXPECT_EQ(log.sink().lines()[0].level, LogLevel::Error);
        EXPECT_EQ(log.sink().lines()[0].text, error);
    }
}

TEST(AudioClip, PathLeavingTheAssetFolderIsRefused) {
    TempAssets assets;
    assets.Write("outside.wav", synth::Tone(440.0f, 0.1f)); // reachable only by climbing out of clips/
    for (const char* path : {"../outside.wav", "clips/../../outside.wav", "/tmp/outside.wav", ""}) {
        SCOPED_TRACE(path);
        std::string error;
        EXPECT_FALSE(AudioClip::Load(path, &error));
        EXPECT_EQ(error, "Audio clip '" + std::string(path) + "': the path leaves the asset folder");
    }
}

TEST(AudioClip, FromPcmRejectsABrokenLayout) {
    EXPECT_FALSE(AudioClip::FromPcm("odd", 2, 44100, {0.1f, 0.2f, 0.3f}));
    EXPECT_FALSE(AudioClip::FromPcm("none", 0, 44100, {}));
    EXPECT_FALSE(AudioClip::FromPcm("rate", 1, 0, {0.1f}));
    AudioClipRef clip = AudioClip::FromPcm("ok", 2, 8000, {0.1f, 0.2f, 0.3f, 0.4f});
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->samples(), 2);
    EXPECT_FLOAT_EQ(clip->length(), 2.0f / 8000.0f);
}

// Builds one object with an AudioSource whose fields are given; error holds the failure.
std::unique_ptr<SceneObject> BuildSource(const nlohmann::json& fields, std::string& error) {
    nlohmann::json objects = nlohmann::json::array(
        {{{"name", "Narrator"}, {"components", {{{"type", "AudioSource"}, {"fields", fields}}}}}});
    LoadContext context("scenes/page1.json");
    std::vector<std::unique_ptr<SceneObject>> built;
    if (!SceneBuilder::BuildTrees(objects, context, built, error)) return nullptr;
    return std::move(built.front());
}

std::string FieldText(const AudioSource& source, const char* field) {
    const FieldInfo* info = TypeOf<AudioSource>().FindField(field);
    return info ? info->text(static_cast<const Component*>(&source)) : "<no field>";
}

TEST(AudioClipField, SceneFileNamesTheClipByPath) {
    TempAssets assets;
    assets.Write("clips/voice_selka_01.wav", synth::Voice(0.5f));
    std::string error;
    auto object = BuildSource({{"clip", "clips/voice_selka_01.wav"}, {"volume", 0.25}, {"loop", true}}, error);
    ASSERT_TRUE(object) << error;
    auto* source = object->GetComponent<AudioSource>();
    ASSERT_TRUE(source);
    ASSERT_TRUE(source->clip);
    EXPECT_EQ(source->clip, AudioClip::Load("clips/voice_selka_01.wav"));
    EXPECT_EQ(FieldText(*source, "clip"), "voice_selka_01");
    EXPECT_EQ(FieldText(*source, "volume"), "0.25");
    EXPECT_TRUE(source->loop);

    auto empty = BuildSource({{"clip", nullptr}}, error);
    ASSERT_TRUE(empty) << error;
    EXPECT_FALSE(empty->GetComponent<AudioSource>()->clip);
    EXPECT_EQ(FieldText(*empty->GetComponent<AudioSource>(), "clip"), "null");
}

TEST(AudioClipField, BadValuesFailTheLoadNamingTheField) {
    TempAssets assets;
    std::ofstream(assets.Path("clips/broken.wav"), std::ios::binary) << "not audio";
    const std::string place = "scenes/page1.json: object 'Narrator', component 'AudioSource', field 'clip': ";
    struct Case {
        nlohmann::json value;
        std::string expectedStart;
    };
    const Case cases[] = {
        {"clips/broken.wav", place + "Cannot decode audio clip '" + assets.Path("clips/broken.wav") + "': "},
        {"clips/nope.wav", place + "Cannot decode audio clip '" + assets.Path("clips/nope.wav") + "': "},
        {"../secrets.wav", place + "Audio clip '../secrets.wav': the path leaves the asset folder"},
        {12, place + "expected a clip path or null, got "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.dump());
        std::string error;
        EXPECT_FALSE(BuildSource({{"clip", c.value}}, error));
        EXPECT_EQ(error.rfind(c.expectedStart, 0), 0u) << error;
    }
    std::string error;
    EXPECT_FALSE(BuildSource({{"volume", "loud"}}, error));
    EXPECT_EQ(error, "scenes/page1.json: object 'Narrator', component 'AudioSource', field 'volume': expected a "
                     "number, got a string");
}

} // namespace
} // namespace engine::test
