/*
 * Resolves the address inside the streaming assets and reads the whole file in the constructor, so
 * the first poll already finds the request done. An empty file leaves both bytes and error empty,
 * so the error alone tells failure.
 */
#include "engine/platform/PackagedFile.h"

#include "engine/platform/FileSystem.h"
#include "engine/platform/Platform.h"

namespace engine {
namespace fs = std::filesystem;

PackagedFileRequest::PackagedFileRequest(std::string address)
    : PackagedFileRequest(std::move(address), Platform::streamingAssetsPath()) {}

PackagedFileRequest::PackagedFileRequest(std::string address, const fs::path& streamingAssets)
    : address_(std::move(address)) {
    done_ = true;
    // Tested apart from ResolveInside, which also refuses an empty root, to give this case its own
    // message.
    if (streamingAssets.empty()) {
        error_ = "file not found: " + address_ + " (no streaming assets folder)";
        return;
    }
    auto full = ResolveInside(streamingAssets, address_);
    if (!full) {
        error_ = "path leaves the streaming assets: " + address_;
        return;
    }
    std::string why;
    if (auto bytes = ReadWholeFile(*full, why))
        bytes_ = std::move(*bytes);
    else
        error_ = "file not found: " + full->string();
}

} // namespace engine
