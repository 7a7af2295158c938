#pragma once
// Reading a file packaged with the app (the streaming assets).

#include <filesystem>
#include <string>

namespace engine {

// Started with an address relative to the streaming assets, or an absolute path inside them. The
// caller polls isDone() once per frame; on this platform the read finishes at once.
class PackagedFileRequest {
public:
    explicit PackagedFileRequest(std::string address); // in Platform::streamingAssetsPath()
    PackagedFileRequest(std::string address, const std::filesystem::path& streamingAssets);

    bool isDone() const { return done_; }
    // Empty on success; "file not found: <path>" or "path leaves the streaming assets: <address>".
    const std::string& error() const { return error_; }
    // The file's content (any bytes).
    const std::string& bytes() const { return bytes_; }
    const std::string& address() const { return address_; }

private:
    std::string address_;
    std::string bytes_;
    std::string error_;
    bool done_ = false;
};

} // namespace engine
