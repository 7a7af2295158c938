// `storybook calibrate PHOTOS...`: the camera file from chessboard photos.

#include "player/TrackingCommands.h"

#include "engine/tracking/CameraFile.h"

#include <cstdio>

namespace player {

int RunCalibrate(const std::vector<std::string>& photos, int columns, int rows, const std::string& cameraFile,
                 std::ostream& out, std::ostream& err) {
    if (columns < 2 || rows < 2) {
        err << "calibrate: the chessboard needs at least 2×2 inner corners\n";
        return 2;
    }
    std::string error;
    std::vector<std::string> skipped;
    const auto calibration = engine::CalibrateFromChessboards(photos, columns, rows, skipped, error);
    for (const std::string& line : skipped)
        err << line << '\n';
    if (!calibration) {
        err << error << '\n';
        return 2;
    }
    if (std::string why = engine::WriteCameraFile(cameraFile, calibration->intrinsics,
                                                  calibration->distortion, calibration->rms);
        !why.empty()) {
        err << "calibrate: " << why << '\n';
        return 2;
    }
    char line[160];
    std::snprintf(line, sizeof line, "calibrate: %d photos, fx %.1f fy %.1f cx %.1f cy %.1f, error %.3f px",
                  calibration->imagesUsed, calibration->intrinsics.fx, calibration->intrinsics.fy,
                  calibration->intrinsics.cx, calibration->intrinsics.cy, calibration->rms);
    out << line << "; written to " << cameraFile << '\n';
    return 0;
}

} // namespace player
