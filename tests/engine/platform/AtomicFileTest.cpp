// What an atomic write leaves beside its target: a killed writer's temporary file goes at the next
// write of the same output; anything else, a living writer's included, stays.

#include "engine/platform/AtomicFile.h"
#include "tests/engine/platform/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace engine {
namespace {
namespace fs = std::filesystem;

// The id of a process that has ended.
pid_t GoneProcess() {
    pid_t pid = -1;
    char program[] = "/bin/true";
    char* argv[] = {program, nullptr};
    if (::posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0) return -1;
    ::waitpid(pid, nullptr, 0);
    return pid;
}

std::string TempOf(const std::string& file, pid_t writer) {
    return file + "." + std::to_string(writer) + ".tmp";
}

TEST(AtomicFileTemps, ADeadWritersTempGoesAtTheNextWriteOfItsOutputOnly) {
    test::TempDir dir;
    const pid_t gone = GoneProcess();
    ASSERT_GT(gone, 0);
    const pid_t alive = ::getppid();
    const struct {
        std::string name;
        bool goesWithOut; // removed by the write of out.png
    } cases[] = {
        {TempOf("out.png", gone), true},
        {TempOf("out.png", alive), false},          // its writer may still rename it
        {TempOf("other.png", gone), false},         // another output's, for its own next write
        {TempOf("xout.png", gone), false},          // a longer name is another output
        {"out.png.tmp", false},                     // not our pattern
        {"out.png.12ab.tmp", false},                // not a process id
        {TempOf("out.png", gone) + ".keep", false}, // a user's file that only starts alike
        {"out.png." + std::to_string(gone), false}, // no .tmp
    };
    for (const auto& c : cases)
        test::WriteText(dir / c.name, "half a file");

    std::string error;
    ASSERT_TRUE(WriteFileAtomically(dir / "out.png", "new", error)) << error;
    for (const auto& c : cases)
        EXPECT_EQ(fs::exists(dir / c.name), !c.goesWithOut) << c.name;
    EXPECT_EQ(test::ReadText(dir / "out.png"), "new");

    ASSERT_TRUE(WriteFileAtomically(dir / "other.png", "new", error)) << error;
    EXPECT_FALSE(fs::exists(dir / TempOf("other.png", gone)));
    EXPECT_TRUE(fs::exists(dir / TempOf("out.png", alive)));
}

} // namespace
} // namespace engine
