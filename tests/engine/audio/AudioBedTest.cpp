// Generated beds and effects: ambience that loops without a dip, bursts that die away, whistles.

#include "engine/audio/AudioClip.h"
#include "engine/audio/Synth.h"
#include "engine/scene/Assets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

namespace engine {
namespace {

// RMS of each 50 ms window of a mono loop played round twice, windows taken across the seam too.
std::vector<double> LoopWindows(const std::vector<float>& mono, int rate) {
    const std::size_t window = static_cast<std::size_t>(rate / 20), n = mono.size();
    std::vector<double> levels;
    for (std::size_t start = 0; start < n; start += window / 2) {
        double energy = 0.0;
        for (std::size_t i = 0; i < window; ++i) {
            const float s = mono[(start + i) % n];
            energy += static_cast<double>(s) * s;
        }
        levels.push_back(10.0 * std::log10(energy / static_cast<double>(window) + 1e-20));
    }
    return levels;
}

// How far the quietest window sits under the clip's median, in dB.
double DeepestDip(const std::vector<float>& mono, int rate) {
    std::vector<double> levels = LoopWindows(mono, rate);
    const double quietest = *std::min_element(levels.begin(), levels.end());
    std::nth_element(levels.begin(), levels.begin() + static_cast<std::ptrdiff_t>(levels.size() / 2),
                     levels.end());
    return levels[levels.size() / 2] - quietest;
}

TEST(AudioBed, AmbienceLoopsAtItsOwnLevelAcrossTheSeam) {
    struct Case {
        synth::AmbienceLayers layers;
    };
    const Case cases[] = {
        {{220.0f, 0.1f, 0.3f, 0, 800.0f}},  // a level bed
        {{165.0f, 0.05f, 0.4f, 3, 500.0f}}, // waves: three swells
        {{196.0f, 0.3f, 0.0f, 2, 500.0f}},  // the chord alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "swells " << c.layers.swells << " noise " << c.layers.noise);
        const synth::PcmBuffer bed = synth::Ambience(6.0f, c.layers, {22050, 1}, 11);
        ASSERT_EQ(bed.frames(), 6 * 22050);
        EXPECT_LT(DeepestDip(bed.samples, bed.sampleRate), 9.0);
        // The seam itself: the last sample and the first are neighbours in the waveform.
        const float last = bed.samples.back(), first = bed.samples.front();
        float step = 0.0f;
        for (std::size_t i = 1; i < bed.samples.size(); ++i)
            step = std::max(step, std::abs(bed.samples[i] - bed.samples[i - 1]));
        EXPECT_LE(std::abs(first - last), step + 1e-6f) << "no bigger jump at the seam than inside the clip";
        float peak = 0.0f;
        for (float s : bed.samples)
            peak = std::max(peak, std::abs(s));
        EXPECT_GT(peak, 0.05f);
        EXPECT_LE(peak, 0.95f);
    }
}

// The ambience the scenes loop under their shows (not the music, which has its own beats).
TEST(AudioBed, CommittedAmbienceClipsLoopWithoutADip) {
    const std::string previousRoot = Assets::root();
    Assets::SetRoot(STORYBOOK_ASSETS);
    const std::filesystem::path clips = std::filesystem::path(STORYBOOK_ASSETS) / "clips";
    int checked = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(clips)) {
        const std::string name = entry.path().stem().string();
        if (!name.starts_with("Ambient_") || name.find("Music") != std::string::npos) continue;
        SCOPED_TRACE(name);
        std::string error;
        const AudioClipRef clip = AudioClip::Load(
            std::filesystem::relative(entry.path(), STORYBOOK_ASSETS).generic_string(), &error);
        ASSERT_TRUE(clip) << error;
        std::vector<float> mono(static_cast<std::size_t>(clip->samples()));
        for (std::size_t i = 0; i < mono.size(); ++i)
            mono[i] = clip->data()[i * static_cast<std::size_t>(clip->channels())];
        EXPECT_LT(DeepestDip(mono, clip->frequency()), 9.0) << "a window far under the clip's usual level";
        ++checked;
    }
    EXPECT_GE(checked, 4);
    Assets::SetRoot(previousRoot);
    AudioClip::UnloadUnused();
}

TEST(AudioBed, BurstRisesToItsPeakAndDiesAwayToSilence) {
    const synth::PcmBuffer bang = synth::Burst(1.0f, 400.0f, 90.0f, 0.005f, 0.7f, {22050, 1}, 3);
    ASSERT_EQ(bang.frames(), 22050);
    float peak = 0.0f;
    std::size_t peakAt = 0;
    for (std::size_t i = 0; i < bang.samples.size(); ++i)
        if (std::abs(bang.samples[i]) > peak) peak = std::abs(bang.samples[i]), peakAt = i;
    EXPECT_FLOAT_EQ(peak, 0.7f);
    EXPECT_LT(peakAt, 22050u / 5) << "a bang is loudest at its start";
    EXPECT_EQ(bang.samples.back(), 0.0f) << "ends on silence";

    const synth::PcmBuffer whoosh = synth::Burst(1.0f, 700.0f, 3000.0f, 0.8f, 0.5f, {22050, 1}, 3);
    auto energy = [&](const synth::PcmBuffer& b, double from, double to) {
        double e = 0.0;
        for (auto i = static_cast<std::size_t>(from * 22050); i < static_cast<std::size_t>(to * 22050); ++i)
            e += static_cast<double>(b.samples[i]) * b.samples[i];
        return e;
    };
    EXPECT_GT(energy(whoosh, 0.6, 0.9), 4.0 * energy(whoosh, 0.0, 0.3)) << "a whoosh swells towards its end";
}

TEST(AudioBed, WhistlesAreHeardOnlyWhenAsked) {
    const synth::PcmBuffer none = synth::Whistles(3.0f, 3000.0f, 8000.0f, 0, 0.4f, {22050, 1}, 5);
    EXPECT_TRUE(std::all_of(none.samples.begin(), none.samples.end(), [](float s) { return s == 0.0f; }));
    const synth::PcmBuffer calls = synth::Whistles(3.0f, 3000.0f, 8000.0f, 3, 0.4f, {22050, 1}, 5);
    float peak = 0.0f;
    for (float s : calls.samples)
        peak = std::max(peak, std::abs(s));
    EXPECT_GT(peak, 0.3f);
    EXPECT_LE(peak, 0.95f);
}

} // namespace
} // namespace engine
