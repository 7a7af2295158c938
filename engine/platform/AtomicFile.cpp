#include "engine/platform/AtomicFile.h"

#include "engine/platform/FileSystem.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {
namespace fs = std::filesystem;

namespace {

std::string AtomicFileReason(int err) {
    return std::strerror(err);
}

bool AtomicFileWriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = FileCalls::Current().write(fd, bytes.data(), bytes.size());
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// A new file at `temp`, never an existing one nor the target of a symlink there. The name is this
// process's own, so what is already there is a leftover of a dead process that had our id, or
// something planted: it is removed first (a link itself, not what it names).
int CreateFreshTemp(const fs::path& temp) {
    const FileCalls& calls = FileCalls::Current();
    constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = calls.open(temp.c_str(), kFlags, 0644);
    if (fd < 0 && errno == EEXIST) {
        if (calls.unlink(temp.c_str()) != 0 && errno != ENOENT) return -1;
        fd = calls.open(temp.c_str(), kFlags, 0644);
    }
    return fd;
}

// The writer's process id in a temporary name of `file` ("<file>.<pid>.tmp"), or 0 when `name` is
// not one.
pid_t TempWriterOf(const std::string& fileName, const std::string& name) {
    if (!name.starts_with(fileName + ".") || !name.ends_with(".tmp")) return 0;
    const std::string digits = name.substr(fileName.size() + 1, name.size() - fileName.size() - 5);
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return static_cast<pid_t>(std::stol(digits));
}

} // namespace

bool AtomicFile::Open(const fs::path& file, std::string& error) {
    Discard();
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(file, ec);
    if (fs::exists(st) && st.type() != fs::file_type::regular && st.type() != fs::file_type::symlink) {
        error = "not a regular file";
        return false;
    }
    file_ = file;
    temp_ = AtomicWriteTempName(file);
    fd_ = CreateFreshTemp(temp_);
    if (fd_ < 0) {
        error = "cannot create " + temp_.string() + ": " + AtomicFileReason(errno);
        return false;
    }
    writeError_.clear();
    return true;
}

bool AtomicFile::Write(std::string_view bytes) {
    if (fd_ < 0 || !writeError_.empty()) return false;
    if (AtomicFileWriteAll(fd_, bytes)) return true;
    writeError_ = "cannot write " + temp_.string() + ": " + AtomicFileReason(errno);
    return false;
}

bool AtomicFile::Commit(std::string& error) {
    if (fd_ < 0) {
        error = "not open";
        return false;
    }
    const FileCalls& calls = FileCalls::Current();
    auto fail = [&](std::string why) {
        error = std::move(why);
        Discard();
        return false;
    };
    if (!writeError_.empty()) return fail(writeError_);
    if (calls.fsync(fd_) != 0) return fail("cannot sync " + temp_.string() + ": " + AtomicFileReason(errno));
    const int fd = std::exchange(fd_, -1);
    if (calls.close(fd) != 0) {
        const int err = errno;
        calls.unlink(temp_.c_str());
        return fail("cannot close " + temp_.string() + ": " + AtomicFileReason(err));
    }
    if (calls.rename(temp_.c_str(), file_.c_str()) != 0) {
        const int err = errno;
        calls.unlink(temp_.c_str());
        return fail("cannot rename " + temp_.string() + " to " + file_.string() + ": " +
                    AtomicFileReason(err));
    }
    // The rename itself is only durable once the folder is synced.
    const fs::path folder = file_.has_parent_path() ? file_.parent_path() : fs::path(".");
    int dir = calls.open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (dir < 0) return fail("cannot open folder " + folder.string() + ": " + AtomicFileReason(errno));
    int rc = calls.fsync(dir);
    int err = errno;
    calls.close(dir);
    if (rc != 0) return fail("cannot sync folder " + folder.string() + ": " + AtomicFileReason(err));
    return true;
}

void AtomicFile::Discard() {
    if (fd_ < 0) return;
    const FileCalls& calls = FileCalls::Current();
    calls.close(std::exchange(fd_, -1));
    calls.unlink(temp_.c_str());
}

bool WriteFileAtomically(const fs::path& file, std::string_view bytes, std::string& error) {
    AtomicFile out;
    if (!out.Open(file, error)) return false;
    out.Write(bytes);
    return out.Commit(error);
}

fs::path AtomicWriteTempName(const fs::path& file) {
    return fs::path(file).concat("." + std::to_string(::getpid()) + ".tmp");
}

std::vector<fs::path> StaleAtomicWriteTemps(const fs::path& file) {
    std::vector<fs::path> stale;
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    const std::string fileName = file.filename().string();
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // "<file>.tmp" is the one name every writer used before each had its own.
        if (name == fileName + ".tmp") {
            stale.push_back(it->path());
            continue;
        }
        const pid_t writer = TempWriterOf(fileName, name);
        if (writer > 0 && (writer == ::getpid() || (::kill(writer, 0) != 0 && errno == ESRCH)))
            stale.push_back(it->path());
    }
    return stale;
}

} // namespace engine
