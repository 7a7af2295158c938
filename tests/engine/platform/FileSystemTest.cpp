#include "engine/platform/FileSystem.h"
#include "engine/core/Log.h"
#include "engine/platform/PackagedFile.h"
#include "tests/engine/platform/PlatformTestSupport.h"

#include <gtest/gtest.h>

namespace engine {
namespace {
namespace fs = std::filesystem;
using test::ReadText;
using test::WriteText;

// <root>/assets/StreamingAssets holds asset.txt; <root>/data holds note.txt, a folder "sub", and
// symlinks: one to a folder outside, one to "sub", one dangling to a place outside.
class FileSystemConfined : public test::ConfiguredPlatform {
protected:
    void SetUp() override {
        // Comes first because data() and streaming() ask the platform, which has no folders until
        // it is configured.
        ConfiguredPlatform::SetUp();
        WriteText(streaming() / "asset.txt", "packaged");
        WriteText(data() / "note.txt", "mine");
        fs::create_directories(data() / "sub");
        WriteText(root() / "outside" / "secret.txt", "secret");
        // Comparing path text alone would take root/data2/neighbour.txt for something under
        // root/data.
        WriteText(root() / "data2" / "neighbour.txt", "neighbour"); // shares the prefix "data"
        fs::create_directory_symlink(root() / "outside", data() / "escape");
        fs::create_directory_symlink(data() / "sub", data() / "inner");
        fs::create_symlink(root() / "outside" / "later.txt", data() / "dangling");
        // A default-built FileSystem refuses what it is asked, so the tests need the one that
        // knows the configured folders.
        files = FileSystem::Current();
    }
    FileSystem files;
};

TEST_F(FileSystemConfined, ReadsInsideBothFoldersAndWritesInsideData) {
    EXPECT_EQ(files.ReadFile("note.txt"), "mine");
    // A ".." is not refused for itself; what counts is where the path ends, here data/note.txt.
    EXPECT_EQ(files.ReadFile(data() / "sub" / ".." / "note.txt"), "mine");
    EXPECT_EQ(files.ReadFile(streaming() / "asset.txt"), "packaged");
    EXPECT_TRUE(files.FileExists(streaming() / "asset.txt"));
    EXPECT_TRUE(files.DirectoryExists("sub"));
    EXPECT_TRUE(files.DirectoryExists(data()));
    EXPECT_FALSE(files.FileExists("sub"));
    EXPECT_FALSE(files.FileExists("nothing.txt"));

    EXPECT_TRUE(files.CreateDirectory("saves/slot1/deep"));
    EXPECT_TRUE(files.CreateDirectory("saves/slot1/deep")); // already there is fine
    // The explicit length of 3 keeps the zero byte; a plain literal would end after "a".
    EXPECT_TRUE(files.WriteFile("saves/slot1/deep/game.bin", std::string("a\0b", 3)));
    EXPECT_EQ(ReadText(data() / "saves/slot1/deep/game.bin"), std::string("a\0b", 3));
    EXPECT_TRUE(files.WriteFile("saves/slot1/deep/game.bin", "replaced"));
    EXPECT_EQ(files.ReadFile("saves/slot1/deep/game.bin"), "replaced");
    EXPECT_TRUE(files.WriteFile("inner/through-link.txt", "ok")); // a link that stays inside
    EXPECT_EQ(ReadText(data() / "sub" / "through-link.txt"), "ok");
    EXPECT_TRUE(files.WriteFile("empty.txt", ""));
    // An empty file reads as an empty string, which differs from the std::nullopt of a failed
    // read.
    EXPECT_EQ(files.ReadFile("empty.txt"), "");

    // Takes the whole tree, with slot1/deep/game.bin still in it.
    EXPECT_TRUE(files.Delete("saves"));
    EXPECT_FALSE(fs::exists(data() / "saves"));
    EXPECT_TRUE(files.Delete("note.txt"));
    EXPECT_FALSE(fs::exists(data() / "note.txt"));
}

TEST_F(FileSystemConfined, EveryOperationRefusesPathsThatLeaveItsFolder) {
    const fs::path escapes[] = {
        "../outside/secret.txt",
        "sub/../../outside/secret.txt",
        "escape/secret.txt", // symlink pointing out
        root() / "outside" / "secret.txt",
        root() / "data2" / "neighbour.txt",
        data() / ".." / "outside" / "secret.txt",
        "/etc/passwd",
        streaming() / ".." / ".." / "outside" / "secret.txt",
    };
    for (const fs::path& path : escapes) {
        SCOPED_TRACE(path.string());
        ScopedLogCapture log;
        EXPECT_FALSE(files.FileExists(path));
        // The parents are real folders outside, so false here comes from the refusal and not from
        // a missing folder.
        EXPECT_FALSE(files.DirectoryExists(path.parent_path()));
        EXPECT_EQ(files.ReadFile(path), std::nullopt);
        EXPECT_FALSE(files.WriteFile(path, "overwritten"));
        EXPECT_FALSE(files.CreateDirectory(path / "made"));
        EXPECT_FALSE(files.Delete(path));
        EXPECT_EQ(log.Count("File access refused: "), 6u); // one line each
    }
    // Read back from disk, since a false result alone would not show that nothing was changed.
    EXPECT_EQ(ReadText(root() / "outside" / "secret.txt"), "secret");
    EXPECT_EQ(ReadText(root() / "data2" / "neighbour.txt"), "neighbour");
    EXPECT_FALSE(fs::exists(root() / "outside" / "secret.txt" / "made"));
}

// Reading these files is allowed, so the refusal names the persistent data folder: that is the
// only place the four changing calls accept.
TEST_F(FileSystemConfined, StreamingAssetsAreReadOnly) {
    ScopedLogCapture log;
    EXPECT_FALSE(files.WriteFile(streaming() / "asset.txt", "changed"));
    EXPECT_FALSE(files.WriteFile(streaming() / "new.txt", "new"));
    EXPECT_FALSE(files.CreateDirectory(streaming() / "made"));
    EXPECT_FALSE(files.Delete(streaming() / "asset.txt"));
    EXPECT_EQ(log.Count("is outside the persistent data folder"), 4u);
    EXPECT_EQ(ReadText(streaming() / "asset.txt"), "packaged");
    EXPECT_FALSE(fs::exists(streaming() / "new.txt"));
}

// The link's target does not exist, so an existence check that follows links sees a free name
// inside the data folder. Creating a file under that name would then make outside/later.txt.
TEST_F(FileSystemConfined, DanglingLinkCannotBeUsedToCreateAFileOutside) {
    ScopedLogCapture log;
    EXPECT_FALSE(files.WriteFile("dangling", "planted"));
    EXPECT_FALSE(files.CreateDirectory("dangling/x"));
    EXPECT_FALSE(fs::exists(root() / "outside" / "later.txt"));
    EXPECT_EQ(log.Count("File access refused"), 2u);
}

// Deleting "escape" is allowed because the link is itself an entry of the data folder, while
// "escape/secret.txt" is refused in the test above because it lies behind the link.
TEST_F(FileSystemConfined, DeleteRemovesLinksNotTheirTargetsAndKeepsTheFolderItself) {
    EXPECT_TRUE(files.Delete("escape"));
    // symlink_status looks at the link itself; a plain exists follows it and would miss a link
    // left behind without its target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(data() / "escape")));
    EXPECT_EQ(ReadText(root() / "outside" / "secret.txt"), "secret");
    EXPECT_TRUE(files.Delete("inner"));
    EXPECT_TRUE(fs::is_directory(data() / "sub"));

    ScopedLogCapture log;
    // Three spellings of the data folder itself, each refused. The missing file after them lies
    // inside, so it is an ordinary failure with its own message: 3 refusals and 1 failed delete.
    EXPECT_FALSE(files.Delete(data()));
    EXPECT_FALSE(files.Delete("sub/.."));
    EXPECT_FALSE(files.Delete("."));
    EXPECT_FALSE(files.Delete("missing.txt"));
    EXPECT_EQ(log.Count("File access refused"), 3u);
    EXPECT_EQ(log.Count("Could not delete " + (data() / "missing.txt").string()), 1u);
    EXPECT_TRUE(fs::is_directory(data() / "sub"));
}

// The dataset copy writes through here: a link planted at the temporary name is replaced, not
// followed out of the folder.
TEST_F(FileSystemConfined, AWriteDoesNotFollowALinkAtItsTemporaryName) {
    fs::create_symlink(root() / "outside" / "secret.txt", AtomicWriteTempName(data() / "copy.dat"));
    EXPECT_TRUE(files.WriteFile("copy.dat", "dataset"));
    EXPECT_EQ(ReadText(data() / "copy.dat"), "dataset");
    EXPECT_EQ(ReadText(root() / "outside" / "secret.txt"), "secret");
    EXPECT_FALSE(fs::exists(fs::symlink_status(AtomicWriteTempName(data() / "copy.dat"))));
}

// These paths are all allowed, so the log tells of failed operations and not of refusals.
// WriteFile does not create a missing parent folder, and CreateDirectory accepts an existing
// folder but not a file of that name.
TEST_F(FileSystemConfined, FailuresInsideTheFolderAreLoggedOnce) {
    ScopedLogCapture log;
    EXPECT_EQ(files.ReadFile("missing.txt"), std::nullopt);
    EXPECT_EQ(files.ReadFile("sub"), std::nullopt);
    EXPECT_FALSE(files.WriteFile("no-folder/x.txt", "x"));
    EXPECT_FALSE(files.CreateDirectory("note.txt/child"));
    EXPECT_FALSE(files.CreateDirectory("note.txt"));
    // Counts every captured line, so a second message for one of the five failures would break it.
    EXPECT_EQ(log.sink().lines().size(), 5u);
    EXPECT_EQ(log.Count("Could not read " + (data() / "missing.txt").string() + ": no such file"), 1u);
    EXPECT_EQ(log.Count("Could not write " + (data() / "no-folder/x.txt").string()), 1u);
}

// With no folders set, no path can be inside one, whether absolute or relative.
TEST(FileSystemUnconfigured, RefusesEverything) {
    FileSystem files;
    ScopedLogCapture log;
    EXPECT_FALSE(files.FileExists("/etc/passwd"));
    EXPECT_FALSE(files.WriteFile("x.txt", "x"));
    EXPECT_EQ(log.Count("File access refused"), 2u);
}

using FilePackagedRequest = test::ConfiguredPlatform;

TEST_F(FilePackagedRequest, ReadsByRelativeAddressOrAbsolutePathInside) {
    WriteText(streaming() / "Data" / "targets.xml", "<targets/>");
    const std::string addresses[] = {"Data/targets.xml", (streaming() / "Data" / "targets.xml").string(),
                                     "Data/../Data/./targets.xml"};
    for (const std::string& address : addresses) {
        SCOPED_TRACE(address);
        PackagedFileRequest request(address);
        // The request is complete as soon as it is constructed; no frame has to pass first.
        EXPECT_TRUE(request.isDone());
        EXPECT_EQ(request.error(), "");
        EXPECT_EQ(request.bytes(), "<targets/>");
    }
}

TEST_F(FilePackagedRequest, ReportsMissingFilesAndEscapes) {
    // This file really exists beside the streaming folder, so its error cannot come from a missing
    // file.
    WriteText(root() / "assets" / "beside.txt", "not packaged as streaming");
    fs::create_directories(streaming() / "folder");
    struct Case {
        std::string address;
        std::string error;
    };
    // A path inside that is no regular file is reported with its full resolved path, and a folder
    // counts as not found. A path that leaves is reported as the caller wrote it.
    const Case cases[] = {
        {"Data/none.xml", "file not found: " + (streaming() / "Data" / "none.xml").string()},
        {"folder", "file not found: " + (streaming() / "folder").string()},
        {"../beside.txt", "path leaves the streaming assets: ../beside.txt"},
        {(root() / "assets" / "beside.txt").string(),
         "path leaves the streaming assets: " + (root() / "assets" / "beside.txt").string()},
        {"/etc/passwd", "path leaves the streaming assets: /etc/passwd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        PackagedFileRequest request(c.address);
        // A failed request is done too, so waiting for isDone() ends. Only error() tells it from
        // an empty file, as bytes() is empty in both cases.
        EXPECT_TRUE(request.isDone());
        EXPECT_EQ(request.error(), c.error);
        EXPECT_EQ(request.bytes(), "");
    }
}

} // namespace
} // namespace engine
