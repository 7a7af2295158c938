// Faults injected beneath the file layer (FileCalls): a disk that fills up at any byte of a save,
// a failed sync or rename, a preference file cut short or garbled, and asset files that vanish
// between the build list and their load. The saved progress is never lost or half-written, and
// each fault is one log line.

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/FileSystem.h"
#include "engine/platform/Preferences.h"
#include "engine/scene/Assets.h"
#include "engine/scene/SceneManager.h"
#include "tests/engine/platform/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace engine {
namespace {
namespace fs = std::filesystem;
using test::ReadText;
using test::TempDir;
using test::WriteText;

// A store saved once with the "old" record, then changed to the "new" one in memory.
struct Progress {
    explicit Progress(const fs::path& file) : prefs(Preferences::Open(file)) {
        prefs.SetInt("Level", 3);
        prefs.SetString("Name", "Zoe");
        EXPECT_TRUE(prefs.Save());
        old = ReadText(file);
        prefs.SetInt("Level", 4);
        prefs.SetString("Name", std::string(3000, 'z')); // long enough for several writes
    }
    Preferences prefs;
    std::string old;
};

// How many bytes a save writes: counted on a save whose rename fails, so the file stays as it was.
std::size_t SavedSize(const Preferences& prefs) {
    std::size_t size = 0;
    FileCalls calls = FileCalls::System();
    calls.write = [&size](int fd, const void* data, std::size_t n) {
        size += n;
        return ::write(fd, data, n);
    };
    calls.rename = [](const char*, const char*) { return errno = EIO, -1; };
    ScopedFileCalls counting(calls);
    ScopedLogCapture quiet;
    prefs.Save();
    return size;
}

TEST(FileFaults, ADiskFullAtAnyByteOfASaveKeepsTheOldRecord) {
    TempDir dir;
    const fs::path file = dir / "prefs.json";
    Progress progress(file);
    const std::size_t total = SavedSize(progress.prefs);
    ASSERT_GT(total, 3000u);
    for (std::size_t room = 0; room < total; ++room) {
        SCOPED_TRACE("room for " + std::to_string(room) + " bytes");
        std::size_t left = room;
        FileCalls calls = FileCalls::System();
        // Writes take what fits, then the disk is full; a short write is retried by the layer.
        calls.write = [&left](int fd, const void* data, std::size_t n) -> ssize_t {
            if (left == 0) return errno = ENOSPC, -1;
            const std::size_t taken = std::min(n, std::min<std::size_t>(left, 512));
            left -= taken;
            return ::write(fd, data, taken);
        };
        ScopedLogCapture log;
        {
            ScopedFileCalls full(calls);
            EXPECT_FALSE(progress.prefs.Save());
        }
        ASSERT_EQ(log.sink().lines().size(), 1u);
        EXPECT_NE(log.sink().lines()[0].text.find("cannot write " + AtomicWriteTempName(file).string() +
                                                  ": No space left on device"),
                  std::string::npos)
            << log.sink().lines()[0].text;
        EXPECT_EQ(ReadText(file), progress.old);
        EXPECT_FALSE(fs::exists(AtomicWriteTempName(file)));
    }
    ASSERT_TRUE(progress.prefs.Save()) << "with room again the next save goes through";
    EXPECT_EQ(Preferences::Open(file).GetInt("Level"), 4);
}

TEST(FileFaults, AFailedSyncOrRenameKeepsTheOldRecord) {
    struct Case {
        const char* name;
        std::function<void(FileCalls&)> breakIt;
        const char* says;
    };
    const Case cases[] = {
        {"sync", [](FileCalls& c) { c.fsync = [](int) { return errno = EIO, -1; }; }, "cannot sync"},
        {"rename",
         [](FileCalls& c) { c.rename = [](const char*, const char*) { return errno = EXDEV, -1; }; },
         "cannot rename"},
        {"close", [](FileCalls& c) { c.close = [](int fd) { return ::close(fd), errno = EIO, -1; }; },
         "cannot close"},
        {"create", [](FileCalls& c) { c.open = [](const char*, int, mode_t) { return errno = EACCES, -1; }; },
         "cannot create"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path file = dir / "prefs.json";
        Progress progress(file);
        FileCalls calls = FileCalls::System();
        c.breakIt(calls);
        ScopedLogCapture log;
        {
            ScopedFileCalls broken(calls);
            EXPECT_FALSE(progress.prefs.Save());
        }
        ASSERT_EQ(log.sink().lines().size(), 1u);
        EXPECT_NE(log.sink().lines()[0].text.find(c.says), std::string::npos) << log.sink().lines()[0].text;
        EXPECT_EQ(ReadText(file), progress.old);
        EXPECT_FALSE(fs::exists(AtomicWriteTempName(file)));
        EXPECT_EQ(Preferences::Open(file).GetInt("Level"), 3);
    }
}

// A file cut at any byte, or garbled, opens with one line and is kept aside whole; a file cut
// only of its final newline is still whole.
TEST(FileFaults, APreferenceFileCutShortOrGarbledIsKeptAsideWithOneLine) {
    TempDir dir;
    const fs::path saved = dir / "saved.json";
    Progress progress(saved);
    const std::string whole = progress.old;
    std::vector<std::string> texts;
    for (std::size_t cut = 0; cut < whole.size(); ++cut)
        texts.push_back(whole.substr(0, cut));
    std::string garbled = whole;
    for (std::size_t i = 7; i < garbled.size(); i += 11)
        garbled[i] = static_cast<char>(garbled[i] ^ 0x5a);
    texts.push_back(garbled);
    texts.push_back(std::string("\0\0\0\xff\xfe", 5));
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        TempDir each;
        const fs::path file = each / "prefs.json";
        WriteText(file, text);
        ScopedLogCapture log;
        Preferences prefs = Preferences::Open(file);
        const bool intact = text == whole.substr(0, whole.size() - 1);
        ASSERT_EQ(log.sink().lines().size(), intact ? 0u : 1u);
        if (intact) {
            EXPECT_EQ(prefs.GetInt("Level"), 3);
            continue;
        }
        EXPECT_EQ(ReadText(fs::path(file).concat(".corrupt")), text) << "nothing of it is lost";
        prefs.SetInt("Level", 1);
        EXPECT_TRUE(prefs.Save());
    }
}

// Files listed in the build that are gone by the time they load: one line each, nothing breaks.
TEST(FileFaults, AssetsThatVanishAfterTheBuildListFailWithOneLine) {
    TempDir dir;
    WriteText(dir / "build.json", R"({"scenes": ["scenes/First.json", "scenes/Gone.json"]})");
    WriteText(dir / "scenes" / "First.json", R"({"objects": [{"name": "Stays"}]})");
    WriteText(dir / "scenes" / "Gone.json", R"({"objects": [{"name": "Never"}]})");
    fs::copy_file(fs::path(STORYBOOK_ASSETS) / "clips" / "FX_Pop_0_5s.flac", dir / "Pop.flac");
    const std::string root = Assets::root(), base = Assets::base();
    Assets::SetRoot(dir.path().string());
    World world;
    std::string error;
    ASSERT_TRUE(world.scenes().LoadBuildList((dir / "build.json").string(), error)) << error;
    world.scenes().LoadScene("First");
    world.Step(1.0f / 60.0f);

    fs::remove(dir / "scenes" / "Gone.json");
    fs::remove(dir / "Pop.flac");
    ScopedLogCapture log;
    world.scenes().LoadScene("Gone");
    world.Step(1.0f / 60.0f);
    EXPECT_FALSE(AudioClip::Load("Pop.flac"));
    ASSERT_EQ(log.sink().lines().size(), 2u);
    EXPECT_NE(log.sink().lines()[0].text.find("Scene 'Gone' not loaded: "), std::string::npos)
        << log.sink().lines()[0].text;
    EXPECT_NE(log.sink().lines()[1].text.find("Pop.flac': no such file"), std::string::npos)
        << log.sink().lines()[1].text;
    EXPECT_EQ(world.activeScene()->name(), "First");
    EXPECT_NE(world.FindObject("Stays", true), nullptr);
    Assets::SetRoot(root);
    Assets::SetBase(base);
}

} // namespace
} // namespace engine
