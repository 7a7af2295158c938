// Levels of a mix: peak, clipped samples, the loudest window and the longest digital silence.

#include "engine/audio/MixLevels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace engine {
namespace {

constexpr int kLevelRate = 1000;

// Stereo frames: `seconds` of value on both sides.
void Append(std::vector<float>& mix, double seconds, float left, float right) {
    for (int i = 0; i < static_cast<int>(seconds * kLevelRate); ++i) {
        mix.push_back(left);
        mix.push_back(right);
    }
}

TEST(MixLevels, FindsPeakClippingLoudestStretchAndLongestSilence) {
    std::vector<float> mix;
    Append(mix, 1.0, 0.1f, -0.1f);  // 0..1 s: -20 dBFS
    Append(mix, 0.3, 0.0f, 0.0f);   // 1..1.3 s: silence
    Append(mix, 0.5, 0.5f, 0.5f);   // 1.3..1.8 s: -6 dBFS, the loudest half second
    Append(mix, 1.2, 0.0f, 1e-5f);  // 1.8..3 s: below one 16-bit step on both sides: silence
    Append(mix, 0.01, 1.0f, -0.2f); // 3..3.01 s: ten clipped samples on the left
    const MixLevels levels = MeasureMix(mix, 2, kLevelRate);
    EXPECT_NEAR(levels.peakDb, 0.0, 1e-6);
    EXPECT_EQ(levels.clipped, 10);
    EXPECT_NEAR(levels.loudestRmsDb, 20.0 * std::log10(0.5), 0.01);
    EXPECT_NEAR(levels.loudestAt, 1.3, 1e-9);
    EXPECT_NEAR(levels.longestSilence, 1.2, 1e-9);
    EXPECT_NEAR(levels.silenceAt, 1.8, 1e-9);
}

TEST(MixLevels, LooksOnlyAtThePartAskedFor) {
    std::vector<float> mix;
    Append(mix, 1.0, 0.0f, 0.0f);
    Append(mix, 1.0, 0.25f, 0.25f);
    Append(mix, 1.0, 0.9f, 0.0f);
    struct Case {
        double from, to;
        double peak, silence;
    };
    const Case cases[] = {
        {0.0, -1.0, 0.9, 1.0}, // all of it
        {0.5, 2.0, 0.25, 0.5}, // the silence cut in half, the loud part left out
        {1.0, 3.0, 0.9, 0.0},  // never silent
        {2.5, 2.5, 0.0, 0.0},  // nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << ".." << c.to);
        MixLevelSettings settings;
        settings.from = c.from;
        settings.to = c.to;
        const MixLevels levels = MeasureMix(mix, 2, kLevelRate, settings);
        if (c.peak > 0.0)
            EXPECT_NEAR(levels.peakDb, 20.0 * std::log10(c.peak), 1e-4);
        else
            EXPECT_LE(levels.peakDb, -199.0);
        EXPECT_NEAR(levels.longestSilence, c.silence, 1e-9);
    }
    // A window longer than the part: the part's own level.
    MixLevelSettings wide;
    wide.window = 5.0;
    wide.from = 1.0;
    wide.to = 2.0;
    EXPECT_NEAR(MeasureMix(mix, 2, kLevelRate, wide).loudestRmsDb, 20.0 * std::log10(0.25), 0.01);
}

} // namespace
} // namespace engine
