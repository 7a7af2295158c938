// Decoding clips from the asset folder, the clip cache, and clip fields in scene files.

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/scene/SceneFile.h"
#include "tests/engine/audio/AudioTestSupport.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace engine::test {
namespace {

// Each case is written out as a file and loaded back, so the expected numbers follow from the
// generator's duration and rate. The sample count is per channel: stereo.flac lasts 0.5 s at 48000
// Hz, giving 24000 samples although its data holds 48000 floats.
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
        {"clips/stereo.flac", synth::Tone(1000.0f, 0.5f, 0.8f, {48000, 2}), "stereo", 2, 48000, 24000},
        {"clips/drums.flac", synth::DrumLoop(8.0f, 120.0f, {22050, 1}), "drums", 1, 22050, 176400},
        {"clips/VO_Selka_01.wav", synth::Voice(3.5f, {22050, 1}), "VO_Selka_01", 1, 22050, 77175},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        assets.Write(c.file, c.buffer);
        std::string error;
        AudioClipRef clip = AudioClip::Load(c.file, &error);
        // The assertion ends the whole test, not just this case, because the lines below
        // dereference the clip.
        ASSERT_TRUE(clip) << error;
        EXPECT_EQ(clip->name(), c.name);
        EXPECT_EQ(clip->channels(), c.channels);
        EXPECT_EQ(clip->frequency(), c.frequency);
        EXPECT_EQ(clip->samples(), c.samples);
        // The cast keeps the division in floating point. VO_Selka_01 gives 77175 / 22050 = 3.5 s,
        // where integer division would yield 3.
        EXPECT_FLOAT_EQ(clip->length(), static_cast<float>(c.samples) / c.frequency);
        // Sizes must match before the loop, which indexes the clip's data by the buffer's length
        // and would run past the end of a shorter decode.
        ASSERT_EQ(clip->data().size(), c.buffer.samples.size());
        // What comes back is what was written, within 16-bit rounding, channel for channel.
        float worst = 0.0f;
        // Keeping only the largest difference means a bad decode fails once instead of once per
        // sample.
        for (std::size_t i = 0; i < c.buffer.samples.size(); ++i)
            worst = std::max(worst, std::abs(clip->data()[i] - c.buffer.samples[i]));
        EXPECT_LE(worst, kPcm16Tolerance);
    }
}

TEST(AudioClip, StereoFramesKeepTheirChannels) {
    TempAssets assets;
    // Six interleaved values over two channels make three frames. Sample takes the frame first and
    // then the channel, so Sample(1, 1) is the value at index 1 * 2 + 1 = 3, which is -0.75. All
    // the values differ, so swapped channels or a shifted frame would show.
    synth::PcmBuffer buffer{44100, 2, {0.5f, -0.25f, 0.125f, -0.75f, 0.0f, 1.0f}};
    assets.Write("clips/pairs.flac", buffer);
    AudioClipRef clip = AudioClip::Load("clips/pairs.flac");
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
    // The cache count is static and not owned by this test, so later checks compare against this
    // baseline rather than against fixed totals.
    const std::size_t before = AudioClip::cachedCount();

    AudioClipRef a = AudioClip::Load("clips/a.wav");
    ASSERT_TRUE(a);
    // A different spelling of the path has to reach the same cache entry. The count of before + 2
    // below confirms it, since three loads add only two clips.
    EXPECT_EQ(AudioClip::Load("clips/./a.wav"), a) << "the same file is decoded once";
    AudioClipRef b = AudioClip::Load("clips/b.wav");
    ASSERT_TRUE(b);
    EXPECT_EQ(AudioClip::cachedCount(), before + 2);

    // This gives up the test's only handle to the second clip while the first stays held, so the
    // unload has one clip to drop and one to keep.
    b.reset();
    Assets::UnloadUnusedAssets(); // through the engine's hook, as a scene change would
    EXPECT_EQ(AudioClip::cachedCount(), before + 1);
    EXPECT_EQ(AudioClip::Load("clips/a.wav"), a) << "a held clip stays cached";
    // Reading through the old handle after the unload shows that its data survived: 0.1 s at 44100
    // Hz is 4410 samples.
    EXPECT_EQ(a->samples(), 4410);
}

TEST(AudioClip, FailuresNameTheFileAndTheirKind) {
    TempAssets assets;
    std::ofstream(assets.Path("clips/garbage.wav"), std::ios::binary)
        << "RIFF? not really a wave file at all";
    std::ofstream(assets.Path("clips/empty.flac"), std::ios::binary);
    // A FLAC cut off half-way: its header promises more frames than follow.
    assets.Write("clips/cut.flac", synth::Voice(2.0f));
    std::filesystem::resize_file(assets.Path("clips/cut.flac"),
                                 std::filesystem::file_size(assets.Path("clips/cut.flac")) / 2);
    std::filesystem::create_directories(assets.Path("clips/folder.wav"));
    ASSERT_EQ(::mkfifo(assets.Path("clips/fifo.wav").c_str(), 0644), 0);
    // Eight channels whose header claims 2^30 frames (32 GB of floats): refused before decoding.
    assets.Write("clips/huge.flac", synth::PcmBuffer{48000, 8, std::vector<float>(48000 * 8, 0.0f)});
    {
        std::fstream huge(assets.Path("clips/huge.flac"), std::ios::binary | std::ios::in | std::ios::out);
        // STREAMINFO's last 36 bits of the word at byte 18 are the total frame count.
        unsigned char word[8];
        huge.seekg(18);
        huge.read(reinterpret_cast<char*>(word), 8);
        word[3] &= 0xf0; // 2^30 = 0x0_4000_0000
        word[4] = 0x40;
        word[5] = word[6] = word[7] = 0;
        huge.seekp(18);
        huge.write(reinterpret_cast<const char*>(word), 8);
    }

    struct Case {
        const char* file;
        ClipLoadFailure failure;
        std::string start;
    };
    const Case cases[] = {
        {"clips/garbage.wav", ClipLoadFailure::Undecodable,
         "Cannot decode audio clip '" + assets.Path("clips/garbage.wav") + "': "},
        {"clips/empty.flac", ClipLoadFailure::Undecodable,
         "Cannot decode audio clip '" + assets.Path("clips/empty.flac") + "': "},
        {"clips/cut.flac", ClipLoadFailure::Undecodable,
         "Cannot decode audio clip '" + assets.Path("clips/cut.flac") + "': "},
        {"clips/missing.wav", ClipLoadFailure::NotFound,
         "Audio clip '" + assets.Path("clips/missing.wav") + "': no such file"},
        {"clips/folder.wav", ClipLoadFailure::NotFound,
         "Audio clip '" + assets.Path("clips/folder.wav") + "': a folder, not a sound file"},
        {"clips/fifo.wav", ClipLoadFailure::NotFound,
         "Audio clip '" + assets.Path("clips/fifo.wav") + "': a FIFO, not a sound file"},
        {"clips/huge.flac", ClipLoadFailure::Undecodable,
         "Cannot decode audio clip '" + assets.Path("clips/huge.flac") + "': it decodes to 32768 MB"},
        {"../outside.wav", ClipLoadFailure::PathRefused,
         "Audio clip '../outside.wav': the path leaves the asset folder"},
        {"clips/../../outside.wav", ClipLoadFailure::PathRefused,
         "Audio clip 'clips/../../outside.wav': the path leaves the asset folder"},
        {"/tmp/outside.wav", ClipLoadFailure::PathRefused,
         "Audio clip '/tmp/outside.wav': the path leaves the asset folder"},
        {"", ClipLoadFailure::PathRefused, "Audio clip '': the path leaves the asset folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ScopedLogCapture log;
        ClipLoadResult result = AudioClip::TryLoad(c.file);
        EXPECT_FALSE(result.clip);
        EXPECT_EQ(result.failure, c.failure);
        ASSERT_EQ(result.error.rfind(c.start, 0), 0u) << result.error;
        if (c.failure == ClipLoadFailure::Undecodable) {
            EXPECT_GT(result.error.size(), c.start.size()) << "the reason follows the file";
        }
        EXPECT_TRUE(log.sink().lines().empty()) << "the caller took the message";

        EXPECT_FALSE(AudioClip::Load(c.file));
        ASSERT_EQ(log.sink().lines().size(), 1u);
        EXPECT_EQ(log.sink().lines()[0].level, LogLevel::Error);
        EXPECT_EQ(log.sink().lines()[0].text, result.error);
    }
}

// A float file holding NaN or infinity would carry it into the mix, where the limiter spreads it
// over every source: such samples are silence, said once per clip.
TEST(AudioClip, SamplesThatAreNotNumbersAreReplacedAtDecodeWithOneWarning) {
    TempAssets assets;
    const std::string file = assets.Path("clips/nan.wav");
    SF_INFO info{};
    info.samplerate = 8000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
    ASSERT_NE(out, nullptr);
    const float samples[] = {0.25f, NAN, -0.5f, INFINITY, -INFINITY, 0.125f};
    ASSERT_EQ(sf_writef_float(out, samples, 6), 6);
    sf_close(out);

    ScopedLogCapture log;
    AudioClipRef clip = AudioClip::Load("clips/nan.wav");
    ASSERT_TRUE(clip);
    EXPECT_EQ(std::vector<float>(clip->data().begin(), clip->data().end()),
              (std::vector<float>{0.25f, 0.0f, -0.5f, 0.0f, 0.0f, 0.125f}));
    EXPECT_EQ(clip->replacedSamples(), 3u);
    ASSERT_EQ(log.sink().lines().size(), 1u);
    EXPECT_EQ(log.sink().lines()[0].text,
              "Audio clip '" + file + "': 3 samples that are not numbers were replaced by silence");
}

// Three values cannot be split evenly over two channels, and zero channels or a zero frequency
// would leave a division by zero in the sample count or length. The valid clip has 4 / 2 = 2
// samples per channel.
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
    // This name and the object and component names above make up the prefix of load errors, so
    // kPlace has to change together with them.
    LoadContext context("scenes/page1.json");
    std::vector<std::unique_ptr<SceneObject>> built;
    if (!SceneBuilder::BuildTrees(objects, context, built, error)) return nullptr;
    // One object went in, so the front element is the whole result, and ownership passes to the
    // caller.
    return std::move(built.front());
}

std::string FieldText(const AudioSource& source, const char* field) {
    const FieldInfo* info = TypeOf<AudioSource>().FindField(field);
    // An unknown field name yields a marker text, so the comparison fails readably instead of
    // dereferencing null.
    return info ? info->text(static_cast<const Component*>(&source)) : "<no field>";
}

const std::string kPlace = "scenes/page1.json: object 'Narrator', component 'AudioSource', field ";

TEST(AudioClipField, SceneFileSetsTheSourceAndReadsItsState) {
    TempAssets assets;
    World world;
    assets.Write("clips/VO_Selka_01.flac", synth::Voice(1.0f));
    std::string error;
    auto built = BuildSource({{"clip", "clips/VO_Selka_01.flac"},
                              {"volume", 0.25},
                              {"pitch", 2},
                              {"loop", true},
                              {"priority", 0},
                              {"playOnAwake", false},
                              {"mute", true}},
                             error);
    ASSERT_TRUE(built) << error;
    auto* source = built->GetComponent<AudioSource>();
    ASSERT_TRUE(source);
    // The scene load and a direct load share one cached clip, so the handles compare equal.
    EXPECT_EQ(source->clip, AudioClip::Load("clips/VO_Selka_01.flac"));
    // A clip field reads back as the clip's name, not the path that was loaded. isPlaying and time
    // were not in the scene data and show their state before playback.
    const std::pair<const char*, const char*> expected[] = {
        {"clip", "VO_Selka_01"}, {"volume", "0.25"},     {"pitch", "2"},
        {"loop", "true"},        {"priority", "0"},      {"playOnAwake", "false"},
        {"mute", "true"},        {"isPlaying", "false"}, {"time", "0"},
    };
    for (const auto& [field, text] : expected)
        EXPECT_EQ(FieldText(*source, field), text) << field;

    // Attach takes over the object and leaves built empty, so the component is fetched again from
    // the returned object.
    SceneObject* object = world.Attach(std::move(built), world.persistentScene());
    source = object->GetComponent<AudioSource>();
    EXPECT_FALSE(source->isPlaying()) << "playOnAwake is off";
    source->Play();
    // Time advances by 2 * 0.125 * 2 = 0.5 s. That stays inside the 1 s clip, so looping does not
    // wrap it, and mute does not stop the clock.
    world.Run(2, 0.125f);
    EXPECT_EQ(FieldText(*source, "isPlaying"), "true");
    EXPECT_EQ(FieldText(*source, "time"), "0.5") << "two frames of 0.125 s at pitch 2";

    // An explicit null is a valid value that leaves the source without a clip, unlike a wrong type
    // such as a number.
    auto empty = BuildSource({{"clip", nullptr}}, error);
    ASSERT_TRUE(empty) << error;
    EXPECT_FALSE(empty->GetComponent<AudioSource>()->clip);
    EXPECT_EQ(FieldText(*empty->GetComponent<AudioSource>(), "clip"), "null");
}

// A file that exists but cannot be decoded costs the source only its clip, whereas a missing file
// or refused path fails the whole load.
TEST(AudioClipField, UndecodableClipIsReportedOnceAndTheSourceStaysSilent) {
    TempAssets assets;
    World world;
    std::ofstream(assets.Path("clips/broken.flac"), std::ios::binary) << "fLaC, or so it says";
    // The capture opens before the build and lasts through Play and three frames, so a message
    // repeated on every frame would break the count of one.
    ScopedLogCapture log;
    std::string error;
    auto built = BuildSource({{"clip", "clips/broken.flac"}, {"loop", true}}, error);
    ASSERT_TRUE(built) << "the rest of the scene still loads: " << error;
    SceneObject* object = world.Attach(std::move(built), world.persistentScene());
    auto* source = object->GetComponent<AudioSource>();
    EXPECT_FALSE(source->clip);
    EXPECT_TRUE(source->loop) << "the other fields still load";
    source->Play();
    world.Run(3, 0.125f);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->time(), 0.0f);
    // Filling the buffer with ones first proves that the call wrote the zeros rather than leaving
    // the buffer untouched.
    std::vector<float> spectrum(1024, 1.0f);
    EXPECT_TRUE(source->GetSpectrumData(spectrum));
    EXPECT_EQ(*std::max_element(spectrum.begin(), spectrum.end()), 0.0f);

    ASSERT_EQ(log.sink().lines().size(), 1u);
    EXPECT_EQ(log.sink().lines()[0].level, LogLevel::Error);
    const std::string start =
        kPlace + "'clip': Cannot decode audio clip '" + assets.Path("clips/broken.flac") + "': ";
    EXPECT_EQ(log.sink().lines()[0].text.rfind(start, 0), 0u) << log.sink().lines()[0].text;
}

TEST(AudioClipField, BadPathsAndValuesFailTheLoadNamingTheField) {
    TempAssets assets;
    struct Case {
        nlohmann::json fields;
        std::string error;
    };
    const Case cases[] = {
        {{{"clip", "clips/nope.flac"}},
         kPlace + "'clip': Audio clip '" + assets.Path("clips/nope.flac") + "': no such file"},
        {{{"clip", "../secrets.wav"}},
         kPlace + "'clip': Audio clip '../secrets.wav': the path leaves the asset folder"},
        {{{"clip", 12}}, kPlace + "'clip': expected a clip path or null, got an integer"},
        {{{"volume", "loud"}}, kPlace + "'volume': expected a number, got a string"},
        {{{"isPlaying", true}}, kPlace + "'isPlaying': is read-only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields.dump());
        ScopedLogCapture log;
        std::string error;
        EXPECT_FALSE(BuildSource(c.fields, error));
        // These messages are compared in full, since none of them ends in a decoder's own reason.
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(log.sink().lines().empty()) << "the load's error is the one message";
    }
}

} // namespace
} // namespace engine::test
