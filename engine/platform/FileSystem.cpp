#include "engine/platform/FileSystem.h"

#include "engine/core/Log.h"
#include "engine/platform/Platform.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {
namespace fs = std::filesystem;

namespace {

// Component-wise, so "/data2" is not taken as inside "/data".
bool IsWithin(const fs::path& base, const fs::path& full) {
    // Both paths must already be canonical, because ".." would be compared like any other name. A
    // path equal to the base counts as inside.
    auto b = base.begin();
    auto f = full.begin();
    for (; b != base.end(); ++b, ++f) {
        if (b->empty()) continue; // trailing separator
        if (f == full.end() || *b != *f) return false;
    }
    return true;
}

// Made absolute first, since weakly_canonical can leave a path relative when none of it exists. A
// trailing separator is dropped, so "/data/saves/" becomes "/data/saves", but the root keeps its
// own. Callers must check ec before using the result.
fs::path Canonical(const fs::path& path, std::error_code& ec) {
    fs::path abs = fs::absolute(path, ec);
    if (ec) return {};
    fs::path result = fs::weakly_canonical(abs, ec);
    if (!result.has_filename() && result.has_parent_path() && result != result.root_path())
        result = result.parent_path();
    return result;
}

std::string Describe(int err) {
    return std::strerror(err);
}

} // namespace

FileCalls FileCalls::System() {
    FileCalls calls;
    calls.open = [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); };
    calls.write = [](int fd, const void* data, std::size_t size) { return ::write(fd, data, size); };
    calls.read = [](int fd, void* data, std::size_t size) { return ::read(fd, data, size); };
    calls.fsync = [](int fd) { return ::fsync(fd); };
    calls.close = [](int fd) { return ::close(fd); };
    calls.rename = [](const char* from, const char* to) { return ::rename(from, to); };
    calls.unlink = [](const char* path) { return ::unlink(path); };
    return calls;
}

// One table for the whole program, filled with the system calls on first use and returned by
// reference so that its entries can be replaced.
FileCalls& FileCalls::Current() {
    static FileCalls current = System();
    return current;
}

std::optional<fs::path> ResolveInside(const fs::path& root, const fs::path& path) {
    if (root.empty()) return std::nullopt;
    std::error_code ec;
    fs::path base = Canonical(root, ec);
    if (ec) return std::nullopt;
    // Joining an absolute path discards the root, so such a path is checked as it stands. With
    // root "/data", "../etc" resolves to "/etc" and is refused.
    fs::path full = Canonical(root / path, ec);
    if (ec || !IsWithin(base, full)) return std::nullopt;
    // weakly_canonical stops at the first missing element; if that element is a dangling symlink
    // the path would still reach outside once its target appears.
    for (fs::path p = full; p.has_relative_path(); p = p.parent_path()) {
        // symlink_status does not follow links, so a dangling one shows up as a symlink and not as
        // missing. The link test must come before the exists test, which such a link would pass.
        // Above the first existing element the path is already resolved, so the walk can stop
        // there.
        auto st = fs::symlink_status(p, ec);
        if (st.type() == fs::file_type::symlink) return std::nullopt;
        if (fs::exists(st)) break;
    }
    return full;
}

std::optional<std::string> ReadWholeFile(const fs::path& file, std::string& error) {
    // Non-blocking so a FIFO in place of a file cannot hang the read; regular files ignore it.
    const FileCalls& calls = FileCalls::Current();
    int fd = calls.open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0);
    if (fd < 0) {
        error = errno == ENOENT ? "no such file" : Describe(errno);
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode)                          ? "a folder, not a file"
                : S_ISFIFO(st.st_mode)                       ? "a FIFO, not a file"
                : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device, not a file"
                                                             : "not a regular file";
        calls.close(fd);
        return std::nullopt;
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        ssize_t n = calls.read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            error = Describe(errno);
            calls.close(fd);
            return std::nullopt;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    calls.close(fd);
    return bytes;
}

FileSystem::FileSystem(fs::path streamingAssets, fs::path persistentData)
    : streamingAssets_(std::move(streamingAssets)), persistentData_(std::move(persistentData)) {}

FileSystem FileSystem::Current() {
    return FileSystem(Platform::streamingAssetsPath(), Platform::persistentDataPath());
}

std::optional<fs::path> FileSystem::Locate(const fs::path& path, Access access) const {
    const fs::path full = path.is_absolute() ? path : persistentData_ / path;
    // Without a persistent folder the join would leave the path relative, and a read would then
    // look it up under streaming assets.
    if (path.is_relative() && persistentData_.empty()) return std::nullopt;
    if (auto inside = ResolveInside(persistentData_, full)) return inside;
    // Streaming assets are open to reads only, normally by absolute path, as relative ones were
    // joined to the persistent folder above.
    if (access == Access::Read) return ResolveInside(streamingAssets_, full);
    return std::nullopt;
}

void FileSystem::LogRefused(const fs::path& path, Access access) {
    Log::Error("File access refused: " + path.string() +
               (access == Access::Read ? " is outside the persistent data and streaming assets folders"
                                       : " is outside the persistent data folder"));
}

std::optional<fs::path> FileSystem::Resolve(const fs::path& path, Access access) const {
    auto full = Locate(path, access);
    if (!full) LogRefused(path, access);
    return full;
}

bool FileSystem::FileExists(const fs::path& path) const {
    // A refused path is logged and gives false; a missing file gives false without a log entry.
    auto full = Resolve(path, Access::Read);
    std::error_code ec;
    return full && fs::is_regular_file(*full, ec);
}

bool FileSystem::DirectoryExists(const fs::path& path) const {
    auto full = Resolve(path, Access::Read);
    std::error_code ec;
    return full && fs::is_directory(*full, ec);
}

bool FileSystem::CreateDirectory(const fs::path& path) const {
    auto full = Resolve(path, Access::Write);
    if (!full) return false;
    std::error_code ec;
    fs::create_directories(*full, ec);
    // create_directories also returns false for a folder that already exists, so success is judged
    // by the error code and by what is there now.
    if (ec || !fs::is_directory(*full)) {
        Log::Error("Could not create directory " + full->string() + ": " +
                   (ec ? ec.message() : std::string("a file is in the way")));
        return false;
    }
    return true;
}

std::optional<std::string> FileSystem::ReadFile(const fs::path& path) const {
    auto full = Resolve(path, Access::Read);
    if (!full) return std::nullopt;
    std::string error;
    auto bytes = ReadWholeFile(*full, error);
    if (!bytes) Log::Error("Could not read " + full->string() + ": " + error);
    return bytes;
}

// The parent folder must exist already; nothing here creates it.
bool FileSystem::WriteFile(const fs::path& path, std::string_view bytes) const {
    auto full = Resolve(path, Access::Write);
    if (!full) return false;
    std::string error;
    if (!WriteFileAtomically(*full, bytes, error)) {
        Log::Error("Could not write " + full->string() + ": " + error);
        return false;
    }
    return true;
}

bool FileSystem::Delete(const fs::path& path) const {
    // Resolve only the folder, so a symlink is removed itself rather than what it points at.
    fs::path lexical = (path.is_absolute() ? path : persistentData_ / path).lexically_normal();
    // A trailing separator leaves no filename, so "saves/" is reduced to "saves".
    if (!lexical.has_filename()) lexical = lexical.parent_path();
    const fs::path name = lexical.filename();
    if (name.empty() || name == "." || name == "..") {
        Log::Error("File access refused: " + path.string() + " does not name a file or directory");
        return false;
    }
    // Locate is used because it does not log, which lets the refusal name the caller's path. The
    // persistent folder itself cannot be deleted, as its parent lies outside it.
    auto folder = Locate(lexical.parent_path(), Access::Write);
    if (!folder) {
        LogRefused(path, Access::Write);
        return false;
    }
    const fs::path target = *folder / name;
    std::error_code ec;
    // A dangling symlink counts as existing here and can be deleted. The test is needed because
    // remove_all reports no error for a missing target.
    if (!fs::exists(fs::symlink_status(target, ec))) {
        Log::Error("Could not delete " + target.string() + ": no such file or directory");
        return false;
    }
    // Removes a directory with everything in it, but does not follow symlinks.
    fs::remove_all(target, ec);
    if (ec) {
        Log::Error("Could not delete " + target.string() + ": " + ec.message());
        return false;
    }
    return true;
}

} // namespace engine
