#pragma once
// Files written whole or not at all: the bytes go to a fresh temporary file beside the target,
// which is renamed over it only once everything is on disk.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// One output file, streamed or written at once. Open creates the temporary file afresh (never
// through a symlink or over another file, so nothing planted at its name can redirect the write);
// Commit syncs it, renames it over the target and syncs the folder. A target that is a symlink is
// replaced, not followed. Until Commit the target is untouched; a file never committed is removed.
class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile() { Discard(); }
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // What becomes of a target that is not a file.
    enum class Target {
        FileOnly, // refused
        // A character device or FIFO, or a name of one of this process's open descriptors
        // (/dev/stdout, /dev/fd/N), is written through as a stream: no temporary file, no rename.
        FileOrStream,
    };
    // False, with why in `error`, when the temporary file cannot be made or the target is
    // something other than a file (a folder; a device or a FIFO unless streams are allowed).
    bool Open(const std::filesystem::path& file, std::string& error, Target target = Target::FileOnly);
    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // Appends; after the first failure later writes are dropped and Commit reports it.
    bool Write(std::string_view bytes);
    // Makes the target hold what was written. False, with why in `error`, when a write or a step of
    // the commit failed; the target then keeps what it held before.
    bool Commit(std::string& error);
    // Drops what was written; the target keeps what it held.
    void Discard();

private:
    std::filesystem::path file_;
    std::filesystem::path temp_;
    int fd_ = -1;
    bool stream_ = false;
    int signalSlot_ = -1; // where the temporary file is listed for RemoveTemporaryFilesOnSignals
    std::string writeError_;
};

// From now on SIGINT, SIGTERM and SIGHUP remove the temporary files of every open AtomicFile
// before the signal ends the process as it would have; a signal the process ignores stays ignored.
// For programs whose outputs stream for a long time (a log, a sound file), not for a window that
// handles these signals itself.
void RemoveTemporaryFilesOnSignals();

// Replaces `file` so that a crash at any moment leaves either the old or the new content (through
// AtomicFile). On failure the temp file is removed and `error` says which step failed and why.
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes, std::string& error);
// The temporary name this process writes `file` under before the rename: "<file>.<pid>.tmp". One
// name per process, so two processes writing one file never touch each other's half-written file.
std::filesystem::path AtomicWriteTempName(const std::filesystem::path& file);
// Temporary files of `file` whose writer is gone (its process died before the rename), and this
// process's own: what is safe to remove when the file is opened. Another live process's are not.
std::vector<std::filesystem::path> StaleAtomicWriteTemps(const std::filesystem::path& file);
// The writer's process id in a temporary name of `file` ("<file>.<pid>.tmp"), or 0 when
// `name` is not one.
pid_t AtomicWriteTempWriter(const std::string& fileName, const std::string& name);

} // namespace engine
