// A turn of the head made with the mouse in the window plays back along the path it took: what
// the reticle swept over (and a pause in the turn) is there in the replay, not only where the
// turn ended.

#include "player/WindowTurns.h"

#include "player/Script.h"

#include "tests/engine/platform/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace player {
namespace {
namespace fs = std::filesystem;

// The yaw a replay of the recorded `look` lines holds at time t: each turns evenly over its
// seconds from where the head was.
double ReplayedYaw(const Script& script, double t) {
    double yaw = 0.0;
    for (const ScriptLine& line : script.lines) {
        if (line.verb != "look" || line.time > t) continue;
        const double target = line.Number(1);
        const double seconds = line.args.size() > 2 ? line.Number(2) : 0.0;
        yaw = seconds > 0.0 && t < line.time + seconds ? yaw + (target - yaw) * (t - line.time) / seconds
                                                       : target;
    }
    return yaw;
}

Script RecordTurn(const std::function<float(double)>& yawAt, double seconds) {
    engine::test::TempDir dir;
    const fs::path file = dir / "turn.session";
    Recording recording;
    std::string error;
    EXPECT_TRUE(recording.Open(file.string(), Options{}, error)) << error;
    TurnRecording turn;
    turn.Begin(0.0);
    int frame = 1;
    for (; frame / 60.0 < seconds; ++frame)
        turn.Move(frame / 60.0, 0.0f, yawAt(frame / 60.0), recording);
    turn.End(frame / 60.0, 0.0f, yawAt(frame / 60.0), recording);
    EXPECT_EQ(recording.Close(frame / 60.0), "");
    auto script = LoadScript(file.string(), error);
    EXPECT_TRUE(script) << error << "\n" << engine::test::ReadText(file);
    return script ? *script : Script{};
}

TEST(WindowTurns, ASweepOutAndBackPlaysBackThroughItsFarEnd) {
    // Out to 100 degrees in half a second and back to where it began.
    const Script script =
        RecordTurn([](double t) { return static_cast<float>(100.0 - std::abs(t - 0.5) * 200.0); }, 1.0);
    EXPECT_NEAR(ReplayedYaw(script, 0.25), 50.0, 12.0);
    EXPECT_NEAR(ReplayedYaw(script, 0.5), 100.0, 12.0);
    EXPECT_NEAR(ReplayedYaw(script, 0.75), 50.0, 12.0);
    EXPECT_NEAR(ReplayedYaw(script, 2.0), 0.0, 0.5);
}

TEST(WindowTurns, APauseInATurnIsAPauseInTheReplay) {
    // Still for 0.6 s with the button held, then a quick turn to 90 degrees.
    const Script script = RecordTurn(
        [](double t) { return t < 0.6 ? 0.0f : static_cast<float>(std::min(90.0, (t - 0.6) * 450.0)); }, 1.0);
    EXPECT_NEAR(ReplayedYaw(script, 0.5), 0.0, 0.5);
    EXPECT_NEAR(ReplayedYaw(script, 0.9), 90.0, 12.0);
    EXPECT_NEAR(ReplayedYaw(script, 1.5), 90.0, 0.5);
}

} // namespace
} // namespace player
