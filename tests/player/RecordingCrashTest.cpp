// Kills a window recording at random moments: what it recorded up to its last save is on disk as a
// whole script that plays back, never a cut line nor nothing at all.

#include "player/Script.h"

#include "tests/engine/platform/PlatformTestSupport.h"
#include "tests/helpers/ChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <random>
#include <sys/wait.h>
#include <thread>

#ifndef STORYBOOK_HELPER_record_writer
#error "the build passes the record_writer helper's path as STORYBOOK_HELPER_record_writer"
#endif

namespace player {
namespace {
namespace fs = std::filesystem;

TEST(RecordingCrash, AKilledRecordingLeavesAWholeScript) {
    engine::test::TempDir dir;
    const fs::path file = dir / "rec.session";
    std::mt19937 random(20270103u);
    std::uniform_int_distribution<int> delayUs(0, 40000);
    int longest = 0;
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        engine::test::Child writer = engine::test::StartChild(STORYBOOK_HELPER_record_writer, file.string());
        ASSERT_GT(writer.pid, 0);
        const bool ready = engine::test::ReadByte(writer.out) == 'R';
        if (ready) std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        ::kill(writer.pid, SIGKILL);
        int status = 0;
        ::waitpid(writer.pid, &status, 0);
        ::close(writer.out);
        ASSERT_TRUE(ready) << "record_writer stopped before recording";
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "record_writer exited by itself";

        std::string error;
        auto script = LoadScript(file.string(), error);
        ASSERT_TRUE(script) << error;
        ASSERT_FALSE(script->lines.empty());
        // Keys k0, k1, ... in order, then the closing wait.
        const std::size_t keys = script->lines.size() - 1;
        for (std::size_t i = 0; i < keys; ++i) {
            const ScriptLine& line = script->lines[i];
            ASSERT_EQ(line.verb, "key");
            ASSERT_EQ(line.args, std::vector<std::string>{"k" + std::to_string(i)});
        }
        EXPECT_EQ(script->lines.back().verb, "wait");
        EXPECT_GE(script->lines.back().time, keys == 0 ? 0.0 : script->lines[keys - 1].time);
        longest = std::max(longest, static_cast<int>(keys));
    }
    EXPECT_GT(longest, 0) << "no round lived to its first save after the start";
}

} // namespace
} // namespace player
