#pragma once
// Finds printed images in camera frames and follows them: keypoints with binary descriptors
// matched against every target, a homography checked so clutter is never taken for a page,
// refined against the target's picture to a fraction of a pixel, then followed from frame to
// frame by pyramidal optical flow. Found and lost are reported with hysteresis; the pose comes
// from the homography and the camera's intrinsics (planar PnP).
//
// The image library stays inside ImageTracker.cpp: this header is all a caller compiles.

#include <glm/glm.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// An 8-bit grey picture, rows from the top.
struct GrayImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    bool empty() const { return width <= 0 || height <= 0; }
};

// RGBA rows from the top (straight alpha, which is ignored) to grey.
GrayImage GrayFromRgba(int width, int height, const std::uint8_t* rgba);

// A pinhole camera in pixels (x right, y down, origin at the top-left pixel's corner).
struct CameraIntrinsics {
    int width = 640;
    int height = 480;
    double fx = 0.0, fy = 0.0, cx = 0.0, cy = 0.0;
    // The lens's distortion as calibration measures it: k1, k2, p1, p2, k3 (none when all 0). The
    // tracker straightens each frame by it, and tells corners where they are in the frame as taken.
    std::array<double, 5> distortion{};

    // The default for an uncalibrated camera: this horizontal field of view, the principal point
    // at the centre.
    static constexpr double kDefaultHorizontalFov = 60.0;
    static CameraIntrinsics FromFieldOfView(int width, int height,
                                            double horizontalFovDegrees = kDefaultHorizontalFov);
    // The same camera seen at another frame size (a calibration at 1280×720 used at 640×360).
    CameraIntrinsics ScaledTo(int newWidth, int newHeight) const;
    double verticalFovDegrees() const;
    bool distorted() const;
    // Where the lens puts the point a pinhole camera with these intrinsics would see at `pinhole`.
    glm::dvec2 Distorted(glm::dvec2 pinhole) const;
};

// How well a picture can be found: its keypoints and how they spread over it.
struct TargetTexture {
    int keypoints = 0; // ORB's, at most 3000
    // Share of the cells of a 6×6 grid over the picture holding at least 3 keypoints (0..1).
    double spread = 0.0;
};

// A page's least texture for reliable finding, counted at the picture's own size (up to 3000).
// A page covering 10 % of a 640×480 view (the smallest the tracker promises to find) is drawn at
// about a third of that size, where about a fifth of the keypoints survive; detection wants 20
// RANSAC inliers out of the matches that pass the ratio test (about a third of those seen), so
// 800 leave room for blur, tilt and a hand over the page. A page whose keypoints sit in a few
// cells gives a homography that swings about its blank part, hence the spread floor.
inline constexpr int kMinTargetKeypoints = 800;
inline constexpr double kMinTargetSpread = 0.6;
bool TextureEnough(const TargetTexture& texture);

// A target's state after a frame.
struct TrackedTarget {
    int target = -1;    // index in the order targets were added
    bool found = false; // after hysteresis: what the app is told
    bool seen = false;  // located in this very frame (false while a found page coasts)
    // The picture's corners top-left, top-right, bottom-right, bottom-left in frame pixels.
    std::array<glm::dvec2, 4> corners{};
    // Frame from picture pixels (row-major 3×3), both counted from their first pixel's centre as
    // the image library counts them (the corners above are counted from the pixels' edges).
    std::array<double, 9> homography{};
    // The page in the camera's frame (x right, y down, z forward; metres): x_cam = R x_page + t,
    // with the page's own axes x right, y down the picture, z into the paper, origin at its
    // centre.
    std::array<double, 9> rotation{};
    glm::dvec3 translation{0.0};
    int inliers = 0;
};

struct TrackerEvent {
    int target = -1;
    bool found = false; // true: found, false: lost
};

struct ImageTrackerSettings {
    int framesToFind = 2; // consecutive sightings before a page is reported found
    int framesToLose = 6; // consecutive misses before a found page is reported lost
    int searchEvery = 6;  // while following, look for further pages every N frames (0: never)
    int maxTargetsInView = 4;
};

class ImageTracker {
public:
    explicit ImageTracker(ImageTrackerSettings settings = {});
    ~ImageTracker();
    ImageTracker(const ImageTracker&) = delete;
    ImageTracker& operator=(const ImageTracker&) = delete;

    // Adds a target from its picture and printed size (metres). Returns its index; the picture
    // is measured (texture()) whatever it holds, and a picture without texture is never found.
    int AddTarget(std::string name, const GrayImage& picture, glm::dvec2 printedSize);
    int targetCount() const;
    const std::string& targetName(int target) const;
    TargetTexture texture(int target) const;

    void SetIntrinsics(const CameraIntrinsics& intrinsics);
    const CameraIntrinsics& intrinsics() const;

    // Takes the next frame of the clip (any size; intrinsics follow it when their size differs)
    // and returns the found and lost changes it caused, in target order.
    std::vector<TrackerEvent> Process(const GrayImage& frame);
    // Every target that is found, or was located in the last frame.
    const std::vector<TrackedTarget>& targets() const;
    const TrackedTarget* Find(int target) const;
    // Forgets every page: each found one is reported lost by the next Process.
    void Reset();

    // A cold search of the whole frame over every target, without hysteresis or following (what
    // `storybook track` prints per image and what the benchmarks time).
    std::vector<TrackedTarget> Detect(const GrayImage& frame);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace engine
