// Spectral flux: the rise between consecutive spectra, and that it marks the hits of a drum
// loop as a beat detector needs.

#include "engine/audio/AudioSource.h"
#include "engine/audio/FrequencyAnalysis.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "tests/engine/audio/AudioTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <span>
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
        // Long enough for the eight-lane sum and its tail: 12 bins rise by 2, 7 fall by 1.
        {"long",
         std::vector<float>(19, 0.0f),
         {-1, 2, 2, -1, 2, 2, -1, 2, 2, -1, 2, 2, -1, 2, 2, -1, 2, 2, -1},
         24.0f},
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

// Plays the drum loop and keeps, per frame, the flux of the whole spectrum and of its low and
// high bands. A hat is broadband noise: summed over all bins its flux comes close to a kick's,
// so the bands are what tell the two apart.
class AudioDrumFlux : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;
    static constexpr float kBeat = 0.5f; // 120 BPM
    static constexpr int kBeats = 8;
    static constexpr std::size_t kLowBins = 24;   // up to ~520 Hz: the kick's body
    static constexpr std::size_t kHighFrom = 186; // from ~4 kHz: the hat's hiss

    struct Sample {
        float time, all, low, high;
    };

    void SetUp() override {
        std::string file = assets.Write("clips/drums.flac", synth::DrumLoop(kBeats * kBeat));
        auto* source = SceneObject::Create("Drums")->AddComponent<AudioSource>();
        source->clip = AudioClip::Load(file);
        ASSERT_TRUE(source->clip);
        source->Play();
        SpectralFlux all, low, high;
        std::vector<float> spectrum(1024);
        const std::span<const float> bins(spectrum);
        while (source->isPlaying()) {
            ASSERT_TRUE(source->GetSpectrumData(spectrum, 0, FftWindow::BlackmanHarris));
            samples.push_back({source->time(), all.Push(bins), low.Push(bins.first(kLowBins)),
                               high.Push(bins.subspan(kHighFrom))});
            world.Step(kFrame);
        }
        ASSERT_GT(samples.size(), 200u);
    }

    // The strongest sample of a kind in (from, to] of song time.
    Sample Strongest(float from, float to, float Sample::*kind) const {
        Sample best{0, 0, 0, 0};
        for (const Sample& s : samples)
            if (s.time > from && s.time <= to && s.*kind > best.*kind) best = s;
        return best;
    }

    TempAssets assets;
    World world;
    std::vector<Sample> samples;
};

TEST_F(AudioDrumFlux, RisesAtEachKickAndHatAndStaysLowBetween) {
    // The window ends at the playhead, so a hit shows within the 2048 frames (46 ms) after it.
    for (int beat = 1; beat < kBeats; ++beat) {
        SCOPED_TRACE(beat);
        const float kick = beat * kBeat, hat = kick + kBeat / 2;
        const float atKick = Strongest(kick, kick + 0.05f, &Sample::all).all;
        const float atHat = Strongest(hat, hat + 0.05f, &Sample::all).all;
        // From well into each hit's decay up to the next hit.
        const float quiet = std::max(Strongest(kick + 0.11f, hat - 0.01f, &Sample::all).all,
                                     Strongest(hat + 0.11f, kick + kBeat - 0.01f, &Sample::all).all);
        EXPECT_GT(atKick, 10.0f * quiet) << "kick " << atKick << ", quiet " << quiet;
        EXPECT_GT(atHat, 10.0f * quiet) << "hat " << atHat << ", quiet " << quiet;
    }
}

TEST_F(AudioDrumFlux, KickLivesInTheLowBinsAndHatInTheHighOnes) {
    for (int beat = 1; beat < kBeats; ++beat) {
        SCOPED_TRACE(beat);
        const float kick = beat * kBeat, hat = kick + kBeat / 2;
        const Sample atKick = Strongest(kick, kick + 0.05f, &Sample::low);
        const Sample atHat = Strongest(hat, hat + 0.05f, &Sample::high);
        EXPECT_GT(atKick.low, 20.0f * atKick.high)
            << "at the kick: low " << atKick.low << ", high " << atKick.high;
        EXPECT_GT(atHat.high, 20.0f * atHat.low)
            << "at the hat: high " << atHat.high << ", low " << atHat.low;
        EXPECT_GT(atKick.low, 20.0f * Strongest(hat, hat + 0.05f, &Sample::low).low)
            << "the hat has no low end";
        EXPECT_GT(atHat.high, 20.0f * Strongest(kick, kick + 0.05f, &Sample::high).high)
            << "the kick has no hiss";
    }
}

} // namespace
} // namespace engine::test
