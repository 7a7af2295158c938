#pragma once
// The camera file: a camera's intrinsics as calibration measured them, which the app reads in
// place of the default from a field of view.
//
//   {"width": 640, "height": 480, "fx": 600.1, "fy": 600.3, "cx": 319.2, "cy": 241.0,
//    "distortion": [k1, k2, p1, p2, k3], "rms": 0.31}

#include "engine/tracking/ImageTracker.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// nullopt with `error` one line naming the file when it is missing or not a camera file.
std::optional<CameraIntrinsics> ReadCameraFile(const std::filesystem::path& file, std::string& error);
// "" when written, else why not.
std::string WriteCameraFile(const std::filesystem::path& file, const CameraIntrinsics& intrinsics,
                            const std::vector<double>& distortion, double rms);

struct Calibration {
    CameraIntrinsics intrinsics;
    std::vector<double> distortion;
    double rms = 0.0; // reprojection error, pixels
    int imagesUsed = 0;
};

// From photos of a chessboard with `columns` × `rows` inner corners, all at one size; each photo
// not used is one line in `skipped`, naming it. nullopt with `error` when fewer than three photos
// show the board.
std::optional<Calibration> CalibrateFromChessboards(const std::vector<std::string>& photos, int columns,
                                                    int rows, std::vector<std::string>& skipped,
                                                    std::string& error);

} // namespace engine
