// Kills a process in the middle of saving its preferences, over and over, and checks that the file
// always holds one whole record.

#include "engine/core/Log.h"
#include "engine/platform/Preferences.h"
#include "tests/engine/platform/PlatformTestSupport.h"
#include "tests/engine/platform/PrefsSaverRecord.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#ifndef STORYBOOK_HELPER_prefs_saver
#error "the build passes the prefs_saver helper's path as STORYBOOK_HELPER_prefs_saver"
#endif

extern char** environ;

namespace engine {
namespace {
namespace fs = std::filesystem;

struct Saver {
    pid_t pid = -1;
    int out = -1; // the helper's stdout
};

Saver StartSaver(const fs::path& file) {
    Saver saver;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return saver;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    std::string program = STORYBOOK_HELPER_prefs_saver;
    std::string arg = file.string();
    char* argv[] = {program.data(), arg.data(), nullptr};
    if (::posix_spawn(&saver.pid, program.c_str(), &actions, nullptr, argv, environ) != 0) saver.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    saver.out = fds[0];
    return saver;
}

// Blocks until the helper writes a byte; 0 when it ended first.
char ReadByte(int fd) {
    char c = 0;
    while (::read(fd, &c, 1) < 0 && errno == EINTR) {
    }
    return c;
}

TEST(PreferencesCrash, KilledWhileSavingLeavesTheOldOrTheNewRecord) {
    test::TempDir dir;
    const fs::path file = dir / "prefs.json";
    std::mt19937 random(20240611u);
    std::uniform_int_distribution<int> delayUs(0, 20000);

    int lastSeq = -1;
    int advanced = 0;
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Saver saver = StartSaver(file);
        ASSERT_GT(saver.pid, 0);
        // Kill only once it is in its save loop. The first run, and every other one after, also wait
        // for a save to have returned: that record or a newer one must then be found.
        const bool waitForSave = round % 2 == 0;
        const bool ready = ReadByte(saver.out) == 'R' && (!waitForSave || ReadByte(saver.out) == 'S');
        if (ready) std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        ::kill(saver.pid, SIGKILL);
        int status = 0;
        ::waitpid(saver.pid, &status, 0);
        ::close(saver.out);
        ASSERT_TRUE(ready) << "prefs_saver stopped before saving";
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "prefs_saver exited by itself";

        ScopedLogCapture log;
        Preferences prefs = Preferences::Open(file);
        ASSERT_TRUE(log.sink().lines().empty()) << log.sink().lines()[0].text;
        ASSERT_TRUE(prefs.HasKey("seq"));
        const int seq = prefs.GetInt("seq", -1);
        const std::string payload = prefs.GetString("payload");
        ASSERT_EQ(payload, test::PayloadFor(seq));
        ASSERT_EQ(prefs.GetInt("check", -1), test::CheckFor(payload));
        ASSERT_GE(seq, lastSeq);
        if (waitForSave) {
            EXPECT_GT(seq, lastSeq) << "a save that returned was lost";
        }
        advanced += seq > lastSeq;
        lastSeq = seq;
    }
    RecordProperty("rounds_with_new_records", advanced);
    EXPECT_GE(advanced, 100) << "half the rounds saw a save return, each a newer record";
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find(".corrupt"), std::string::npos) << entry.path();
}

} // namespace
} // namespace engine
