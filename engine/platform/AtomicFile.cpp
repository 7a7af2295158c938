#include "engine/platform/AtomicFile.h"

#include "engine/platform/FileSystem.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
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

bool AtomicWriterIsGone(pid_t writer) {
    return ::kill(writer, 0) != 0 && errno == ESRCH;
}

// Temporary files of dead writers, by the name of the file they were for, from one look at each
// folder: a killed run's leftovers are there when the next run starts, and looking once keeps a
// run that writes thousands of frames into one folder from reading it thousands of times.
class StaleTempsByFolder {
public:
    std::vector<fs::path> Take(const fs::path& file) {
        const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
        std::lock_guard lock(mutex_);
        auto [at, fresh] = folders_.try_emplace(folder.lexically_normal());
        if (fresh) at->second = Scan(folder);
        std::vector<fs::path> taken;
        for (auto [it, end] = at->second.equal_range(file.filename().string()); it != end;)
            if (AtomicWriterIsGone(it->second.writer)) {
                taken.push_back(it->second.path);
                it = at->second.erase(it);
            } else {
                ++it;
            }
        return taken;
    }

private:
    struct Stale {
        fs::path path;
        pid_t writer;
    };
    static std::multimap<std::string, Stale> Scan(const fs::path& folder) {
        std::multimap<std::string, Stale> stale;
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (!name.ends_with(".tmp")) continue;
            // "<file>.<pid>.tmp": the file's name is what comes before the last dot but one.
            const std::size_t pidDot = name.rfind('.', name.size() - 5);
            if (pidDot == std::string::npos || pidDot == 0) continue;
            const std::string fileName = name.substr(0, pidDot);
            const pid_t writer = AtomicWriteTempWriter(fileName, name);
            if (writer > 0 && writer != ::getpid() && AtomicWriterIsGone(writer))
                stale.emplace(fileName, Stale{it->path(), writer});
        }
        return stale;
    }

    std::mutex mutex_;
    std::map<fs::path, std::multimap<std::string, Stale>> folders_;
};

StaleTempsByFolder& StaleTemps() {
    static StaleTempsByFolder temps;
    return temps;
}

// The temporary files a signal must not leave behind: fixed slots, so that the handler reads them
// without locks or allocation. A slot is 0 free, 1 being filled, 2 holding a path.
constexpr int kAtomicTempSlots = 64;
struct AtomicTempSlot {
    std::atomic<int> state{0};
    char path[4096];
};
AtomicTempSlot gAtomicTempSlots[kAtomicTempSlots];

// -1 when every slot is taken: that file is then only cleared by the next run.
int ListTempForSignals(const fs::path& temp) {
    const std::string& text = temp.native();
    if (text.size() >= sizeof(AtomicTempSlot::path)) return -1;
    for (int i = 0; i < kAtomicTempSlots; ++i) {
        int expected = 0;
        if (!gAtomicTempSlots[i].state.compare_exchange_strong(expected, 1)) continue;
        std::memcpy(gAtomicTempSlots[i].path, text.c_str(), text.size() + 1);
        gAtomicTempSlots[i].state.store(2);
        return i;
    }
    return -1;
}

void UnlistTempForSignals(int slot) {
    if (slot >= 0) gAtomicTempSlots[slot].state.store(0);
}

extern "C" void RemoveAtomicTempsAndEnd(int signal) {
    for (AtomicTempSlot& slot : gAtomicTempSlots)
        if (slot.state.load() == 2) ::unlink(slot.path);
    // The signal's own ending, so whoever started the process sees it was interrupted.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// This process's open descriptor that `file` names (/dev/stdout, /dev/stderr, /dev/fd/N,
// /proc/self/fd/N), or -1. Written through it, not reopened: a reopened redirect would start
// over the start of what the shell's file already holds.
int NamedDescriptor(const fs::path& file) {
    const std::string name = file.lexically_normal().string();
    if (name == "/dev/stdout") return STDOUT_FILENO;
    if (name == "/dev/stderr") return STDERR_FILENO;
    for (const std::string_view prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        if (!name.starts_with(prefix)) continue;
        const std::string digits = name.substr(prefix.size());
        if (digits.empty() || digits.size() > 6 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            return -1;
        return std::stoi(digits);
    }
    return -1;
}

} // namespace

bool AtomicFile::Open(const fs::path& file, std::string& error, Target target) {
    Discard();
    file_ = file;
    temp_.clear();
    writeError_.clear();
    stream_ = false;
    if (target == Target::FileOrStream) {
        if (const int named = NamedDescriptor(file); named >= 0) {
            const int flags = ::fcntl(named, F_GETFL);
            if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) {
                error = "not open for writing in this process";
                return false;
            }
            fd_ = ::fcntl(named, F_DUPFD_CLOEXEC, 0);
            if (fd_ < 0) return error = "cannot use " + file.string() + ": " + AtomicFileReason(errno), false;
            stream_ = true;
            return true;
        }
        struct stat st {};
        if (::stat(file.c_str(), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
            fd_ = FileCalls::Current().open(file.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY, 0);
            if (fd_ < 0)
                return error = "cannot open " + file.string() + ": " + AtomicFileReason(errno), false;
            stream_ = true;
            return true;
        }
    }
    // A link is replaced, not followed, unless it leads to what is not a file: renaming over
    // /dev/stdout would replace the system's own link with our file.
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(file, ec);
    const fs::file_status followed = fs::status(file, ec);
    if ((fs::exists(st) && st.type() != fs::file_type::regular && st.type() != fs::file_type::symlink) ||
        (fs::is_symlink(st) && fs::exists(followed) && !fs::is_regular_file(followed)) ||
        NamedDescriptor(file) >= 0) {
        error = "not a regular file";
        return false;
    }
    // A killed run's half-written file for this same output is no use to anyone.
    for (const fs::path& stale : StaleTemps().Take(file))
        FileCalls::Current().unlink(stale.c_str());
    temp_ = AtomicWriteTempName(file);
    signalSlot_ = ListTempForSignals(temp_);
    fd_ = CreateFreshTemp(temp_);
    if (fd_ < 0) {
        error = "cannot create " + temp_.string() + ": " + AtomicFileReason(errno);
        UnlistTempForSignals(std::exchange(signalSlot_, -1));
        return false;
    }
    return true;
}

bool AtomicFile::Write(std::string_view bytes) {
    if (fd_ < 0 || !writeError_.empty()) return false;
    if (AtomicFileWriteAll(fd_, bytes)) return true;
    writeError_ = "cannot write " + (stream_ ? file_ : temp_).string() + ": " + AtomicFileReason(errno);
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
    if (stream_) {
        stream_ = false;
        if (calls.close(std::exchange(fd_, -1)) != 0)
            return fail("cannot close " + file_.string() + ": " + AtomicFileReason(errno));
        return true;
    }
    if (calls.fsync(fd_) != 0) return fail("cannot sync " + temp_.string() + ": " + AtomicFileReason(errno));
    const int fd = std::exchange(fd_, -1);
    if (calls.close(fd) != 0) {
        const int err = errno;
        calls.unlink(temp_.c_str());
        UnlistTempForSignals(std::exchange(signalSlot_, -1));
        return fail("cannot close " + temp_.string() + ": " + AtomicFileReason(err));
    }
    const bool renamed = calls.rename(temp_.c_str(), file_.c_str()) == 0;
    const int renameError = errno;
    if (!renamed) calls.unlink(temp_.c_str());
    UnlistTempForSignals(std::exchange(signalSlot_, -1));
    if (!renamed)
        return fail("cannot rename " + temp_.string() + " to " + file_.string() + ": " +
                    AtomicFileReason(renameError));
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
    // What a stream already took cannot be taken back.
    if (std::exchange(stream_, false)) return;
    calls.unlink(temp_.c_str());
    UnlistTempForSignals(std::exchange(signalSlot_, -1));
}

void RemoveTemporaryFilesOnSignals() {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old {};
        if (::sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = &RemoveAtomicTempsAndEnd;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
    }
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
        const pid_t writer = AtomicWriteTempWriter(fileName, name);
        if (writer > 0 && (writer == ::getpid() || AtomicWriterIsGone(writer))) stale.push_back(it->path());
    }
    return stale;
}

pid_t AtomicWriteTempWriter(const std::string& fileName, const std::string& name) {
    if (!name.starts_with(fileName + ".") || !name.ends_with(".tmp")) return 0;
    const std::string digits = name.substr(fileName.size() + 1, name.size() - fileName.size() - 5);
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return static_cast<pid_t>(std::stol(digits));
}

} // namespace engine
