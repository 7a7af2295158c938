// Spectral flux: the rise between consecutive spectra, and that it marks the kicks of a drum
// loop as a beat detector needs.

#include "engine/audio/AudioSource.h"
#include "engine/audio/Spectrum.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "tests/engine/audio/AudioTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine::test {
namespace {

TEST(AudioSpectralFlux, SumsOnlyTheRises) {
    struct Case {
        const char* name;
        std::vector<float> previous, current;
        float flux;
    };
    const Case cases[] = {
        {"rises and falls", {1, 2, 3, 4}, {2, 1, 5, 4}, 3.0f},
        {"all falling", {5, 5, 5}, {1, 2, 3}, 0.0f},
        {"from silence", {0, 0, 0}, {0.5f, 0.25f, 0.25f}, 1.0f},
        {"unchanged", {0.3f, 0.7f}, {0.3f, 0.7f}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(SpectralFlux::Between(c.previous, c.current), c.flux);
    }
}

TEST(AudioSpectralFlux, PushComparesWithTheLastSpectrum) {
    SpectralFlux flux;
    const std::vector<float> a{1, 1, 1}, b{2, 0, 1}, c{0, 3, 1}, wide{9, 9, 9, 9};
    EXPECT_EQ(flux.Push(a), 0.0f) << "nothing to compare the first with";
    EXPECT_FLOAT_EQ(flux.Push(b), 1.0f);
    EXPECT_FLOAT_EQ(flux.Push(c), 3.0f);
    EXPECT_EQ(flux.Push(wide), 0.0f) << "a new size starts over";
    EXPECT_EQ(flux.Push(wide), 0.0f);
    flux.Reset();
    EXPECT_EQ(flux.Push(c), 0.0f);
}

TEST(AudioSpectralFlux, DrumLoopFluxRisesAtEachKick) {
    TempAssets assets;
    World world;
    constexpr float kFrame = 1.0f / 60.0f;
    constexpr float kBeat = 0.5f; // 120 BPM
    constexpr int kBeats = 8;
    std::string file = assets.Write("clips/drums.wav", synth::DrumLoop(kBeats * kBeat));
    auto* source = SceneObject::Create("Drums")->AddComponent<AudioSource>();
    source->clip = AudioClip::Load(file);
    ASSERT_TRUE(source->clip);
    source->Play();

    struct Sample {
        float time, flux;
    };
    std::vector<Sample> samples;
    SpectralFlux flux;
    std::vector<float> spectrum(1024);
    while (source->isPlaying()) {
        ASSERT_TRUE(source->GetSpectrumData(spectrum, 0, FftWindow::BlackmanHarris));
        samples.push_back({source->time(), flux.Push(spectrum)});
        world.Step(kFrame);
    }
    ASSERT_GT(samples.size(), 200u);

    // The window ends at the playhead, so a kick shows within the 2048 frames (46 ms) after it.
    auto strongest = [&](float from, float to) {
        float best = 0.0f;
        for (const Sample& s : samples)
            if (s.time > from && s.time <= to) best = std::max(best, s.flux);
        return best;
    };
    for (int beat = 1; beat < kBeats; ++beat) {
        SCOPED_TRACE(beat);
        const float kick = beat * kBeat;
        const float atKick = strongest(kick, kick + 0.05f);
        // Everything from well into the kick's decay up to the next kick, the off-beat hat included.
        const float between = strongest(kick + 0.1f, kick + kBeat);
        EXPECT_GT(atKick, 3.0f * between) << "kick " << atKick << ", between " << between;
    }
}

} // namespace
} // namespace engine::test
