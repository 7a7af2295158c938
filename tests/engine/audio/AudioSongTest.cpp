// The generated songs: their recipe entries, that their layers add to the drum loop without
// moving its hits, and that their length and layout are the recipe's.

#include "engine/audio/Synth.h"
#include "engine/audio/SynthRecipe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace engine::test {
namespace {

// Hands back the parser's error text, empty on success. Errors begin with "r.json", the name
// passed here in place of a real file.
std::string ParseSong(const char* text, synth::Recipe& recipe) {
    return synth::ParseRecipe(nlohmann::json::parse(text), "r.json", recipe);
}

TEST(AudioSong, RecipeEntriesReadTheirLayers) {
    synth::Recipe recipe;
    ASSERT_EQ(ParseSong(R"({"clips": [
        {"name": "Plain", "kind": "song", "seconds": 2},
        {"name": "Full", "kind": "song", "seconds": 3, "bpm": 140, "frequency": 98, "bass": 0.5, "pad": 0.2,
         "noise": 0.05, "seed": 4, "channels": 2, "sampleRate": 44100}]})",
                        recipe),
              "");
    const synth::RecipeClip& plain = recipe.clips[0];
    EXPECT_EQ(plain.kind, synth::ClipKind::Song);
    // The root note is read from the "frequency" key, as the 98 of the second clip shows. Plain
    // sets none of the layer keys, so these four values are the defaults.
    EXPECT_EQ(plain.song.root, 110.0f);
    EXPECT_EQ(plain.song.bass, 0.3f);
    EXPECT_EQ(plain.song.pad, 0.15f);
    EXPECT_EQ(plain.song.noise, 0.0f);
    const synth::RecipeClip& full = recipe.clips[1];
    EXPECT_EQ(full.song.root, 98.0f);
    EXPECT_EQ(full.song.bass, 0.5f);
    EXPECT_EQ(full.song.noise, 0.05f);
    EXPECT_EQ(full.bpm, 140.0f);
    const synth::PcmBuffer pcm = synth::Render(full);
    // 3 s at the clip's own 44100 Hz is 132300 frames, however many channels there are.
    EXPECT_EQ(pcm.frames(), 3 * 44100);
    EXPECT_EQ(pcm.channels, 2);
    EXPECT_EQ(pcm.samples, synth::Render(full).samples) << "the same recipe makes the same sound";

    // Pairs of recipe text and the whole expected message. Settings are checked against the clip's
    // kind: "amplitude" is known but not for a song, "pad" not for drums. The frequency case
    // relies on the default sample rate being at most 16000, an eighth of which is 2000 and so not
    // below the limit.
    const char* bad[][2] = {
        {R"({"clips": [{"name": "a", "kind": "song", "seconds": 1, "amplitude": 0.5}]})",
         "r.json: clip 1 ('a'): 'amplitude' is not a setting of a song clip"},
        {R"({"clips": [{"name": "a", "kind": "song", "seconds": 1, "pad": 2}]})",
         "r.json: clip 1 ('a'): 'pad' must be from 0 to 1, got 2"},
        {R"({"clips": [{"name": "a", "kind": "song", "seconds": 1, "frequency": 2000}]})",
         "r.json: clip 1 ('a'): 'frequency' must be below an eighth of the sample rate"},
        {R"({"clips": [{"name": "a", "kind": "drums", "seconds": 1, "pad": 0.1}]})",
         "r.json: clip 1 ('a'): 'pad' is not a setting of a drums clip"},
    };
    for (const auto& c : bad) {
        synth::Recipe r;
        EXPECT_EQ(ParseSong(c[0], r), c[1]);
    }
}

// Energy of a stretch of a mono buffer.
double Energy(const std::vector<float>& s, int rate, double from, double to) {
    double sum = 0.0;
    // Both ends are cut down to whole samples and the end is excluded: 2.45 s at 22050 Hz stops
    // before sample 54022. Nothing clamps the range, so it must lie inside the buffer. The sum is
    // not divided by the length, so compare stretches of equal duration.
    for (int i = static_cast<int>(from * rate); i < static_cast<int>(to * rate); ++i)
        sum += static_cast<double>(s[static_cast<std::size_t>(i)]) * s[static_cast<std::size_t>(i)];
    return sum;
}

TEST(AudioSong, LayersSitUnderTheDrumsWithoutMovingTheHits) {
    const int rate = 22050;
    // Length, tempo, rate and seed match those of the songs below; otherwise the hits could differ
    // for reasons unrelated to the layers.
    const synth::PcmBuffer drums = synth::DrumLoop(8.0f, 120.0f, {rate, 1}, 9);
    const synth::PcmBuffer bare = synth::Song(8.0f, 120.0f, {110.0f, 0.0f, 0.0f, 0.0f}, {rate, 1}, 9);
    ASSERT_EQ(bare.samples.size(), drums.samples.size());
    // With the layers at zero, what remains is the drum loop at 0.8 of its level. The step of 97
    // does not divide the 11025 samples of a beat, so the samples looked at fall at different
    // places in the beats.
    for (std::size_t i = 0; i < drums.samples.size(); i += 97)
        EXPECT_NEAR(bare.samples[i], 0.8f * drums.samples[i], 1e-6f) << "no layers: the loop alone";

    const synth::PcmBuffer full = synth::Song(8.0f, 120.0f, {110.0f, 0.4f, 0.3f, 0.05f}, {rate, 1}, 9);
    float peak = 0.0f;
    for (float v : full.samples)
        peak = std::max(peak, std::abs(v));
    // Loop and layers at these levels, 0.8 + 0.4 + 0.3 + 0.05, could add up past full scale, so
    // the mix has to be held to 0.95. The small extra allows for float rounding.
    EXPECT_LE(peak, 0.95f + 1e-6f);
    // Between the hits the layers are heard; each hit still stands out of the 40 ms before it.
    EXPECT_GT(Energy(full.samples, rate, 2.3, 2.45), 20.0 * Energy(bare.samples, rate, 2.3, 2.45));
    // Beat 0 is left out because the 40 ms before it would begin at a negative index. The last
    // beat, at 7.5 s, ends its stretch at 7.54, inside the 8 s buffer.
    for (int beat = 1; beat < 16; ++beat) {
        // At 120 beats per minute a beat lasts 60 / 120 = 0.5 s.
        const double t = beat * 0.5;
        EXPECT_GT(Energy(full.samples, rate, t, t + 0.04), 2.0 * Energy(full.samples, rate, t - 0.04, t))
            << t;
    }
}

} // namespace
} // namespace engine::test
