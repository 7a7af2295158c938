#pragma once
// File and directory operations confined to the platform's folders.

#include "engine/platform/AtomicFile.h"

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace engine {

// The system calls beneath the file layer's reads and writes. Tests swap them (ScopedFileCalls) to
// inject faults such as a full disk or a failed rename; the app leaves them alone.
struct FileCalls {
    std::function<int(const char* path, int flags, mode_t mode)> open;
    std::function<ssize_t(int fd, const void* data, std::size_t size)> write;
    std::function<ssize_t(int fd, void* data, std::size_t size)> read;
    std::function<int(int fd)> fsync;
    std::function<int(int fd)> close;
    std::function<int(const char* from, const char* to)> rename;
    std::function<int(const char* path)> unlink;

    static FileCalls System();
    static FileCalls& Current();
};

// Installs `calls` for its lifetime, then puts back what was there.
class ScopedFileCalls {
public:
    explicit ScopedFileCalls(FileCalls calls)
        : saved_(std::exchange(FileCalls::Current(), std::move(calls))) {}
    ~ScopedFileCalls() { FileCalls::Current() = std::move(saved_); }
    ScopedFileCalls(const ScopedFileCalls&) = delete;
    ScopedFileCalls& operator=(const ScopedFileCalls&) = delete;

private:
    FileCalls saved_;
};

// Where `path` really lands inside `root`: relative paths are taken from `root`, and "..", "." and
// symlinks are resolved. Empty when the result would leave `root`, when a dangling symlink is on the
// way (its target could be created outside later), or when `root` is empty.
std::optional<std::filesystem::path> ResolveInside(const std::filesystem::path& root,
                                                   const std::filesystem::path& path);

// The whole content of a regular file, read without exceptions; on failure `error` says why.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file, std::string& error);

// Reads may touch the persistent-data folder and the streaming assets; writes and deletes only the
// persistent-data folder. Relative paths are taken from the persistent-data folder. Every refused or
// failed operation logs one line; the existence queries log only refusals.
class FileSystem {
public:
    FileSystem() = default; // no folders: everything is refused
    FileSystem(std::filesystem::path streamingAssets, std::filesystem::path persistentData);

    // The file system over the folders given to Platform::Configure.
    static FileSystem Current();

    bool FileExists(const std::filesystem::path& path) const;
    bool DirectoryExists(const std::filesystem::path& path) const;
    // Creates the directory and any missing parents; true when it exists afterwards.
    bool CreateDirectory(const std::filesystem::path& path) const;
    std::optional<std::string> ReadFile(const std::filesystem::path& path) const;
    // Replaces the whole file (atomically); the folder must exist.
    bool WriteFile(const std::filesystem::path& path, std::string_view bytes) const;
    // Deletes a file, a symlink (not its target) or a directory with its contents.
    bool Delete(const std::filesystem::path& path) const;

    const std::filesystem::path& streamingAssets() const { return streamingAssets_; }
    const std::filesystem::path& persistentData() const { return persistentData_; }

private:
    enum class Access { Read, Write };
    std::optional<std::filesystem::path> Locate(const std::filesystem::path& path, Access access) const;
    std::optional<std::filesystem::path> Resolve(const std::filesystem::path& path, Access access) const;
    static void LogRefused(const std::filesystem::path& path, Access access);

    std::filesystem::path streamingAssets_;
    std::filesystem::path persistentData_;
};

} // namespace engine
