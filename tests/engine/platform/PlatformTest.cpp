#include "engine/platform/Platform.h"
#include "engine/core/Log.h"
#include "engine/platform/Permissions.h"
#include "engine/platform/Preferences.h"
#include "tests/engine/platform/PlatformTestSupport.h"
#include "tests/helpers/ChildProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>

#ifndef STORYBOOK_HELPER_data_folder_holder
#error "the build passes the data_folder_holder helper's path as STORYBOOK_HELPER_data_folder_holder"
#endif

namespace engine {
namespace {
namespace fs = std::filesystem;
using test::TempDir;
using test::WriteText;

class PlatformConfigure : public ::testing::Test {
protected:
    // Runs before the dir member is destroyed, so the platform lets go of the folders before they
    // are removed.
    void TearDown() override { Platform::Configure(PlatformConfig{}); }
    TempDir dir;
};

TEST_F(PlatformConfigure, SetsFoldersKindAndOpensThePreferencesThere) {
    // Must exist before Configure, which opens the store from the data folder.
    WriteText(dir / "data" / "preferences.json", R"({"format":1,"entries":{"Level":{"int":3}}})");
    // The trailing slash and the "." are spelled on purpose: data/./ has to come out as plain data
    // below. The last value grants the camera from the start.
    ASSERT_TRUE(Platform::Configure(
        PlatformConfig{dir / "assets/", dir / "data" / "." / "", PlatformKind::Android, true}));

    EXPECT_EQ(Platform::kind(), PlatformKind::Android);
    EXPECT_TRUE(Platform::IsAndroid());
    EXPECT_EQ(Platform::streamingAssetsPath(), dir / "assets" / "StreamingAssets");
    EXPECT_EQ(Platform::persistentDataPath(), dir / "data");
    EXPECT_EQ(Preferences::Current().file(), dir / "data" / "preferences.json");
    EXPECT_EQ(Preferences::Current().GetInt("Level"), 3);
    EXPECT_TRUE(Permissions::IsGranted(kCameraPermission));

    Preferences::Current().SetInt("Level", 4);
    EXPECT_TRUE(Preferences::Current().Save());
    EXPECT_EQ(Preferences::Open(dir / "data" / "preferences.json").GetInt("Level"), 4);
}

// Two instances of the app on one data folder: the second says so in one line, reads the progress
// and leaves it as the first saves it; once the first has gone (a crash too), the folder is free.
TEST_F(PlatformConfigure, ASecondInstanceOnTheDataFolderRunsWithoutSaving) {
    const fs::path data = dir / "data";
    const fs::path file = data / Preferences::kFileName;
    fs::create_directories(data);
    test::Child first = test::StartChild(STORYBOOK_HELPER_data_folder_holder, data.string());
    ASSERT_GT(first.pid, 0);
    const bool ready = test::ReadByte(first.out) == 'R';
    {
        ScopedLogCapture log;
        const bool configured = Platform::Configure(PlatformConfig{dir / "assets", data});
        Preferences::Current().SetInt("holder", 0);
        const bool saved = Preferences::Current().Save();
        ::kill(first.pid, SIGKILL);
        ::waitpid(first.pid, nullptr, 0);
        ::close(first.out);
        ASSERT_TRUE(ready) << "data_folder_holder did not start";
        EXPECT_TRUE(configured);
        EXPECT_FALSE(saved);
        ASSERT_EQ(log.sink().lines().size(), 1u);
        EXPECT_EQ(log.sink().lines()[0].text, "Another storybook is using " + data.string() +
                                                  "; this one runs without saving its progress");
    }
    EXPECT_EQ(Preferences::Open(file).GetInt("holder"), first.pid);

    ScopedLogCapture log;
    ASSERT_TRUE(Platform::Configure(PlatformConfig{dir / "assets", data}));
    EXPECT_EQ(Preferences::Current().GetInt("holder"), first.pid);
    Preferences::Current().SetInt("holder", 0);
    EXPECT_TRUE(Preferences::Current().Save());
    EXPECT_EQ(Preferences::Open(file).GetInt("holder"), 0);
    EXPECT_TRUE(log.sink().lines().empty()) << log.sink().lines()[0].text;
}

TEST_F(PlatformConfigure, CreatesAMissingDataFolderAndReportsOneThatCannotBe) {
    // Leaves out the kind and the camera grant, so the defaults are checked: desktop, not granted.
    ASSERT_TRUE(Platform::Configure(PlatformConfig{dir / "assets", dir / "new" / "data"}));
    EXPECT_TRUE(fs::is_directory(dir / "new" / "data"));
    EXPECT_EQ(Platform::kind(), PlatformKind::Desktop);
    EXPECT_FALSE(Platform::IsAndroid());
    EXPECT_FALSE(Permissions::IsGranted(kCameraPermission));

    // A regular file in the place of a parent folder makes creating blocker/data impossible.
    WriteText(dir / "blocker", "a file");
    ScopedLogCapture log;
    EXPECT_FALSE(Platform::Configure(PlatformConfig{dir / "assets", dir / "blocker" / "data"}));
    EXPECT_EQ(
        log.Count("Persistent data folder " + (dir / "blocker" / "data").string() + " could not be created"),
        1u);
    EXPECT_TRUE(Preferences::Current().file().empty()); // nothing is written into the wrong place
}

TEST_F(PlatformConfigure, UnconfiguredHasNoFoldersAndKeepsPreferencesInMemory) {
    // Configured first so that the empty configuration has folders and a store to clear.
    ASSERT_TRUE(Platform::Configure(PlatformConfig{dir / "assets", dir / "data"}));
    Platform::Configure(PlatformConfig{});
    EXPECT_TRUE(Platform::streamingAssetsPath().empty());
    EXPECT_TRUE(Platform::persistentDataPath().empty());
    EXPECT_TRUE(Preferences::Current().file().empty());
}

TEST_F(PlatformConfigure, QuitIsRecordedLoggedAndClearedByResetOrConfigure) {
    // The flag is shared too, so an earlier test may have left it set.
    Application::ResetQuit();
    EXPECT_FALSE(Application::quitRequested());
    ScopedLogCapture log;
    Application::Quit();
    EXPECT_TRUE(Application::quitRequested());
    EXPECT_EQ(log.Count("Application quit requested"), 1u);
    Application::ResetQuit();
    EXPECT_FALSE(Application::quitRequested());

    Application::Quit();
    // Configuring clears a pending quit, with no ResetQuit call in between.
    Platform::Configure(PlatformConfig{dir / "assets", dir / "data"});
    EXPECT_FALSE(Application::quitRequested());
}

} // namespace
} // namespace engine
