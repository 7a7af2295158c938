// `storybook play --wav`: the mix of the audio-mix session holds its clips at the times its lines
// play them, each where it was placed; the file does not change what the session logs; a file
// that cannot be written fails the run with one line; the book's scenes place their sounds and
// keep their peaks below the limiter.

#include "player/Session.h"
#include "tests/engine/audio/MixTestSupport.h"
#include "tests/engine/platform/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace engine::test {
namespace {

const std::string kSession = std::string(STORYBOOK_ASSETS) + "/../tests/sessions/audio-mix.session";

struct Played {
    int code = -1;
    std::string out, err;
};

Played Play(std::vector<std::string> args) {
    std::ostringstream out, err;
    Played played;
    played.code = player::RunCommandLine(args, out, err, STORYBOOK_ASSETS);
    played.out = out.str();
    played.err = err.str();
    return played;
}

TEST(WavSession, ClipsAreHeardAtTheirLinesTimesWhereTheyWerePlaced) {
    TempDir dir;
    const std::string wav = (dir / "mix.wav").string();
    const Played played = Play({"play", kSession, "--wav", wav});
    ASSERT_EQ(played.code, player::kExitPassed) << played.out << played.err;
    const Sound mix = ReadSound(wav);
    ASSERT_EQ(mix.rate, 48000);
    ASSERT_EQ(mix.channels, 2);
    EXPECT_EQ(mix.frames(), 1.8 * 48000) << "the whole session, sample for sample";

    // Per 1/60 s frame of the session: which tone is heard, in which ear. The pop (880 Hz, 0.4,
    // 2D) from its key at 0.5 s for 0.2 s in both ears; the whoosh (220 Hz, 0.4) from its key at
    // 1 s for 0.5 s, at the listener's right within its minDistance: right ear only, at sqrt 2.
    const std::size_t frame = 800;
    struct Heard {
        double pop[2], whoosh[2];
    };
    std::vector<Heard> heard;
    for (std::size_t at = 0; at + frame <= mix.frames(); at += frame) {
        Heard h{};
        for (int ear = 0; ear < 2; ++ear) {
            h.pop[ear] = ToneLevel(mix.samples, ear, at, at + frame, 880.0, mix.rate);
            h.whoosh[ear] = ToneLevel(mix.samples, ear, at, at + frame, 220.0, mix.rate);
        }
        heard.push_back(h);
    }
    ASSERT_EQ(heard.size(), 108u);
    for (std::size_t f = 0; f < heard.size(); ++f) {
        SCOPED_TRACE(testing::Message() << "frame " << f << " (" << static_cast<double>(f) / 60 << " s)");
        const bool pop = f >= 30 && f < 42, whoosh = f >= 60 && f < 90;
        for (int ear = 0; ear < 2; ++ear)
            EXPECT_NEAR(heard[f].pop[ear], pop ? 0.4 : 0.0, 0.01) << "pop, ear " << ear;
        EXPECT_NEAR(heard[f].whoosh[0], 0.0, 0.01) << "whoosh, left ear";
        EXPECT_NEAR(heard[f].whoosh[1], whoosh ? 0.4 * std::sqrt(2.0) : 0.0, 0.015) << "whoosh, right ear";
    }

    // Onsets to the sample: the first sound after silence is at its line's time, within a frame.
    auto onset = [&](double fromSeconds, int ear) {
        for (auto i = static_cast<std::size_t>(fromSeconds * mix.rate); i < mix.frames(); ++i)
            if (std::abs(mix.samples[i * 2 + ear]) > 0.02f) return static_cast<double>(i) / mix.rate;
        return -1.0;
    };
    EXPECT_NEAR(onset(0.0, 0), 0.5, 1.0 / 60);
    EXPECT_NEAR(onset(0.8, 1), 1.0, 1.0 / 60);
    EXPECT_EQ(onset(0.8, 0), -1.0) << "nothing in the left ear after the pop";
}

TEST(WavSession, WritingTheMixChangesNothingTheSessionLogs) {
    // The deck's gaze starts a voice line in the frame's first pass: a mix that reordered the
    // frame would move when that line's clock starts.
    const std::string sessions = std::string(STORYBOOK_ASSETS) + "/../tests/sessions/";
    for (const std::string& script : {kSession, sessions + "deck.session"}) {
        SCOPED_TRACE(script);
        TempDir dir;
        // Each run in a fresh data folder; lines that name a file differ by that folder only.
        const std::string first = (dir / "first").string(), second = (dir / "second").string();
        const Played plain = Play({"play", script, "--data-dir", first});
        Played recorded = Play({"play", script, "--data-dir", second, "--wav", (dir / "mix.wav").string()});
        for (std::size_t at; (at = recorded.out.find(second)) != std::string::npos;)
            recorded.out.replace(at, second.size(), first);
        EXPECT_EQ(plain.code, player::kExitPassed) << plain.out;
        EXPECT_EQ(recorded.out, plain.out);
    }
}

TEST(WavSession, AFileThatCannotBeWrittenFailsTheRunWithOneLine) {
    TempDir dir;
    const Played unopened = Play({"play", kSession, "--wav", (dir / "no/such/folder/mix.wav").string()});
    EXPECT_EQ(unopened.code, player::kExitBadInput);
    EXPECT_EQ(std::count(unopened.err.begin(), unopened.err.end(), '\n'), 1) << unopened.err;
    EXPECT_NE(unopened.err.find("--wav "), std::string::npos) << unopened.err;

    // A file that fills up part-way: the run ends, then says so and fails.
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit small = previous;
    small.rlim_cur = 64 * 1024; // a third of a second of the mix
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const Played full = Play({"play", kSession, "--wav", (dir / "full.wav").string()});
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(full.code, player::kExitFailed);
    EXPECT_NE(full.out.find("--wav " + (dir / "full.wav").string() + ": "), std::string::npos) << full.out;
    EXPECT_NE(full.out.find("6 passed, 0 failed"), std::string::npos) << "the checks themselves passed";
}

TEST(WavSession, TheBooksScenesPlaceTheirSoundsAndKeepBelowTheLimiter) {
    TempDir dir;
    // The surf is heard from the wave rolling in on the left; the dolphins' calls and spray, on
    // both sides, lie above the surf's low rumble, so the rumble alone shows where the wave is.
    const std::string surf = (dir / "surf.session").string();
    {
        std::ofstream script(surf);
        script << "# flags: --start DolphinSurfing\n1.5 wait\n";
    }
    const std::string surfWav = (dir / "surf.wav").string();
    const Played surfing = Play({"play", surf, "--wav", surfWav});
    ASSERT_EQ(surfing.code, player::kExitPassed) << surfing.out << surfing.err;
    const Sound waves = ReadSound(surfWav);
    ASSERT_GT(waves.frames(), std::size_t{48000});
    auto rumble = [&](int ear) {
        // Two one-pole low-passes at 300 Hz.
        const double k = 1.0 - std::exp(-2.0 * std::numbers::pi * 300.0 / waves.rate);
        double a = 0.0, b = 0.0, sum = 0.0;
        for (std::size_t i = 0; i < 72000; ++i) {
            a += k * (waves.samples[i * 2 + ear] - a);
            b += k * (a - b);
            if (i >= 24000) sum += b * b;
        }
        return std::sqrt(sum / 48000.0);
    };
    EXPECT_GT(rumble(0), 0.01);
    EXPECT_GT(rumble(0), 3.0 * rumble(1)) << "left " << rumble(0) << ", right " << rumble(1);

    // The volleyball page's loudest moment (the hit over Grom's voice and the music) stays
    // under the limiter's knee, so nothing of the page is bent.
    const std::string page = std::string(STORYBOOK_ASSETS) + "/../tests/sessions/ar-volleyball.session";
    const std::string pageWav = (dir / "page.wav").string();
    const Played volleyball = Play({"play", page, "--wav", pageWav});
    ASSERT_EQ(volleyball.code, player::kExitPassed) << volleyball.out;
    const Sound mix = ReadSound(pageWav);
    ASSERT_GT(mix.frames(), std::size_t{48000});
    const float peak = std::max(Peak(mix.samples, 0, 0, mix.frames()), Peak(mix.samples, 1, 0, mix.frames()));
    EXPECT_GT(peak, 0.3f) << "the page is heard";
    EXPECT_LT(peak, 0.7f);
}

} // namespace
} // namespace engine::test
