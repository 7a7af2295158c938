#pragma once
// Helper programs started by tests as child processes, which report how far they got one byte at
// a time on their stdout.

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <unistd.h>

extern char** environ;

namespace engine::test {

struct Child {
    pid_t pid = -1;
    int out = -1; // the child's stdout
};

// `program arg`, its stdout on a pipe; pid -1 when it cannot be started.
inline Child StartChild(std::string program, std::string arg) {
    Child child;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return child;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    char* argv[] = {program.data(), arg.data(), nullptr};
    if (::posix_spawn(&child.pid, program.c_str(), &actions, nullptr, argv, environ) != 0) child.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    child.out = fds[0];
    return child;
}

// Blocks until the child writes a byte; 0 when it ended first.
inline char ReadByte(int fd) {
    char c = 0;
    while (::read(fd, &c, 1) < 0 && errno == EINTR) {
    }
    return c;
}

// Everything the child wrote and nobody read yet, up to its end (call once it has died).
inline std::string ReadRest(int fd) {
    std::string rest;
    for (char c; (c = ReadByte(fd)) != 0;)
        rest += c;
    return rest;
}

} // namespace engine::test
