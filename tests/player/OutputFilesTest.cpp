// What `storybook play` and `storyboard` write: every output appears whole or not at all, never
// through a link planted at its name, never over the script or another output, and a failure to
// write one is the run's failure, said in one line.

#include "player/Session.h"

#include "engine/platform/FileSystem.h"
#include "tests/engine/platform/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace player {
namespace {
namespace fs = std::filesystem;
using engine::test::ReadText;
using engine::test::WriteText;

struct Ran {
    int code = -1;
    std::string out, err;
};

class PlayerOutputs : public ::testing::Test {
protected:
    void SetUp() override {
        WriteText(dir_ / "build/build.json", R"({"scenes": ["scenes/First.json"]})");
        WriteText(dir_ / "build/scenes/First.json", R"({"objects": [{"name": "A"}]})");
        WriteText(script(), kScript);
        WriteText(outside(), "keep me");
    }
    static constexpr const char* kScript = "0.1 expect scene First\n0.2 expect active A\n";
    fs::path script() const { return dir_ / "s.session"; }
    fs::path outside() const { return dir_ / "outside.txt"; }
    fs::path at(const char* name) const { return dir_ / name; }

    Ran Run(std::vector<std::string> args) {
        args.insert(args.begin() + (args[0] == "storyboard" ? 3 : 2),
                    {"--assets", (dir_ / "build").string()});
        std::ostringstream out, err;
        Ran ran;
        ran.code = RunCommandLine(args, out, err, "");
        ran.out = out.str();
        ran.err = err.str();
        return ran;
    }
    Ran Play(std::vector<std::string> flags) {
        flags.insert(flags.begin(), {"play", script().string()});
        return Run(std::move(flags));
    }

    engine::test::TempDir dir_;
};

TEST_F(PlayerOutputs, ALinkAtAnOutputIsReplacedNotFollowed) {
    const struct {
        const char* flag;
        const char* name;
    } outputs[] = {{"--log", "run.log"}, {"--wav", "run.wav"}};
    for (const auto& output : outputs) {
        SCOPED_TRACE(output.flag);
        fs::create_symlink(outside(), at(output.name));
        Ran ran = Play({output.flag, at(output.name).string()});
        EXPECT_EQ(ran.code, kExitPassed) << ran.err;
        EXPECT_EQ(ReadText(outside()), "keep me");
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(at(output.name))));
        EXPECT_GT(fs::file_size(at(output.name)), 40u);
    }
    fs::create_symlink(outside(), at("sheet.png"));
    Ran ran = Run({"storyboard", script().string(), at("sheet.png").string()});
    EXPECT_EQ(ran.code, kExitPassed) << ran.err << ran.out;
    EXPECT_EQ(ReadText(outside()), "keep me");
    EXPECT_EQ(ReadText(at("sheet.png")).substr(1, 3), "PNG");
    fs::create_directories(at("frames"));
    fs::create_symlink(outside(), at("frames/frame-000006-line-1.png"));
    ran = Play({"--frames", at("frames").string()});
    EXPECT_EQ(ran.code, kExitPassed) << ran.err << ran.out;
    EXPECT_EQ(ReadText(outside()), "keep me");
    EXPECT_EQ(ReadText(at("frames/frame-000006-line-1.png")).substr(1, 3), "PNG");
}

TEST_F(PlayerOutputs, AnOutputThatIsTheScriptOrAnotherOutputOrEmptyIsRefused) {
    const std::string s = script().string(), x = at("x").string();
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"play", s, "--log", s},
         "play: --log " + s + ": is the session script; writing it would destroy it\n"},
        {{"play", s, "--wav", (dir_ / "." / "s.session").string()}, "play: --wav "},
        {{"storyboard", s, s},
         "storyboard: OUT " + s + ": is the session script; writing it would destroy it\n"},
        {{"play", s, "--wav", x, "--log", x}, "play: --log and --wav name the same file, " + x + "\n"},
        {{"storyboard", s, x, "--frames", x}, "storyboard: --frames and OUT name the same file, " + x + "\n"},
        {{"play", s, "--wav", ""}, "play: --wav: the file name is empty\n"},
        {{"play", s, "--log", ""}, "play: --log: the file name is empty\n"},
        {{"storyboard", s, ""}, "storyboard: OUT: the file name is empty\n"},
        {{"play", s, "--wav", dir_.path().string()}, "(not a regular file)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        Ran ran = Run(c.args);
        EXPECT_EQ(ran.code, kExitBadInput);
        EXPECT_TRUE(ran.err.starts_with(c.error) || ran.err.ends_with(c.error)) << ran.err;
        EXPECT_EQ(std::count(ran.err.begin(), ran.err.end(), '\n'), 1) << ran.err;
        EXPECT_EQ(ran.out.find("EXPECT"), std::string::npos);
        EXPECT_EQ(ReadText(script()), kScript);
        EXPECT_FALSE(fs::exists(at("x")));
    }
}

// A pipe or a device named on the command line is a stream: written straight through, with no
// temporary file beside it and nothing renamed over it; a descriptor's name writes to that
// descriptor, even when the shell redirected it to a file.
// The system's /dev/stdout is a link every process shares; a write that replaced it is put right.
struct StdoutLinkGuard {
    ~StdoutLinkGuard() {
        const fs::path link = "/dev/stdout";
        if (fs::is_symlink(fs::symlink_status(link))) return;
        ADD_FAILURE() << "/dev/stdout was replaced";
        std::error_code ec;
        fs::remove(link, ec);
        fs::create_symlink("/proc/self/fd/1", link, ec);
    }
};

TEST_F(PlayerOutputs, APipeOrADeviceIsWrittenThrough) {
    StdoutLinkGuard guard;
    const fs::path fifo = at("log.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string piped;
    std::thread reader([&] { piped = ReadText(fifo); });
    Ran ran = Play({"--log", fifo.string()});
    // A run that never opened the pipe must not leave the reader waiting for a writer.
    if (const int unblock = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK); unblock >= 0) ::close(unblock);
    reader.join();
    EXPECT_EQ(ran.code, kExitPassed) << ran.err;
    EXPECT_EQ(piped, ran.out);
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));

    std::fflush(stdout);
    const int savedStdout = ::dup(STDOUT_FILENO);
    const int redirect = ::open(at("stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(redirect, 0);
    ::dup2(redirect, STDOUT_FILENO);
    ::close(redirect);
    ran = Play({"--log", "/dev/stdout"});
    const Ran sheet = Run({"storyboard", script().string(), "/dev/stdout"}); // a picture is a file
    ::dup2(savedStdout, STDOUT_FILENO);
    ::close(savedStdout);
    EXPECT_EQ(ran.code, kExitPassed) << ran.err;
    EXPECT_EQ(ReadText(at("stdout.txt")), ran.out);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status("/dev/stdout")));
    EXPECT_EQ(sheet.code, kExitFailed);
    EXPECT_NE(sheet.out.find("storyboard /dev/stdout: not a regular file"), std::string::npos) << sheet.out;

    ran = Play({"--wav", "/dev/null"});
    EXPECT_EQ(ran.code, kExitPassed) << ran.err;
    EXPECT_TRUE(fs::is_character_file(fs::symlink_status("/dev/null")));
    ran = Play({"--log", "/dev/full"});
    EXPECT_EQ(ran.code, kExitFailed);
    EXPECT_EQ(ran.err,
              "--log /dev/full: cannot write /dev/full: " + std::string(std::strerror(ENOSPC)) + "\n");

    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.path()))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"build", "log.fifo", "outside.txt", "s.session", "stdout.txt"}));
}

// Writes that fail as on a full disk: the run plays out, says which output was lost, and exits 1;
// what the output's file held before is kept.
TEST_F(PlayerOutputs, AFullDiskFailsTheRunAndKeepsTheOldFile) {
    const struct {
        std::vector<std::string> flags;
        const char* file;
        std::string said;
    } cases[] = {
        {{"--log", at("run.log").string()}, "run.log", "--log " + at("run.log").string() + ": cannot write"},
        {{"--frames", at("frames").string()}, nullptr, "frame not written: "},
        {{"storyboard", at("sheet.png").string()},
         "sheet.png",
         "storyboard " + at("sheet.png").string() + ": cannot write"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        if (c.file) WriteText(at(c.file), "old");
        engine::FileCalls full = engine::FileCalls::System();
        full.write = [](int fd, const void* data, std::size_t n) -> ssize_t {
            if (fd <= STDERR_FILENO) return ::write(fd, data, n);
            return errno = ENOSPC, -1;
        };
        Ran ran;
        {
            engine::ScopedFileCalls scoped(full);
            ran = c.flags[0] == "storyboard" ? Run({"storyboard", script().string(), c.flags[1]})
                                             : Play(c.flags);
        }
        EXPECT_EQ(ran.code, kExitFailed) << ran.out << ran.err;
        EXPECT_NE((ran.out + ran.err).find(c.said), std::string::npos) << ran.out << ran.err;
        if (c.file) {
            EXPECT_EQ(ReadText(at(c.file)), "old");
            for (const auto& entry : fs::directory_iterator(dir_.path()))
                EXPECT_FALSE(entry.path().extension() == ".tmp") << entry.path();
        } else {
            for (const auto& entry : fs::directory_iterator(at("frames")))
                ADD_FAILURE() << "a frame was left: " << entry.path();
        }
    }
}

} // namespace
} // namespace player
