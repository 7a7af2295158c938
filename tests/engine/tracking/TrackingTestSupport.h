#pragma once
// Datasets for the tracking tests: small ones written on the spot, and the build's own.

#include "engine/tracking/TrackerDataset.h"
#include "tests/engine/platform/PlatformTestSupport.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace engine::test {

inline const std::filesystem::path& BuildDatasetFolder() {
    static const std::filesystem::path folder =
        std::filesystem::path(STORYBOOK_ASSETS) / "StreamingAssets" / kTrackerDatasetFolder;
    return folder;
}

inline constexpr const char* kBuildDataset = "ZV4_Booklet_R14.xml";

// A data file holding `targets` (id, name), in the layout the tracker reads.
inline std::string DataFile(const std::vector<std::pair<int, std::string>>& targets, int version = 1) {
    auto u16 = [](std::string& out, unsigned v) {
        out += static_cast<char>(v & 0xFF);
        out += static_cast<char>((v >> 8) & 0xFF);
    };
    std::string bytes = "SBTD";
    u16(bytes, static_cast<unsigned>(version));
    u16(bytes, static_cast<unsigned>(targets.size()));
    for (const auto& [id, name] : targets) {
        u16(bytes, static_cast<unsigned>(id));
        bytes += static_cast<char>(name.size());
        bytes += name;
        bytes += std::string(kTrackerDescriptorBytes, '\x5A');
    }
    return bytes;
}

// The XML of a dataset over `data` listing `targets` (id, name).
inline std::string DatasetXml(const std::vector<std::pair<int, std::string>>& targets,
                              const std::string& data = "Book.dat") {
    std::string xml = "<TrackerDataset version=\"1\" data=\"" + data + "\">\n";
    for (const auto& [id, name] : targets)
        xml += "  <ImageTarget id=\"" + std::to_string(id) + "\" name=\"" + name + "\" size=\"0.2 0.3\"/>\n";
    return xml + "</TrackerDataset>\n";
}

// Writes Book.xml and Book.dat into `folder`.
inline void WriteDataset(const std::filesystem::path& folder,
                         const std::vector<std::pair<int, std::string>>& targets) {
    WriteText(folder / "Book.xml", DatasetXml(targets));
    WriteText(folder / "Book.dat", DataFile(targets));
}

// Copies the build's dataset files into `folder`.
inline void CopyBuildDataset(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    for (const auto& entry : std::filesystem::directory_iterator(BuildDatasetFolder()))
        std::filesystem::copy_file(entry.path(), folder / entry.path().filename(),
                                   std::filesystem::copy_options::overwrite_existing);
}

} // namespace engine::test
