#include "engine/tracking/CameraFile.h"

#include "engine/platform/FileSystem.h"

#include <nlohmann/json.hpp>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>

namespace engine {

std::optional<CameraIntrinsics> ReadCameraFile(const std::filesystem::path& file, std::string& error) {
    std::string why;
    const std::optional<std::string> text = ReadWholeFile(file, why);
    if (!text) {
        error = "camera file " + file.string() + " cannot be read (" + why + ")";
        return std::nullopt;
    }
    const nlohmann::json doc = nlohmann::json::parse(*text, nullptr, false);
    CameraIntrinsics k;
    auto number = [&](const char* key, double& out) {
        if (!doc.is_object() || !doc.contains(key) || !doc[key].is_number()) return false;
        out = doc[key].get<double>();
        return std::isfinite(out);
    };
    double width = 0, height = 0;
    if (!number("width", width) || !number("height", height) || !number("fx", k.fx) || !number("fy", k.fy) ||
        !number("cx", k.cx) || !number("cy", k.cy) || width < 1 || height < 1 || width > 100000 ||
        height > 100000 || k.fx <= 0 || k.fy <= 0) {
        error = "camera file " + file.string() +
                " is not a camera file (width, height, fx, fy, cx, cy: positive numbers)";
        return std::nullopt;
    }
    k.width = static_cast<int>(width);
    k.height = static_cast<int>(height);
    // Optional: k1, k2, p1, p2, k3 (fewer are the first ones; the rest, if any, are not used).
    if (doc.contains("distortion")) {
        const nlohmann::json& d = doc["distortion"];
        bool numbers = d.is_array();
        for (std::size_t i = 0; numbers && i < d.size(); ++i)
            numbers = d[i].is_number() && std::isfinite(d[i].get<double>());
        if (!numbers) {
            error = "camera file " + file.string() + " has a distortion that is not a list of numbers";
            return std::nullopt;
        }
        for (std::size_t i = 0; i < d.size() && i < k.distortion.size(); ++i)
            k.distortion[i] = d[i].get<double>();
    }
    return k;
}

std::string WriteCameraFile(const std::filesystem::path& file, const CameraIntrinsics& k,
                            const std::vector<double>& distortion, double rms) {
    nlohmann::json doc = {
        {"width", k.width}, {"height", k.height},       {"fx", k.fx}, {"fy", k.fy}, {"cx", k.cx},
        {"cy", k.cy},       {"distortion", distortion}, {"rms", rms}};
    std::string error;
    if (!WriteFileAtomically(file, doc.dump(2) + "\n", error))
        return file.string() + " cannot be written (" + error + ")";
    return "";
}

std::optional<Calibration> CalibrateFromChessboards(const std::vector<std::string>& photos, int columns,
                                                    int rows, std::vector<std::string>& skipped,
                                                    std::string& error) {
    Calibration result;
    const cv::Size board(columns, rows);
    std::vector<cv::Point3f> square;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
            square.emplace_back(static_cast<float>(x), static_cast<float>(y), 0.0f);
    std::vector<std::vector<cv::Point3f>> objectPoints;
    std::vector<std::vector<cv::Point2f>> imagePoints;
    cv::Size size;
    for (const std::string& photo : photos) {
        const cv::Mat gray = cv::imread(photo, cv::IMREAD_GRAYSCALE);
        if (gray.empty()) {
            skipped.push_back("calibrate: " + photo + " cannot be read");
            continue;
        }
        if (!size.empty() && gray.size() != size) {
            skipped.push_back("calibrate: " + photo + " is not the size of the first photo");
            continue;
        }
        std::vector<cv::Point2f> corners;
        if (!cv::findChessboardCorners(gray, board, corners,
                                       cv::CALIB_CB_ADAPTIVE_THRESH | cv::CALIB_CB_NORMALIZE_IMAGE)) {
            skipped.push_back("calibrate: " + photo + " shows no chessboard of " + std::to_string(columns) +
                              "×" + std::to_string(rows) + " inner corners");
            continue;
        }
        cv::cornerSubPix(gray, corners, cv::Size(11, 11), cv::Size(-1, -1),
                         cv::TermCriteria(cv::TermCriteria::EPS | cv::TermCriteria::COUNT, 30, 0.01));
        size = gray.size();
        objectPoints.push_back(square);
        imagePoints.push_back(corners);
    }
    if (imagePoints.size() < 3) {
        error = "calibrate: " + std::to_string(imagePoints.size()) +
                " photos show the chessboard; at least 3 are needed";
        return std::nullopt;
    }
    cv::Mat camera, distortion;
    std::vector<cv::Mat> rvecs, tvecs;
    result.rms = cv::calibrateCamera(objectPoints, imagePoints, size, camera, distortion, rvecs, tvecs);
    result.intrinsics.width = size.width;
    result.intrinsics.height = size.height;
    result.intrinsics.fx = camera.at<double>(0, 0);
    result.intrinsics.fy = camera.at<double>(1, 1);
    // The image library counts from pixel centres, the camera file from pixel edges.
    result.intrinsics.cx = camera.at<double>(0, 2) + 0.5;
    result.intrinsics.cy = camera.at<double>(1, 2) + 0.5;
    result.distortion.assign(distortion.begin<double>(), distortion.end<double>());
    for (std::size_t i = 0; i < result.distortion.size() && i < result.intrinsics.distortion.size(); ++i)
        result.intrinsics.distortion[i] = result.distortion[i];
    result.imagesUsed = static_cast<int>(imagePoints.size());
    return result;
}

} // namespace engine
