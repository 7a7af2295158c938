// Recipes of generated clips, and that the clips committed under assets/clips/ are what their
// recipe makes.

#include "engine/audio/AudioClip.h"
#include "engine/audio/SynthRecipe.h"
#include "tests/engine/audio/AudioTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

namespace engine::test {
namespace {

// Reads the literal as JSON first, so text that is not JSON throws from nlohmann before
// ParseRecipe runs. The fixed name "r.json" becomes the prefix of the errors the tests compare,
// and an empty result means the recipe was accepted.
std::string Parse(const char* text, synth::Recipe& recipe) {
    return synth::ParseRecipe(nlohmann::json::parse(text), "r.json", recipe);
}

TEST(AudioRecipe, ReadsClipsWithDefaultsAndOverrides) {
    synth::Recipe recipe;
    ASSERT_EQ(Parse(R"({"sampleRate": 16000, "clips": [
        {"name": "VO_Test_2s", "kind": "voice", "seconds": 2},
        {"name": "VO_Test_3s", "kind": "voice", "seconds": 3},
        {"name": "Loop", "kind": "drums", "seconds": 8, "bpm": 90, "seed": 7, "channels": 2},
        {"name": "A4", "kind": "tone", "seconds": 0.5, "frequency": 440, "amplitude": 0.25, "sampleRate": 8000}]})",
                    recipe),
              "");
    // The recipe text names no format, so this is the default extension, which FileName then
    // appends to the clip name.
    EXPECT_EQ(recipe.extension, ".flac");
    // Fatal on purpose: the indexing below, here and into the expected table, relies on four
    // clips.
    ASSERT_EQ(recipe.clips.size(), 4u);
    const synth::RecipeClip& vo = recipe.clips[0];
    EXPECT_EQ(synth::FileName(recipe, vo), "VO_Test_2s.flac");
    EXPECT_EQ(vo.kind, synth::ClipKind::Voice);
    // The 16000 comes from the top of the recipe. The last clip sets its own rate of 8000, which
    // wins for that clip alone.
    EXPECT_EQ(vo.format.sampleRate, 16000);
    EXPECT_EQ(vo.format.channels, 1);
    // Neither voice clip gives a seed, so the defaults have to differ between entries. An explicit
    // seed, as the third clip has, is taken as written.
    EXPECT_NE(vo.seed, recipe.clips[1].seed) << "each voice line gets its own syllables";
    EXPECT_EQ(recipe.clips[2].seed, 7u);
    EXPECT_EQ(recipe.clips[2].bpm, 90.0f);
    EXPECT_EQ(recipe.clips[2].format.channels, 2);
    EXPECT_EQ(recipe.clips[3].format.sampleRate, 8000);

    struct Expected {
        int frames, channels;
    };
    // Frames are seconds times the clip's own rate: 2 * 16000 = 32000, 3 * 16000 = 48000, 8 *
    // 16000 = 128000 and 0.5 * 8000 = 4000. The second channel of the drum clip does not double
    // its count.
    const Expected expected[] = {{32000, 1}, {48000, 1}, {128000, 2}, {4000, 1}};
    for (std::size_t i = 0; i < recipe.clips.size(); ++i) {
        synth::PcmBuffer buffer = synth::Render(recipe.clips[i]);
        EXPECT_EQ(buffer.frames(), expected[i].frames) << recipe.clips[i].name;
        EXPECT_EQ(buffer.channels, expected[i].channels) << recipe.clips[i].name;
    }
    const synth::PcmBuffer voice = synth::Render(vo);
    // Compares the floats exactly, so Render may not carry state, such as a running random
    // generator, from one call to the next.
    EXPECT_EQ(voice.samples, synth::Render(vo).samples) << "the same recipe makes the same sound";
    float peak = 0.0f;
    for (float v : voice.samples)
        peak = std::max(peak, std::abs(v));
    // A buffer of zeros would pass the length and repeatability checks above; this is the one that
    // demands audible sound.
    EXPECT_GT(peak, 0.1f);
}

TEST(AudioRecipe, RejectsWhatWouldMakeABadClip) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {R"([])", "r.json: expected {\"clips\": [...]}"},
        {R"({"clips": [], "rate": 8000})", "r.json: unknown key 'rate'"},
        {R"({"clips": [], "format": "mp3"})", "r.json: 'format' must be \"flac\" or \"wav\""},
        {R"({"clips": [], "sampleRate": 100})", "r.json: 'sampleRate' must be from 8000 to 192000"},
        {R"({"clips": [{"kind": "voice", "seconds": 1}]})", "r.json: clip 1: 'name' (text) is required"},
        {R"({"clips": [{"name": "../up", "kind": "voice", "seconds": 1}]})",
         "r.json: clip 1: 'name' may hold only letters, digits, '_' and '-'"},
        {R"({"clips": [{"name": "a", "kind": "speech", "seconds": 1}]})",
         "r.json: clip 1 ('a'): 'kind' must be tone, drums, voice, song, ambience, burst or whistles, got "
         "'speech'"},
        {R"({"clips": [{"name": "a", "kind": "voice"}]})", "r.json: clip 1 ('a'): 'seconds' is required"},
        {R"({"clips": [{"name": "a", "kind": "voice", "seconds": 0}]})",
         "r.json: clip 1 ('a'): 'seconds' must be above 0 and at most 600, got 0"},
        {R"({"clips": [{"name": "a", "kind": "voice", "seconds": "2"}]})",
         "r.json: clip 1 ('a'): 'seconds' must be a number"},
        {R"({"clips": [{"name": "a", "kind": "voice", "seconds": 1, "bpm": 120}]})",
         "r.json: clip 1 ('a'): 'bpm' is not a setting of a voice clip"},
        {R"({"clips": [{"name": "a", "kind": "tone", "seconds": 1, "frequency": 11025}]})",
         "r.json: clip 1 ('a'): 'frequency' must be below half the sample rate"},
        {R"({"clips": [{"name": "a", "kind": "tone", "seconds": 1, "amplitude": 1.5}]})",
         "r.json: clip 1 ('a'): 'amplitude' must be from 0 to 1, got 1.5"},
        {R"({"clips": [{"name": "a", "kind": "drums", "seconds": 1, "seed": -1}]})",
         "r.json: clip 1 ('a'): 'seed' must be from 0 to 4294967295"},
        {R"({"clips": [{"name": "a", "kind": "burst", "seconds": 1, "to": 20000}]})",
         "r.json: clip 1 ('a'): 'to' must be above 0 and at most 11025, got 20000"},
        {R"({"clips": [{"name": "a", "kind": "burst", "seconds": 1, "attack": 2}]})",
         "r.json: clip 1 ('a'): 'attack' must be from 0 to 1, got 2"},
        {R"({"clips": [{"name": "a", "kind": "ambience", "seconds": 1, "swells": -1}]})",
         "r.json: clip 1 ('a'): 'swells' must be from 0 to 100"},
        {R"({"clips": [{"name": "a", "kind": "ambience", "seconds": 1, "to": 300}]})",
         "r.json: clip 1 ('a'): 'to' is not a setting of a ambience clip"},
        {R"({"clips": [{"name": "a", "kind": "whistles", "seconds": 1, "count": 5000}]})",
         "r.json: clip 1 ('a'): 'count' must be from 0 to 1000"},
        {R"({"clips": [{"name": "a", "kind": "voice", "seconds": 1}, {"name": "a", "kind": "tone", "seconds": 1}]})",
         "r.json: clip 2 ('a'): the name is used twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        synth::Recipe recipe;
        EXPECT_EQ(Parse(c.text, recipe), c.error);
        EXPECT_TRUE(recipe.clips.empty());
    }
}

TEST(AudioRecipe, WriteFileTakesTheFormatFromTheName) {
    TempAssets assets;
    // 0.1 s at 8000 Hz in one channel gives the 800 samples expected from both files.
    const synth::PcmBuffer tone = synth::Tone(440.0f, 0.1f, 0.5f, {8000, 1});
    for (const char* file : {"clips/a.flac", "clips/a.wav"}) {
        SCOPED_TRACE(file);
        assets.Write(file, tone);
        // Load takes the name relative to the assets folder, while WriteFile below is given the
        // full path. Reading the file back shows that what was written under that extension can be
        // decoded.
        AudioClipRef clip = AudioClip::Load(file);
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->samples(), 800);
    }
    EXPECT_EQ(synth::WriteFile(assets.Path("clips/a.mp3"), tone),
              "Cannot write '" + assets.Path("clips/a.mp3") + "': the name must end in .flac or .wav");
    // Checks just that some error text comes back, not its wording. WriteFile reports a missing
    // folder instead of creating it, so callers have to make the folder first.
    EXPECT_NE(synth::WriteFile(assets.Path("no/such/folder/a.flac"), tone), "");
}

// Someone who edits the recipe regenerates the clips (tools/audiogen/README.md); this catches
// the one who forgot.
// Every folder under clips/ may hold its own recipe, so each area of the build keeps its clips
// apart; all of them are checked.
TEST(AudioRecipe, CommittedClipsAreWhatTheRecipeMakes) {
    const std::string previousRoot = Assets::root();
    Assets::SetRoot(STORYBOOK_ASSETS);
    const std::filesystem::path clipsRoot = std::filesystem::path(STORYBOOK_ASSETS) / "clips";
    std::vector<std::filesystem::path> recipes;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(clipsRoot))
        if (entry.is_regular_file() && entry.path().filename() == "recipe.json")
            recipes.push_back(entry.path());
    ASSERT_FALSE(recipes.empty());
    for (const auto& recipePath : recipes) {
        SCOPED_TRACE(recipePath.string());
        synth::Recipe recipe;
        ASSERT_EQ(synth::ReadRecipe(recipePath.string(), recipe), "");
        EXPECT_GE(recipe.clips.size(), 1u);
        const std::string folder =
            std::filesystem::relative(recipePath.parent_path(), std::filesystem::path(STORYBOOK_ASSETS))
                .generic_string();
        for (const synth::RecipeClip& entry : recipe.clips) {
            SCOPED_TRACE(entry.name);
            std::string error;
            AudioClipRef clip = AudioClip::Load(folder + "/" + synth::FileName(recipe, entry), &error);
            ASSERT_TRUE(clip) << error;
            const synth::PcmBuffer made = synth::Render(entry);
            EXPECT_EQ(clip->frequency(), made.sampleRate);
            EXPECT_EQ(clip->channels(), made.channels);
            ASSERT_EQ(clip->data().size(), made.samples.size());
            float worst = 0.0f;
            for (std::size_t i = 0; i < made.samples.size(); ++i)
                worst = std::max(worst, std::abs(clip->data()[i] - made.samples[i]));
            EXPECT_LE(worst, kPcm16Tolerance);
        }
    }
    Assets::SetRoot(previousRoot);
    AudioClip::UnloadUnused();
}

} // namespace
} // namespace engine::test
