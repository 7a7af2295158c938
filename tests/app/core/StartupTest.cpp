#include "AppFixture.h"

#include "app/core/AndroidPermissionsOnStartup.h"

#include "engine/platform/FileSystem.h"
#include "engine/platform/Permissions.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace {

class StartupTest : public AppFixture {
protected:
    void Boot() {
        world->scenes().LoadScene(0);
        Frames(1); // the start-up scene loads and starts
    }
    // Builds the destination path from the component's own folder constant, so the tests look
    // where the copy really goes.
    std::filesystem::path Copied(const char* file) const {
        return dataDir / AndroidPermissionsOnStartup::kDatasetFolder / file;
    }
};

TEST_F(StartupTest, DesktopWithCameraGoesOnAtOnceWithoutCopying) {
    SetUpWorld(engine::PlatformKind::Desktop, true);
    Boot();
    EXPECT_EQ(ActiveScene(), "Startup");
    Frames(1);
    EXPECT_EQ(ActiveScene(), "SplashScreens");
    EXPECT_FALSE(log.Contains("File successfully saved at: "));
    EXPECT_FALSE(std::filesystem::exists(Copied("ZV4_Booklet_R14.xml")));
}

TEST_F(StartupTest, AndroidAsksWithoutWaitingAndCopiesBothFiles) {
    SetUpWorld(engine::PlatformKind::Android, false);
    Boot();
    EXPECT_EQ(engine::PermissionDevice::Current().pendingRequests(), 1u);
    // One file per frame end, then the next scene.
    Frames(4);
    EXPECT_EQ(ActiveScene(), "SplashScreens");
    EXPECT_TRUE(log.Contains("File successfully saved at: " + Copied("ZV4_Booklet_R14.dat").string()));
    EXPECT_TRUE(log.Contains("File successfully saved at: " + Copied("ZV4_Booklet_R14.xml").string()));
    // Equal sizes rule out a truncated copy, which the success message alone would not.
    EXPECT_EQ(std::filesystem::file_size(Copied("ZV4_Booklet_R14.dat")),
              std::filesystem::file_size(std::filesystem::path(STORYBOOK_ASSETS) / "StreamingAssets" /
                                         AndroidPermissionsOnStartup::kDatasetFolder /
                                         "ZV4_Booklet_R14.dat"));
    // The dialog is still up; answering later changes nothing for start-up.
    engine::PermissionDevice::Current().Answer(AndroidPermissionsOnStartup::kCameraPermission, false);
    Frames(1);
    EXPECT_EQ(ActiveScene(), "SplashScreens");
}

// A copy that fails (here its rename, through the file layer's fault seam) must not be reported as
// saved just because an older copy is still there.
TEST_F(StartupTest, AFailedCopyIsReportedAsAFailureAndKeepsNoHalfFile) {
    SetUpWorld(engine::PlatformKind::Android, true);
    std::filesystem::create_directories(Copied("ZV4_Booklet_R14.dat").parent_path());
    std::ofstream(Copied("ZV4_Booklet_R14.dat")) << "stale";
    engine::FileCalls calls = engine::FileCalls::System();
    calls.rename = [](const char* from, const char* to) {
        if (std::string_view(to).ends_with("ZV4_Booklet_R14.dat")) return errno = EIO, -1;
        return ::rename(from, to);
    };
    engine::ScopedFileCalls faulty(calls);
    Boot();
    Frames(4);
    EXPECT_EQ(ActiveScene(), "SplashScreens");
    const std::string dat = Copied("ZV4_Booklet_R14.dat").string();
    EXPECT_FALSE(log.Contains("File successfully saved at: " + dat));
    EXPECT_EQ(log.Count("Failure!! - File could not be saved at: " + dat), 1u);
    EXPECT_EQ(log.Count("Could not write " + dat + ": cannot rename"), 1u);
    EXPECT_TRUE(log.Contains("File successfully saved at: " + Copied("ZV4_Booklet_R14.xml").string()));
    EXPECT_FALSE(std::filesystem::exists(engine::AtomicWriteTempName(dat)));
    std::ifstream in(dat);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "stale");
}

TEST_F(StartupTest, UnreadableDatasetEntryIsLoggedAndSkipped) {
    SetUpWorld(engine::PlatformKind::Android, true);
    Boot();
    auto startup = world->FindComponents(engine::TypeOf<AndroidPermissionsOnStartup>(), true);
    ASSERT_EQ(startup.size(), 1u);
    // Too late for this run's copy; run a second start-up with a missing entry instead.
    Frames(5);
    auto* object = engine::SceneObject::Create("Startup2");
    auto* second = object->AddComponent<AndroidPermissionsOnStartup>();
    // Set before the next frame is stepped, so the second start-up works from this one entry.
    second->paths = {"ImageTargets/missing.dat"};
    Frames(3);
    EXPECT_TRUE(log.Contains("Error unpacking:"));
    EXPECT_TRUE(log.Contains(" path: "));
    EXPECT_FALSE(std::filesystem::exists(dataDir / "ImageTargets" / "missing.dat"));
}

} // namespace
