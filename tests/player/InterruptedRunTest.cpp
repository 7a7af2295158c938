// A run stopped by Ctrl-C or a kill request while its outputs stream leaves none of their temporary
// files behind, and still ends as the signal ends a process.

#include "tests/engine/platform/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#ifndef STORYBOOK_PROGRAM
#error "the build passes the storybook program's path as STORYBOOK_PROGRAM"
#endif

extern char** environ;

namespace {
namespace fs = std::filesystem;

pid_t StartPlayer(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

std::vector<std::string> TempsIn(const fs::path& folder) {
    std::vector<std::string> temps;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".tmp") temps.push_back(entry.path().filename().string());
    return temps;
}

TEST(InterruptedRun, ASignalLeavesNoTemporaryFiles) {
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        engine::test::TempDir dir;
        engine::test::WriteText(dir / "build/build.json", R"({"scenes": ["scenes/First.json"]})");
        engine::test::WriteText(dir / "build/scenes/First.json", R"({"objects": [{"name": "A"}]})");
        // Hours of sound to mix: the run is still going when the signal comes.
        engine::test::WriteText(dir / "long.session", "0.1 expect scene First\n14000 wait\n");
        const pid_t player = StartPlayer({STORYBOOK_PROGRAM, "play", (dir / "long.session").string(),
                                          "--assets", (dir / "build").string(), "--log",
                                          (dir / "run.log").string(), "--wav", (dir / "run.wav").string()});
        ASSERT_GT(player, 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (TempsIn(dir.path()).size() < 2 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const std::size_t streaming = TempsIn(dir.path()).size();
        ::kill(player, signal);
        int status = 0;
        ::waitpid(player, &status, 0);
        ASSERT_EQ(streaming, 2u) << "the run did not open both outputs";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_EQ(TempsIn(dir.path()), std::vector<std::string>{});
        EXPECT_FALSE(fs::exists(dir / "run.log"));
        EXPECT_FALSE(fs::exists(dir / "run.wav"));
    }
}

} // namespace
