#pragma once
// The tracker's datasets: an XML list of image targets and the data file it names.
//
//   <TrackerDataset version="1" data="Book.dat">
//     <ImageTarget id="1" name="Cover" size="0.148 0.210"/>
//   </TrackerDataset>
//
// The data file (little-endian): "SBTD", u16 version 1, u16 target count, then per target u16 id,
// u8 name length, the name's bytes and a 256-byte feature descriptor; nothing after the last one.
// It must hold exactly the targets of its XML, with the same ids.

#include <glm/glm.hpp>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Where datasets live, in the streaming assets and in the persistent data.
inline constexpr const char* kTrackerDatasetFolder = "ImageTargets";
inline constexpr std::size_t kTrackerDescriptorBytes = 256;

struct ImageTargetInfo {
    int id = 0;
    std::string name;
    glm::vec2 size{0.0f}; // width and height of the printed image, in world units
};

struct TrackerDataset {
    std::string name; // the XML's file name without ".xml"
    std::filesystem::path xmlFile;
    std::filesystem::path dataFile;
    std::string data; // the data file as the XML names it, relative to the XML's folder
    std::vector<ImageTargetInfo> targets;

    const ImageTargetInfo* Find(std::string_view targetName) const;
};

// The XML alone. On failure `error` is "line N: what is wrong".
std::optional<TrackerDataset> ParseTrackerDatasetXml(std::string_view text, std::string& error);

// "" when `bytes` is a data file holding exactly the dataset's targets, else what is wrong.
std::string CheckTrackerData(std::string_view bytes, const TrackerDataset& dataset);

// Reads `folder`/`xmlName` and the data file it names. Both must lie inside `folder`. On failure
// `error` is one line that names the file at fault.
std::optional<TrackerDataset> LoadTrackerDataset(const std::filesystem::path& folder,
                                                 std::string_view xmlName, std::string& error);

// The dataset names (".xml" files) a build packages in its streaming assets' dataset folder, in
// name order.
std::vector<std::string> PackagedTrackerDatasets(const std::filesystem::path& streamingAssets);

struct TrackerDatasetLoad {
    std::vector<TrackerDataset> datasets;
    std::vector<std::string> errors; // one line each, naming its file
};

// Every packaged dataset, each read from the dataset folder under `readRoot` (the streaming assets
// themselves, or the persistent data that start-up copied them into).
TrackerDatasetLoad LoadTrackerDatasets(const std::filesystem::path& streamingAssets,
                                       const std::filesystem::path& readRoot);

} // namespace engine
