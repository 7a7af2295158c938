#include "engine/tracking/SyntheticCamera.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <cmath>
#include <numbers>

namespace engine {
namespace {

constexpr int kShotSupersample = 2; // drawn at twice the size, then averaged down like a sensor

cv::Vec3d ToCv(const glm::dvec3& v) {
    return {v.x, v.y, v.z};
}

// A table top with things on it: papers, cups, pens and printed words, none of them a page.
cv::Mat Table(cv::Size size, std::uint32_t seed, bool clutter) {
    cv::Mat table(size, CV_8UC1, cv::Scalar(118));
    cv::RNG rng(seed * 2654435761u + 17u);
    for (int y = 0; y < size.height; y += 3)
        cv::line(table, {0, y}, {size.width, y + rng.uniform(-4, 4)}, cv::Scalar(rng.uniform(105, 132)), 2);
    if (!clutter) {
        cv::GaussianBlur(table, table, cv::Size(0, 0), 3.0);
        return table;
    }
    const int scale = std::max(1, size.width / 320);
    for (int i = 0; i < 60; ++i) {
        const cv::Point a(rng.uniform(0, size.width), rng.uniform(0, size.height));
        const cv::Scalar shade(rng.uniform(20, 235));
        switch (rng.uniform(0, 5)) {
        case 0:
            cv::rectangle(table, a, a + cv::Point(rng.uniform(8, 60), rng.uniform(8, 60)) * scale, shade,
                          cv::FILLED);
            break;
        case 1:
            cv::circle(table, a, rng.uniform(4, 30) * scale, shade,
                       rng.uniform(0, 2) ? cv::FILLED : 2 * scale);
            break;
        case 2:
            cv::line(table, a, a + cv::Point(rng.uniform(-80, 80), rng.uniform(-80, 80)) * scale, shade,
                     2 * scale);
            break;
        default: {
            static const char* kWords[] = {"milk",     "Tuesday", "homework", "12:30",
                                           "call Nan", "eggs",    "p. 42"};
            cv::putText(table, kWords[rng.uniform(0, 7)], a, cv::FONT_HERSHEY_SIMPLEX, 0.4 * scale, shade,
                        scale);
        }
        }
    }
    cv::GaussianBlur(table, table, cv::Size(0, 0), 0.8 * scale);
    return table;
}

} // namespace

void CameraShot::Pose(std::array<double, 9>& rotation, glm::dvec3& translation) const {
    const cv::Vec3d forward = cv::normalize(ToCv(lookAt - position));
    // Down in the picture is towards the viewer (+y) as far as the view allows.
    cv::Vec3d hint(0, 1, 0);
    if (std::abs(forward.dot(hint)) > 0.99) hint = cv::Vec3d(0, 0, 1);
    cv::Vec3d right = cv::normalize(hint.cross(forward));
    cv::Vec3d down = forward.cross(right);
    const double roll = rollDegrees * std::numbers::pi / 180.0;
    const cv::Vec3d r = std::cos(roll) * right + std::sin(roll) * down;
    const cv::Vec3d d = forward.cross(r);
    const cv::Vec3d axes[3] = {r, d, forward};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            rotation[static_cast<std::size_t>(row * 3 + col)] = axes[row][col];
    const cv::Matx33d m(rotation.data());
    const cv::Vec3d t = -(m * ToCv(position));
    translation = {t[0], t[1], t[2]};
}

Shot RenderShot(const CameraIntrinsics& camera, const CameraShot& shot, const std::vector<TablePage>& pages,
                const ShotLook& look) {
    const int s = kShotSupersample;
    const cv::Size big(camera.width * s, camera.height * s);
    cv::Mat canvas = Table(big, look.seed, look.clutter);
    // The intrinsics count from the pixels' edges, the warp from the big pixels' centres: frame
    // point u (edges) is big point s·u, whose big pixel centre coordinate is s·u - 1/2.
    const cv::Matx33d k(camera.fx, 0, camera.cx, 0, camera.fy, camera.cy, 0, 0, 1);
    const cv::Matx33d kBig(camera.fx * s, 0, camera.cx * s - 0.5, 0, camera.fy * s, camera.cy * s - 0.5, 0, 0,
                           1);
    // The picture too is warped from its pixels' centres: centre p lies p + 1/2 from its edge.
    const cv::Matx33d fromCentres(1, 0, 0.5, 0, 1, 0.5, 0, 0, 1);
    std::array<double, 9> rotation;
    glm::dvec3 translation;
    shot.Pose(rotation, translation);
    const cv::Matx33d r(rotation.data());

    Shot out;
    for (const TablePage& page : pages) {
        if (!page.picture || page.picture->empty()) {
            out.corners.push_back({});
            out.coverage.push_back(0.0);
            continue;
        }
        const double w = page.picture->width, h = page.picture->height;
        const double turn = page.turnDegrees * std::numbers::pi / 180.0;
        const double c = std::cos(turn), sn = std::sin(turn);
        const double sx = page.size.x / w, sy = page.size.y / h;
        // Picture pixels to table metres.
        const cv::Matx33d toTable(c * sx, -sn * sy,
                                  page.centre.x - 0.5 * (c * page.size.x - sn * page.size.y), sn * sx, c * sy,
                                  page.centre.y - 0.5 * (sn * page.size.x + c * page.size.y), 0, 0, 1);
        const cv::Matx33d plane(r(0, 0), r(0, 1), translation.x, r(1, 0), r(1, 1), translation.y, r(2, 0),
                                r(2, 1), translation.z);
        const cv::Matx33d hBig = kBig * plane * toTable * fromCentres;
        const cv::Mat picture(page.picture->height, page.picture->width, CV_8UC1,
                              const_cast<std::uint8_t*>(page.picture->pixels.data()));
        cv::warpPerspective(picture, canvas, cv::Mat(hBig), big, cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
        const cv::Matx33d hFrame = k * plane * toTable; // picture edges to frame edges
        std::array<glm::dvec2, 4> corners{};
        const cv::Point2d at[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
        for (int i = 0; i < 4; ++i) {
            const cv::Vec3d p = hFrame * cv::Vec3d(at[i].x, at[i].y, 1);
            corners[static_cast<std::size_t>(i)] = {p[0] / p[2], p[1] / p[2]};
        }
        out.corners.push_back(corners);
        out.coverage.push_back(ViewCoverage(corners, camera.width, camera.height));
    }
    GrayImage drawn;
    drawn.width = canvas.cols;
    drawn.height = canvas.rows;
    drawn.pixels.assign(canvas.datastart, canvas.dataend);
    out.frame = ThroughTheCamera(drawn, s, look);
    return out;
}

double ViewCoverage(const std::array<glm::dvec2, 4>& corners, int width, int height) {
    std::vector<cv::Point2f> quad;
    for (const glm::dvec2& c : corners)
        quad.emplace_back(static_cast<float>(c.x), static_cast<float>(c.y));
    const std::vector<cv::Point2f> view = {{0, 0},
                                           {static_cast<float>(width), 0},
                                           {static_cast<float>(width), static_cast<float>(height)},
                                           {0, static_cast<float>(height)}};
    std::vector<cv::Point2f> clipped;
    const bool front = cv::contourArea(quad, true) != 0;
    const float area = front ? cv::intersectConvexConvex(quad, view, clipped) : 0.0f;
    return area / (static_cast<double>(width) * height);
}

GrayImage ThroughTheCamera(const GrayImage& drawn, int supersample, const ShotLook& look) {
    const int s = std::max(1, supersample);
    const double o = -0.5; // frame point u is big pixel centre coordinate s·u - 1/2
    cv::Mat canvas =
        cv::Mat(drawn.height, drawn.width, CV_8UC1, const_cast<std::uint8_t*>(drawn.pixels.data())).clone();
    if (look.hand) {
        const cv::Point centre(cvRound(look.hand->x * s + o), cvRound(look.hand->y * s + o));
        cv::circle(canvas, centre, cvRound(look.hand->z * s), cv::Scalar(176), cv::FILLED, cv::LINE_AA);
        cv::circle(canvas, centre, cvRound(look.hand->z * s * 0.7), cv::Scalar(188), cv::FILLED, cv::LINE_AA);
    }
    const int width = drawn.width / s, height = drawn.height / s;
    cv::Mat frame;
    cv::resize(canvas, frame, cv::Size(width, height), 0, 0, cv::INTER_AREA);
    if (look.blurPixels >= 1.0) {
        const int n = static_cast<int>(std::round(look.blurPixels));
        cv::Mat kernel = cv::Mat::ones(1, n, CV_32F) / static_cast<float>(n);
        cv::filter2D(frame, frame, -1, kernel);
    }
    cv::Mat light;
    frame.convertTo(light, CV_32F, look.gain);
    if (look.noise > 0) {
        cv::Mat noise(light.size(), CV_32F);
        cv::RNG rng(look.seed * 7919u + 3u);
        rng.fill(noise, cv::RNG::NORMAL, 0.0, look.noise);
        light += noise;
    }
    GrayImage out;
    out.width = width;
    out.height = height;
    out.pixels.resize(static_cast<std::size_t>(width) * height);
    cv::Mat result(height, width, CV_8UC1, out.pixels.data());
    light.convertTo(result, CV_8U);
    return out;
}

GrayImage ThroughTheLens(const GrayImage& pinhole, const CameraIntrinsics& camera) {
    if (!camera.distorted() || pinhole.empty()) return pinhole;
    // Each pixel of the bent picture shows the pinhole point the lens moved there.
    const cv::Matx33d k(camera.fx, 0, camera.cx - 0.5, 0, camera.fy, camera.cy - 0.5, 0, 0, 1);
    const cv::Mat d(1, 5, CV_64F, const_cast<double*>(camera.distortion.data()));
    std::vector<cv::Point2f> bent;
    bent.reserve(static_cast<std::size_t>(pinhole.width) * pinhole.height);
    for (int y = 0; y < pinhole.height; ++y)
        for (int x = 0; x < pinhole.width; ++x)
            bent.emplace_back(static_cast<float>(x), static_cast<float>(y));
    std::vector<cv::Point2f> straight;
    cv::undistortPoints(bent, straight, k, d, cv::noArray(), k);
    const cv::Mat map(pinhole.height, pinhole.width, CV_32FC2, straight.data());
    const cv::Mat in(pinhole.height, pinhole.width, CV_8UC1,
                     const_cast<std::uint8_t*>(pinhole.pixels.data()));
    GrayImage out = pinhole;
    cv::Mat result(out.height, out.width, CV_8UC1, out.pixels.data());
    cv::remap(in, result, map, cv::noArray(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    return out;
}

std::string WriteClip(const std::string& file, const std::vector<GrayImage>& frames, double fps) {
    if (frames.empty()) return "no frames";
    cv::VideoWriter writer(file, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), fps,
                           cv::Size(frames[0].width, frames[0].height), false);
    if (!writer.isOpened()) return file + " cannot be written as a video";
    for (const GrayImage& frame : frames)
        writer.write(
            cv::Mat(frame.height, frame.width, CV_8UC1, const_cast<std::uint8_t*>(frame.pixels.data())));
    return "";
}

} // namespace engine
