#include "engine/tracking/CameraInput.h"

#include <opencv2/core/utils/logger.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <system_error>

namespace engine {
namespace {

constexpr double kCameraDefaultFps = 30.0;
// How long a live camera is asked for its next picture: the least wait the video input accepts
// (0 would mean forever).
constexpr std::int64_t kCameraPollNanoseconds = 1000;

void FillCameraFrame(const cv::Mat& bgr, long index, CameraFrame& frame) {
    frame.width = bgr.cols;
    frame.height = bgr.rows;
    frame.index = index;
    frame.rgba.resize(static_cast<std::size_t>(bgr.cols) * bgr.rows * 4);
    cv::Mat rgba(bgr.rows, bgr.cols, CV_8UC4, frame.rgba.data());
    if (bgr.channels() == 1)
        cv::cvtColor(bgr, rgba, cv::COLOR_GRAY2RGBA);
    else
        cv::cvtColor(bgr, rgba, cv::COLOR_BGR2RGBA);
    frame.gray.width = bgr.cols;
    frame.gray.height = bgr.rows;
    frame.gray.pixels.resize(static_cast<std::size_t>(bgr.cols) * bgr.rows);
    cv::Mat gray(bgr.rows, bgr.cols, CV_8UC1, frame.gray.pixels.data());
    cv::cvtColor(rgba, gray, cv::COLOR_RGBA2GRAY);
}

// A webcam or a video file.
class VideoCameraInput final : public CameraInput {
public:
    VideoCameraInput(std::string source, cv::VideoCapture capture, bool live)
        : capture_(std::move(capture)), live_(live) {
        source_ = std::move(source);
        const double fps = capture_.get(cv::CAP_PROP_FPS);
        fps_ = fps > 0.5 && fps < 1000.0 ? fps : kCameraDefaultFps;
    }

    bool Read(CameraFrame& frame, std::string& error, std::string& skipped) override {
        skipped.clear();
        cv::Mat bgr;
        const bool read = grabbed_ ? capture_.retrieve(bgr) : capture_.read(bgr);
        grabbed_ = false;
        if (!capture_.isOpened() || !read || bgr.empty()) {
            error = "camera: " + source_ + (live_ ? " stopped delivering pictures" : " has no more frames") +
                    " after " + std::to_string(next_) + " frames";
            capture_.release();
            return false;
        }
        FillCameraFrame(bgr, next_++, frame);
        frame.name.clear();
        return true;
    }
    double fps() const override { return fps_; }
    bool live() const override { return live_; }
    bool Ready() override {
        if (!live_ || grabbed_ || !polls_ || !capture_.isOpened()) return true;
        try {
            std::vector<int> ready;
            grabbed_ = cv::VideoCapture::waitAny({capture_}, ready, kCameraPollNanoseconds) && !ready.empty();
        } catch (const cv::Exception&) {
            // A back end that cannot be asked is read as it comes (and waited for).
            polls_ = false;
            return true;
        }
        return grabbed_;
    }

private:
    cv::VideoCapture capture_;
    bool live_;
    double fps_;
    long next_ = 0;
    bool polls_ = true;    // the back end says when a picture is ready
    bool grabbed_ = false; // the poll took the next picture in; Read decodes it
};

// A folder of image files, one frame each, in name order.
class FolderCameraInput final : public CameraInput {
public:
    FolderCameraInput(std::string source, std::vector<std::filesystem::path> files)
        : files_(std::move(files)) {
        source_ = std::move(source);
    }

    bool Read(CameraFrame& frame, std::string& error, std::string& skipped) override {
        skipped.clear();
        while (next_ < files_.size()) {
            const std::filesystem::path& file = files_[next_];
            const long index = static_cast<long>(next_++);
            cv::Mat bgr = cv::imread(file.string(), cv::IMREAD_COLOR);
            if (bgr.empty()) {
                skipped +=
                    (skipped.empty() ? "" : "\n") + ("camera: frame " + file.string() + " cannot be read");
                continue;
            }
            FillCameraFrame(bgr, index, frame);
            frame.name = file.filename().string();
            return true;
        }
        error = "camera: " + source_ + " has no more frames after " + std::to_string(files_.size());
        return false;
    }
    double fps() const override { return kCameraDefaultFps; }
    bool live() const override { return false; }

private:
    std::vector<std::filesystem::path> files_;
    std::size_t next_ = 0;
};

bool IsImageFile(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".bmp" || ext == ".pgm" ||
           ext == ".ppm";
}

} // namespace

GrayImage ReadGrayImage(const std::string& file, std::string& error) {
    GrayImage image;
    const cv::Mat gray = cv::imread(file, cv::IMREAD_GRAYSCALE);
    if (gray.empty()) {
        error = file + " cannot be read as a picture";
        return image;
    }
    image.width = gray.cols;
    image.height = gray.rows;
    image.pixels.assign(gray.datastart, gray.dataend);
    return image;
}

std::unique_ptr<CameraInput> CameraInput::Open(const std::string& source, std::string& error) {
    // The video input's own complaints about a file would be a second, unasked-for line.
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
    std::error_code ec;
    if (source.empty()) {
        error = "camera: no source given";
        return nullptr;
    }
    // A device by number ("0") or by its node ("/dev/video0").
    const bool number =
        std::all_of(source.begin(), source.end(), [](unsigned char c) { return std::isdigit(c); });
    if (number || source.rfind("/dev/video", 0) == 0) {
        cv::VideoCapture capture;
        const bool opened = number && source.size() < 4 ? capture.open(std::stoi(source), cv::CAP_V4L2)
                                                        : capture.open(source, cv::CAP_V4L2);
        if (!opened || !capture.isOpened()) {
            error = "camera: " + source + " cannot be opened";
            return nullptr;
        }
        return std::make_unique<VideoCameraInput>(source, std::move(capture), true);
    }
    if (std::filesystem::is_directory(source, ec)) {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(source, ec))
            if (entry.is_regular_file(ec) && IsImageFile(entry.path())) files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        if (files.empty()) {
            error = "camera: " + source + " holds no image files";
            return nullptr;
        }
        return std::make_unique<FolderCameraInput>(source, std::move(files));
    }
    if (!std::filesystem::is_regular_file(source, ec)) {
        error = "camera: " + source + " does not exist";
        return nullptr;
    }
    // Files through the decoders that read them (asking every back end would also wake the
    // camera libraries, for nothing).
    cv::VideoCapture capture;
    const bool opened = capture.open(source, cv::CAP_FFMPEG) || capture.open(source, cv::CAP_OPENCV_MJPEG);
    if (!opened || !capture.isOpened()) {
        // A single picture is a clip of one frame.
        if (IsImageFile(source) && !cv::imread(source).empty())
            return std::make_unique<FolderCameraInput>(source, std::vector<std::filesystem::path>{source});
        error = "camera: " + source + " is not a video the camera input can read";
        return nullptr;
    }
    return std::make_unique<VideoCameraInput>(source, std::move(capture), false);
}

} // namespace engine
