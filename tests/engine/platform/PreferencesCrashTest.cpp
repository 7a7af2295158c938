// Kills a process in the middle of saving its preferences, over and over, and checks that the file
// always holds one whole record: a bare save loop, and the app playing the journey's scene changes.

#include "engine/core/Log.h"
#include "engine/platform/FileSystem.h"
#include "engine/platform/Preferences.h"
#include "tests/engine/platform/JourneySaverLegs.h"
#include "tests/engine/platform/PlatformTestSupport.h"
#include "tests/engine/platform/PrefsSaverRecord.h"
#include "tests/helpers/ChildProcess.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#ifndef STORYBOOK_HELPER_prefs_saver
#error "the build passes the prefs_saver helper's path as STORYBOOK_HELPER_prefs_saver"
#endif
#ifndef STORYBOOK_HELPER_journey_saver
#error "the build passes the journey_saver helper's path as STORYBOOK_HELPER_journey_saver"
#endif

namespace engine {
namespace {
namespace fs = std::filesystem;

using Saver = test::Child;

Saver StartSaver(std::string program, const fs::path& file) {
    return test::StartChild(std::move(program), file.string());
}

using test::ReadByte;
using test::ReadRest;

TEST(PreferencesCrash, KilledWhileSavingLeavesTheOldOrTheNewRecord) {
    test::TempDir dir;
    const fs::path file = dir / "prefs.json";
    std::mt19937 random(20240611u);
    std::uniform_int_distribution<int> delayUs(0, 20000);

    int lastSeq = -1;
    int advanced = 0;
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Saver saver = StartSaver(STORYBOOK_HELPER_prefs_saver, file);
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

// Two processes on one data folder (two windows of the app) save the same file at once, and both
// are killed at random moments: the file is always one whole record of one of them, never empty
// or torn, and a store opened while one saver lives leaves that saver's temporary file alone.
TEST(PreferencesCrash, TwoSaversOnOneFileKilledAtRandomLeaveAWholeRecord) {
    test::TempDir dir;
    const fs::path file = dir / "prefs.json";
    std::mt19937 random(20270103u);
    std::uniform_int_distribution<int> delayUs(0, 20000);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Saver first = StartSaver(STORYBOOK_HELPER_prefs_saver, file);
        Saver second = StartSaver(STORYBOOK_HELPER_prefs_saver, file);
        ASSERT_GT(first.pid, 0);
        ASSERT_GT(second.pid, 0);
        const bool ready = ReadByte(first.out) == 'R' && ReadByte(second.out) == 'R' &&
                           ReadByte(first.out) == 'S' && ReadByte(second.out) == 'S';
        if (ready) std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        // One is killed first; a store opened meanwhile must not take the living one's file away.
        ::kill(first.pid, SIGKILL);
        ::waitpid(first.pid, nullptr, 0);
        {
            ScopedLogCapture quiet;
            Preferences::Open(file);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random) / 4));
        ::kill(second.pid, SIGKILL);
        int status = 0;
        ::waitpid(second.pid, &status, 0);
        ::close(first.out);
        ::close(second.out);
        ASSERT_TRUE(ready) << "a prefs_saver stopped before saving";
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "prefs_saver exited by itself";

        ScopedLogCapture log;
        Preferences prefs = Preferences::Open(file);
        ASSERT_TRUE(log.sink().lines().empty()) << log.sink().lines()[0].text;
        ASSERT_TRUE(prefs.HasKey("seq"));
        const std::string payload = prefs.GetString("payload");
        ASSERT_EQ(payload, test::PayloadFor(prefs.GetInt("seq", -1)));
        ASSERT_EQ(prefs.GetInt("check", -1), test::CheckFor(payload));
        for (const auto& entry : fs::directory_iterator(dir.path()))
            ASSERT_EQ(entry.path(), file) << "left after the next start";
    }
}

// Kills journey_saver, which plays the journey's scene changes in the app and saves its progress
// through the app's saved record, at chosen moments, eight rounds each: inside a leg's save, while
// an activity plays or the loading scene leads back to the book, and inside the save after such a
// round trip. Each round starts on the folder the last one left, as the next start of the app would.
TEST(PreferencesCrash, KilledDuringTheJourneysSceneChangesKeepsTheLastSavedProgress) {
    test::TempDir dir;
    const fs::path file = dir / Preferences::kFileName;
    std::mt19937 random(20251226u);
    // A save (write, two syncs, rename) takes well under a millisecond to a few on a test machine.
    std::uniform_int_distribution<int> inSaveUs(0, 3000);
    std::uniform_int_distribution<int> inLegUs(0, 60000);

    int lastLeg = -1; // the leg of the record on disk, -1 before the first
    int tempsLeft = 0;
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Saver saver = StartSaver(STORYBOOK_HELPER_journey_saver, dir.path());
        ASSERT_GT(saver.pid, 0);
        const int where = round % 3; // 0: first save, 1: after it, 2: second save
        bool ready = ReadByte(saver.out) == 'R' && ReadByte(saver.out) == 'C';
        if (ready && where > 0) ready = ReadByte(saver.out) == 'S';
        if (ready && where == 2) ready = ReadByte(saver.out) == 'C';
        if (ready)
            std::this_thread::sleep_for(
                std::chrono::microseconds(where == 1 ? inLegUs(random) : inSaveUs(random)));
        ::kill(saver.pid, SIGKILL);
        int status = 0;
        ::waitpid(saver.pid, &status, 0);
        // What may be on disk follows from what the helper said before it died, not from how far it
        // got in the sleep: every 'C' began a save, every 'S' saw one return.
        const std::string said = ready ? "RC" + std::string(where > 0 ? "S" : "") +
                                             std::string(where == 2 ? "C" : "") + ReadRest(saver.out)
                                       : "";
        ::close(saver.out);
        ASSERT_TRUE(ready) << "journey_saver stopped before its kill point";
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "journey_saver exited by itself";
        const int begun = static_cast<int>(std::count(said.begin(), said.end(), 'C'));
        const int returned = static_cast<int>(std::count(said.begin(), said.end(), 'S'));
        ASSERT_LE(returned, begun) << said;

        // Only the file and the dead saver's temporary file may be there, and the next start clears
        // the latter.
        const fs::path temp = fs::path(file).concat("." + std::to_string(saver.pid) + ".tmp");
        for (const auto& entry : fs::directory_iterator(dir.path()))
            ASSERT_TRUE(entry.path() == file || entry.path() == temp) << entry.path();
        tempsLeft += fs::exists(fs::symlink_status(temp));
        ScopedLogCapture log;
        Preferences prefs = Preferences::Open(file);
        ASSERT_TRUE(log.sink().lines().empty()) << log.sink().lines()[0].text;
        EXPECT_FALSE(fs::exists(fs::symlink_status(temp))) << "the next start left the temporary file";

        // The round's legs continue after the record's: its saves are legs lastLeg+1 ... in order.
        const int newestReturned = lastLeg + returned;
        const int newestBegun = lastLeg + begun;
        if (!prefs.HasKey("CurrentScene")) {
            ASSERT_EQ(newestReturned, -1) << "a save that returned was lost";
            continue;
        }
        const int leg = prefs.GetInt("CurrentSceneNumber", -1);
        ASSERT_GE(leg, newestReturned) << "a save that returned was lost";
        ASSERT_LE(leg, newestBegun) << "a record from a leg that never began";
        EXPECT_EQ(prefs.GetInt("CurrentScene"), static_cast<int>(test::JourneyLegScene(leg)));
        EXPECT_EQ(prefs.GetInt("DataFormatVersion"), 1);
        EXPECT_EQ(prefs.GetInt("isFirstTime"), 1);
        lastLeg = leg;
    }
    RecordProperty("kills_that_left_a_temporary_file", tempsLeft);
}

} // namespace
} // namespace engine
