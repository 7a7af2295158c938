// The journey's mix as a listener hears it (`storybook play --wav`): from the book's volleyball
// page through volleyball, surfing and the fireworks, it never clips, no half second is
// overbearing, nothing falls silent for more than a second, and Selka's surfing line stands
// well over the surf under it; in the finale her closing speech stands over the music.

#include "player/Session.h"

#include "engine/audio/MixLevels.h"
#include "tests/engine/audio/MixTestSupport.h"
#include "tests/engine/platform/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace player {
namespace {

using engine::MeasureMix;
using engine::MixLevels;
using engine::MixLevelSettings;

TEST(JourneyMix, NeverClipsNeverOverbearsAndNeverFallsSilent) {
    engine::test::TempDir dir;
    const std::string wav = (dir / "journey.wav").string();
    std::ostringstream out, err;
    ASSERT_EQ(RunCommandLine({"play", std::string(STORYBOOK_SESSIONS) + "/journey.session", "--assets",
                              STORYBOOK_ASSETS, "--wav", wav},
                             out, err, ""),
              kExitPassed)
        << out.str() << err.str();
    const engine::test::Sound mix = engine::test::ReadSound(wav);
    ASSERT_EQ(mix.channels, 2);
    ASSERT_GT(static_cast<double>(mix.frames()) / mix.rate, 170.0) << "the whole journey";

    const MixLevels whole = MeasureMix(mix.samples, mix.channels, mix.rate);
    EXPECT_LE(whole.peakDb, -1.0 + 0.01) << "peak at most -1 dBFS";
    EXPECT_EQ(whole.clipped, 0) << "no sample at full scale";
    EXPECT_LE(whole.loudestRmsDb, -12.0) << "the loudest half second, at " << whole.loudestAt << " s";
    EXPECT_LE(whole.longestSilence, 1.0) << "digital silence from " << whole.silenceAt << " s";

    // Selka's first surfing line (58.2 s) over the surf alone just before it: the line's own
    // power is what the mix gains while she speaks.
    auto power = [&](double from, double to) {
        MixLevelSettings part{to - from, 1.0f / 32768, from, to};
        return std::pow(10.0, MeasureMix(mix.samples, mix.channels, mix.rate, part).loudestRmsDb / 10.0);
    };
    const double surf = power(50.0, 58.0), withLine = power(58.4, 64.4);
    ASSERT_GT(withLine, surf);
    EXPECT_GE(10.0 * std::log10((withLine - surf) / surf), 6.0) << "speech 6 dB over the sound under it";
}

// The closing speech starts 90 s into the finale, over the music and the fireworks.
TEST(JourneyMix, TheClosingSpeechStandsOverTheFinalesMusic) {
    engine::test::TempDir dir;
    const std::string script = (dir / "finale.session").string(), wav = (dir / "finale.wav").string();
    engine::test::WriteText(script, "100 wait\n");
    std::ostringstream out, err;
    ASSERT_EQ(
        RunCommandLine({"play", script, "--assets", STORYBOOK_ASSETS, "--start", "Fireworks", "--wav", wav},
                       out, err, ""),
        kExitPassed)
        << out.str() << err.str();
    const engine::test::Sound mix = engine::test::ReadSound(wav);
    ASSERT_EQ(mix.channels, 2);
    const MixLevels whole = MeasureMix(mix.samples, mix.channels, mix.rate);
    EXPECT_LE(whole.peakDb, -1.0 + 0.01);
    EXPECT_LE(whole.loudestRmsDb, -12.0) << "at " << whole.loudestAt << " s";
    EXPECT_LE(whole.longestSilence, 1.0) << "from " << whole.silenceAt << " s";
    auto power = [&](double from, double to) {
        MixLevelSettings part{to - from, 1.0f / 32768, from, to};
        return std::pow(10.0, MeasureMix(mix.samples, mix.channels, mix.rate, part).loudestRmsDb / 10.0);
    };
    const double music = power(70.0, 90.0), withSpeech = power(90.3, 100.0);
    ASSERT_GT(withSpeech, music);
    EXPECT_GE(10.0 * std::log10((withSpeech - music) / music), 6.0) << "speech 6 dB over the music";
}

} // namespace
} // namespace player
