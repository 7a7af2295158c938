/*
 * Checks that one Platform::Configure call sets everything that hangs on it: the two folders, the
 * platform kind, the preference store, the camera permission and the quit flag. All of this is
 * shared by the whole process, so each test configures what it needs and the fixture puts back an
 * empty configuration afterwards.
 */
#include "engine/platform/Platform.h"
#include "engine/core/Log.h"
#include "engine/platform/Permissions.h"
#include "engine/platform/Preferences.h"
#include "tests/engine/platform/PlatformTestSupport.h"

#include <gtest/gtest.h>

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
