#pragma once
// File and directory operations confined to the platform's folders.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Where `path` really lands inside `root`: relative paths are taken from `root`, and "..", "." and
// symlinks are resolved. Empty when the result would leave `root`, when a dangling symlink is on the
// way (its target could be created outside later), or when `root` is empty.
std::optional<std::filesystem::path> ResolveInside(const std::filesystem::path& root,
                                                   const std::filesystem::path& path);

// The whole content of a regular file, read without exceptions; on failure `error` says why.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file, std::string& error);

// Replaces `file` so that a crash at any moment leaves either the old or the new content: the bytes
// go to a temp file in the same folder, are synced to disk, renamed over `file`, and the folder is
// synced. On failure the temp file is removed and `error` says which step failed and why.
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes, std::string& error);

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
