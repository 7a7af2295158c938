// `expect state` in a session script, over a small build with animators.

#include "player/Session.h"

#include "tests/engine/platform/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

namespace player {
namespace {

using engine::test::WriteText;

// Runs a whole session from the command line over a build written to a temporary folder, then
// compares the exit code and the complete output. The script asks for animator states at set
// times, and each line of it becomes one numbered EXPECT line telling what was found. Failed
// expectations do not stop the session; they are counted and turn the exit code into kExitFailed.
TEST(AnimVerb, ExpectStateReadsTheFirstLayer) {
    engine::test::TempDir dir;
    WriteText(dir / "build/build.json", R"({"scenes": ["scenes/Stage.json"]})");
    WriteText(dir / "build/scenes/Stage.json", R"({"objects": [
        {"name": "Hero", "components": [{"type": "Animator", "fields": {"controller": "Hero"}}]},
        {"name": "Sleeper", "active": false,
         "components": [{"type": "Animator", "fields": {"controller": "Hero"}}]},
        {"name": "Plain"},
        {"name": "Bare", "components": [{"type": "Animator"}]}]})");
    // Idle blends into Walk from 0.25 s to 0.5 s.
    WriteText(dir / "build/animators/Hero.json", R"({"layers": [
        {"name": "Base", "states": [{"name": "Idle", "length": 0.5}, {"name": "Walk", "loop": true}],
         "transitions": [{"from": "Idle", "to": "Walk", "exitTime": 0.5, "duration": 0.5}]},
        {"name": "Upper", "states": [{"name": "Walk"}]}]})");
    WriteText(dir / "t.session", "0 expect state Hero Idle\n"
                                 "0 expect state Hero Base.Idle\n"
                                 "0 expect state Hero Walk\n"
                                 "0.4 expect state Hero Walk\n"
                                 "1 expect state Hero Walk\n"
                                 "1 expect state Sleeper Idle\n"
                                 "1 expect state Nobody Idle\n"
                                 "1 expect state Plain Idle\n"
                                 "1 expect state Bare Idle\n");
    // Results, failures included, go to out. The error stream stays empty because the session
    // itself ran properly.
    std::ostringstream out, err;
    const int code = RunCommandLine(
        {"play", (dir / "t.session").string(), "--assets", (dir / "build").string()}, out, err, "");
    EXPECT_EQ(code, kExitFailed);
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(out.str(), "Scene 'Stage' loaded (build index 0)\n"
                         "EXPECT ok 1: 'Hero' is in state 'Idle'\n"
                         "EXPECT ok 2: 'Hero' is in state 'Idle'\n"
                         "EXPECT FAILED 3: 'Hero' is in state 'Idle'\n"
                         "EXPECT FAILED 4: 'Hero' is in state 'Idle' (blending to 'Walk')\n"
                         "EXPECT ok 5: 'Hero' is in state 'Walk'\n"
                         "EXPECT ok 6: 'Sleeper' is in state 'Idle'\n"
                         "EXPECT FAILED 7: no object named 'Nobody'\n"
                         "EXPECT FAILED 8: 'Plain' has no animator\n"
                         "EXPECT FAILED 9: the animator on 'Bare' has no controller\n"
                         "4 passed, 5 failed\n");
}

} // namespace
} // namespace player
