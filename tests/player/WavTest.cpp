// `storybook play --wav`: the mix of a short session holds its clips where the session plays
// them: silence until the page is found, the page's ambience from then on (the clip itself, at
// its volume and place), and a second clip coming in with the tap.

#include "player/Session.h"

#include "tests/engine/audio/MixTestSupport.h"
#include "tests/engine/platform/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

namespace player {
namespace {

using engine::test::ReadSound;
using engine::test::Sound;

TEST(WavMix, HoldsEachClipFromTheMomentTheSessionPlaysIt) {
    engine::test::TempDir dir;
    const std::string script = (dir / "mix.session").string(), wav = (dir / "mix.wav").string();
    engine::test::WriteText(script, "0.5 arcamera 0 2.5 -3.5\n+0 page show ZV4_VolleyballBook\n"
                                    "1 tap\n1.6 expect playing AudioAmbient\n");
    std::ostringstream out, err;
    ASSERT_EQ(
        RunCommandLine({"play", script, "--assets", STORYBOOK_ASSETS, "--start", "ARBook", "--wav", wav}, out,
                       err, ""),
        kExitPassed)
        << out.str() << err.str();

    const Sound mix = ReadSound(wav);
    ASSERT_EQ(mix.rate, 48000);
    ASSERT_EQ(mix.channels, 2);
    EXPECT_NEAR(static_cast<double>(mix.frames()) / mix.rate, 1.6, 0.05) << "as long as the session";
    const Sound beach = ReadSound(std::string(STORYBOOK_ASSETS) + "/clips/Ambient_Beach_8s.flac");
    ASSERT_GT(beach.rate, 0);

    // Silent until the page is found; the ambience starts in the frame that finds it.
    std::size_t onset = 0;
    while (onset < mix.frames() && std::abs(mix.samples[onset * 2]) < 1e-4f &&
           std::abs(mix.samples[onset * 2 + 1]) < 1e-4f)
        ++onset;
    const double onsetSeconds = static_cast<double>(onset) / mix.rate;
    EXPECT_GT(onsetSeconds, 0.45);
    EXPECT_LT(onsetSeconds, 0.6);

    // From there to the tap, each channel is the beach clip (at the mix's rate) times one gain:
    // what is left over once that is taken out is next to nothing. After the tap, another clip
    // is there too. The clip may have started part of a sample before the onset found.
    const double step = static_cast<double>(beach.rate) / mix.rate;
    auto clipAt = [&](double frame) {
        const auto i = static_cast<std::size_t>(frame);
        const double f = frame - static_cast<double>(i);
        return beach.samples[i * beach.channels] * (1 - f) + beach.samples[(i + 1) * beach.channels] * f;
    };
    auto residual = [&](std::size_t from, std::size_t to, int channel, double& gain) {
        double best = 1.0;
        for (double lead = 0.0; lead < 1.0; lead += 0.05) {
            double dot = 0, clipEnergy = 0, mixEnergy = 0;
            for (std::size_t i = from; i < to; ++i) {
                const double c = clipAt((static_cast<double>(i - onset) + lead) * step);
                const double m = mix.samples[i * 2 + channel];
                dot += c * m;
                clipEnergy += c * c;
                mixEnergy += m * m;
            }
            const double left = (mixEnergy - dot * dot / clipEnergy) / mixEnergy;
            if (left < best) best = left, gain = dot / clipEnergy;
        }
        return best;
    };
    const auto at = [&](double seconds) { return static_cast<std::size_t>(seconds * mix.rate); };
    for (int channel = 0; channel < 2; ++channel) {
        double gain = 0, gainAfter = 0;
        EXPECT_LT(residual(onset, at(0.98), channel, gain), 1e-3) << channel;
        EXPECT_GT(gain, 0.2) << channel;
        EXPECT_LE(gain, 1.0) << channel;
        EXPECT_GT(residual(at(1.05), at(1.55), channel, gainAfter), 0.05)
            << "a second clip after the tap: " << channel;
    }
}

} // namespace
} // namespace player
