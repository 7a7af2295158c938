#include "engine/tracking/ImageTracker.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>
#include <span>

namespace engine {
namespace {

// Everything runs on the engine's main thread: the image library's worker pool is turned off
// before anything calls the library (its pool starts with the first parallel call and stays).
const bool kImageWorkOnCallingThread = [] {
    cv::setNumThreads(0);
    return true;
}();

constexpr int kTrackerGrid = 6;
constexpr int kTrackerCell = 16; // frame keypoints are bucketed in cells this wide for guided matching
constexpr int kTrackerPictureKeypoints = 500; // per page, spread over the grid
constexpr int kTrackerFrameKeypoints = 700;   // per frame, spread over cells of kTrackerFrameCell
constexpr int kTrackerFrameCell = 64;
constexpr int kTrackerPyramidLevels = 4;   // the picture at 1, 1/2, 1/4, 1/8 for alignment
constexpr int kTrackerPicturePoints = 160; // corners followed per page
constexpr double kTrackerRatio = 0.8;
// Pages alike: this share of one's keypoints have a near twin (within this many bits) in the
// other. An edition's twin page shares two thirds; unrelated pages about a tenth (sky, border).
constexpr int kTrackerAlikeDistance = 24;
constexpr double kTrackerAlikeShare = 0.4; // best match must beat the second best by this much
constexpr int kTrackerMinMatches = 12;
// A page is tried when this many of its matches are its own alone (see Search), the likeliest
// first, at most this many more than can be in view.
constexpr int kTrackerMinDistinct = 5;
constexpr double kTrackerDistinctShare = 0.3; // of the likeliest page's
constexpr int kTrackerSpareCandidates = 2;
// Enough for 99.5 % certainty at a third of the matches right, which a page in view gives.
constexpr int kTrackerRansacRounds = 500;
constexpr int kTrackerMinInliers = 10;
constexpr double kTrackerMinInlierShare = 0.3;
constexpr int kTrackerMinFollowInliers = 20;
constexpr double kTrackerMinFollowShare = 0.4;
constexpr double kTrackerMaxResidual = 1.5; // RMS pixels: past it the alignment has drifted

cv::Mat AsMat(const GrayImage& image) {
    return cv::Mat(image.height, image.width, CV_8UC1, const_cast<std::uint8_t*>(image.pixels.data()));
}

cv::Matx33d ToMatx(const std::array<double, 9>& h) {
    return cv::Matx33d(h.data());
}

std::array<double, 9> FromMatx(const cv::Matx33d& m) {
    std::array<double, 9> out{};
    std::copy(m.val, m.val + 9, out.begin());
    return out;
}

cv::Point2d Apply(const cv::Matx33d& h, const cv::Point2d& p) {
    const cv::Vec3d q = h * cv::Vec3d(p.x, p.y, 1.0);
    return {q[0] / q[2], q[1] / q[2]};
}

double Cross(const cv::Point2d& a, const cv::Point2d& b, const cv::Point2d& c) {
    return (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
}

// The strongest `count` keypoints, but first the strongest few of every cell of the picture: the
// boldest corners (a page's title, clutter's edges) would otherwise leave most of a page unmatched.
std::vector<cv::KeyPoint> SpreadOver(std::vector<cv::KeyPoint> keypoints, cv::Size size, int count) {
    if (static_cast<int>(keypoints.size()) <= count) return keypoints;
    std::stable_sort(keypoints.begin(), keypoints.end(),
                     [](const cv::KeyPoint& a, const cv::KeyPoint& b) { return a.response > b.response; });
    const int across = size.width / kTrackerFrameCell + 1, down = size.height / kTrackerFrameCell + 1;
    const int perCell = std::max(1, count / (2 * across * down));
    std::vector<int> taken(static_cast<std::size_t>(across * down), 0);
    std::vector<cv::KeyPoint> kept, rest;
    kept.reserve(static_cast<std::size_t>(count));
    for (const cv::KeyPoint& k : keypoints) {
        const int cell = std::clamp(static_cast<int>(k.pt.y) / kTrackerFrameCell, 0, down - 1) * across +
                         std::clamp(static_cast<int>(k.pt.x) / kTrackerFrameCell, 0, across - 1);
        if (taken[static_cast<std::size_t>(cell)] < perCell)
            ++taken[static_cast<std::size_t>(cell)], kept.push_back(k);
        else
            rest.push_back(k);
    }
    for (std::size_t i = 0; i < rest.size() && static_cast<int>(kept.size()) < count; ++i)
        kept.push_back(rest[i]);
    return kept;
}

// The two nearest rows of `train` to each row of `query` by Hamming distance (ORB's 32-byte
// descriptors), within each group of rows (a page's), as the ratio test wants them: pages that
// share their sky, border and title would fail a ratio test taken across all pages. The image
// library's brute-force k-nearest matcher spends about 6 ns a pair here; this loop about 1 ns with
// the processor's popcount.
struct TwoNearest {
    int best = -1;
    int bestDistance = 1 << 30;
    int secondDistance = 1 << 30;
};

// out[q * groups + g] for query row q and the group of rows groupEnds[g - 1] .. groupEnds[g] - 1.
template <class Popcount>
void TwoNearestWith(const cv::Mat& query, const cv::Mat& train, const std::vector<int>& groupEnds,
                    std::vector<TwoNearest>& out, Popcount popcount) {
    const std::size_t groups = groupEnds.size();
    out.assign(static_cast<std::size_t>(query.rows) * groups, {});
    std::vector<std::uint64_t> words(static_cast<std::size_t>(train.rows) * 4);
    for (int j = 0; j < train.rows; ++j)
        std::memcpy(&words[static_cast<std::size_t>(j) * 4], train.ptr(j), 32);
    for (int q = 0; q < query.rows; ++q) {
        std::uint64_t a[4];
        std::memcpy(a, query.ptr(q), 32);
        int j = 0;
        for (std::size_t g = 0; g < groups; ++g) {
            // Kept in registers: the output's ints could otherwise alias the group ends.
            TwoNearest n;
            const int end = groupEnds[g];
            for (const std::uint64_t* b = &words[static_cast<std::size_t>(j) * 4]; j < end; ++j, b += 4) {
                const int d = popcount(a[0] ^ b[0]) + popcount(a[1] ^ b[1]) + popcount(a[2] ^ b[2]) +
                              popcount(a[3] ^ b[3]);
                if (d < n.secondDistance) {
                    if (d < n.bestDistance) {
                        n.secondDistance = n.bestDistance;
                        n.bestDistance = d;
                        n.best = j;
                    } else {
                        n.secondDistance = d;
                    }
                }
            }
            out[static_cast<std::size_t>(q) * groups + g] = n;
        }
    }
}

__attribute__((target("popcnt"))) void TwoNearestPopcnt(const cv::Mat& query, const cv::Mat& train,
                                                        const std::vector<int>& groupEnds,
                                                        std::vector<TwoNearest>& out) {
    TwoNearestWith(query, train, groupEnds, out, [](std::uint64_t v) { return __builtin_popcountll(v); });
}

template <class Popcount>
int HammingWith(const std::uint8_t* a, const std::uint8_t* b, Popcount popcount) {
    std::uint64_t x[4], y[4];
    std::memcpy(x, a, 32);
    std::memcpy(y, b, 32);
    return popcount(x[0] ^ y[0]) + popcount(x[1] ^ y[1]) + popcount(x[2] ^ y[2]) + popcount(x[3] ^ y[3]);
}

__attribute__((target("popcnt"))) int HammingPopcnt(const std::uint8_t* a, const std::uint8_t* b) {
    return HammingWith(a, b, [](std::uint64_t v) { return __builtin_popcountll(v); });
}

int HammingDistance(const std::uint8_t* a, const std::uint8_t* b) {
    static const bool hasPopcnt = __builtin_cpu_supports("popcnt");
    return hasPopcnt ? HammingPopcnt(a, b)
                     : HammingWith(a, b, [](std::uint64_t v) { return std::popcount(v); });
}

void TwoNearestMatches(const cv::Mat& query, const cv::Mat& train, const std::vector<int>& groupEnds,
                       std::vector<TwoNearest>& out) {
    static const bool hasPopcnt = __builtin_cpu_supports("popcnt");
    if (hasPopcnt)
        TwoNearestPopcnt(query, train, groupEnds, out);
    else
        TwoNearestWith(query, train, groupEnds, out, [](std::uint64_t v) { return std::popcount(v); });
}

} // namespace

GrayImage GrayFromRgba(int width, int height, const std::uint8_t* rgba) {
    GrayImage gray;
    gray.width = width;
    gray.height = height;
    gray.pixels.resize(static_cast<std::size_t>(width) * height);
    const cv::Mat in(height, width, CV_8UC4, const_cast<std::uint8_t*>(rgba));
    cv::Mat out(height, width, CV_8UC1, gray.pixels.data());
    cv::cvtColor(in, out, cv::COLOR_RGBA2GRAY);
    return gray;
}

CameraIntrinsics CameraIntrinsics::FromFieldOfView(int width, int height, double horizontalFovDegrees) {
    CameraIntrinsics k;
    k.width = width;
    k.height = height;
    k.fx = k.fy = 0.5 * width / std::tan(0.5 * horizontalFovDegrees * std::numbers::pi / 180.0);
    k.cx = 0.5 * width;
    k.cy = 0.5 * height;
    return k;
}

CameraIntrinsics CameraIntrinsics::ScaledTo(int newWidth, int newHeight) const {
    CameraIntrinsics k = *this;
    const double sx = static_cast<double>(newWidth) / std::max(width, 1);
    const double sy = static_cast<double>(newHeight) / std::max(height, 1);
    k.width = newWidth;
    k.height = newHeight;
    k.fx *= sx, k.cx *= sx;
    k.fy *= sy, k.cy *= sy;
    return k;
}

bool CameraIntrinsics::distorted() const {
    return std::any_of(distortion.begin(), distortion.end(), [](double d) { return d != 0.0; });
}

glm::dvec2 CameraIntrinsics::Distorted(glm::dvec2 pinhole) const {
    const double x = (pinhole.x - cx) / fx, y = (pinhole.y - cy) / fy;
    const auto [k1, k2, p1, p2, k3] = distortion;
    const double r2 = x * x + y * y;
    const double radial = 1 + r2 * (k1 + r2 * (k2 + r2 * k3));
    const double dx = x * radial + 2 * p1 * x * y + p2 * (r2 + 2 * x * x);
    const double dy = y * radial + p1 * (r2 + 2 * y * y) + 2 * p2 * x * y;
    return {cx + fx * dx, cy + fy * dy};
}

double CameraIntrinsics::verticalFovDegrees() const {
    return 2.0 * std::atan(0.5 * height / fy) * 180.0 / std::numbers::pi;
}

bool TextureEnough(const TargetTexture& texture) {
    return texture.keypoints >= kMinTargetKeypoints && texture.spread >= kMinTargetSpread;
}

struct ImageTracker::Impl {
    struct Target {
        std::string name;
        glm::dvec2 size{0.0};
        std::vector<cv::Mat> pyramid; // level 0 is the picture
        std::vector<cv::KeyPoint> keypoints;
        cv::Mat descriptors;
        std::vector<cv::Point2f> points; // corners to follow, picture pixels
        TargetTexture texture;
    };

    // What the tracker holds of one page between frames.
    struct Follow {
        TrackedTarget state;
        cv::Matx33d previous; // the homography one frame before the last
        bool hasPrevious = false;
        int hits = 0;
        int misses = 0;
    };

    ImageTrackerSettings settings;
    CameraIntrinsics intrinsics = CameraIntrinsics::FromFieldOfView(640, 480);
    std::vector<Target> targets;
    cv::Ptr<cv::ORB> frameOrb = cv::ORB::create(2500, 1.2f, 4, 19, 0, 2, cv::ORB::HARRIS_SCORE, 31, 12);
    cv::Ptr<cv::ORB> pictureOrb = cv::ORB::create(3000, 1.2f, 8, 19, 0, 2, cv::ORB::HARRIS_SCORE, 31, 20);
    cv::Mat allDescriptors;           // every target's descriptors, one after another
    std::vector<int> descriptorOwner; // the target of each row
    std::vector<int> descriptorIndex; // its keypoint in that target
    std::vector<int> groupEnds;       // one past each described target's last row
    std::vector<int> groupTarget;     // the target of each group
    mutable std::vector<bool> alike;  // groups × groups: pages that share much of their picture
    mutable bool alikeKnown = false;
    std::vector<Follow> follows;
    std::vector<TrackedTarget> reported;
    cv::Mat straightenX, straightenY;   // the pinhole frame's pixels in the frame as taken
    CameraIntrinsics straightenedFor{}; // the intrinsics those maps are for
    std::vector<int> pendingLost;       // found pages a reset let go, reported by the next frame
    long frameCount = 0;

    void RebuildIndex() {
        allDescriptors.release();
        descriptorOwner.clear();
        descriptorIndex.clear();
        groupEnds.clear();
        groupTarget.clear();
        std::vector<cv::Mat> rows;
        for (std::size_t t = 0; t < targets.size(); ++t) {
            if (targets[t].descriptors.empty()) continue;
            rows.push_back(targets[t].descriptors);
            groupEnds.push_back(static_cast<int>(descriptorOwner.size()) + targets[t].descriptors.rows);
            groupTarget.push_back(static_cast<int>(t));
            for (int i = 0; i < targets[t].descriptors.rows; ++i) {
                descriptorOwner.push_back(static_cast<int>(t));
                descriptorIndex.push_back(i);
            }
        }
        if (!rows.empty()) cv::vconcat(rows, allDescriptors);
        alikeKnown = false;
    }

    // Is this a printed page seen by a camera, or something RANSAC made up?
    bool Plausible(const Target& target, const cv::Matx33d& h, cv::Size frame) const {
        for (double v : h.val)
            if (!std::isfinite(v)) return false;
        const double w = target.pyramid[0].cols, hgt = target.pyramid[0].rows;
        const cv::Point2d corners[4] = {{0, 0}, {w, 0}, {w, hgt}, {0, hgt}};
        double minW = 1e300, maxW = 0;
        cv::Point2d q[4];
        for (int i = 0; i < 4; ++i) {
            const cv::Vec3d p = h * cv::Vec3d(corners[i].x, corners[i].y, 1.0);
            if (p[2] <= 0) return false; // a corner beyond the horizon
            minW = std::min(minW, p[2]), maxW = std::max(maxW, p[2]);
            q[i] = {p[0] / p[2], p[1] / p[2]};
        }
        // A page tilted past about 80° (or a fold of the homography) shows as a strong taper.
        if (maxW > 6.0 * minW) return false;
        // Convex and not mirrored: in y-down pixels the corners go clockwise.
        for (int i = 0; i < 4; ++i)
            if (Cross(q[i], q[(i + 1) % 4], q[(i + 2) % 4]) <= 0) return false;
        const double area =
            0.5 * std::abs((q[0].x * q[1].y - q[1].x * q[0].y) + (q[1].x * q[2].y - q[2].x * q[1].y) +
                           (q[2].x * q[3].y - q[3].x * q[2].y) + (q[3].x * q[0].y - q[0].x * q[3].y));
        const double frameArea = static_cast<double>(frame.width) * frame.height;
        if (area < 0.01 * frameArea || area > 8.0 * frameArea) return false;
        auto length = [](cv::Point2d a, cv::Point2d b) { return std::hypot(a.x - b.x, a.y - b.y); };
        const double top = length(q[0], q[1]), bottom = length(q[3], q[2]);
        const double left = length(q[0], q[3]), right = length(q[1], q[2]);
        if (std::min(top, bottom) * 4.0 < std::max(top, bottom)) return false;
        if (std::min(left, right) * 4.0 < std::max(left, right)) return false;
        const double aspect = ((top + bottom) / (left + right)) / (w / hgt);
        return aspect > 0.25 && aspect < 4.0;
    }

    // Aligns the page's picture with the frame around `h` by pyramidal optical flow from the
    // picture warped into the frame, then fits the homography to the corners found. Works on the
    // part of the frame the page covers, with the picture's brightness matched to the frame's.
    bool Align(const Target& target, const cv::Mat& frame, cv::Matx33d& h, int maxLevel, double tolerance,
               int& inliers, double& share) const {
        inliers = 0;
        share = 0;
        // The picture level whose pixels are about the size of the frame's at the page.
        const cv::Point2d c(target.pyramid[0].cols * 0.5, target.pyramid[0].rows * 0.5);
        const cv::Point2d cx = Apply(h, c + cv::Point2d(1, 0)) - Apply(h, c);
        const cv::Point2d cy = Apply(h, c + cv::Point2d(0, 1)) - Apply(h, c);
        const double scale = std::sqrt(std::abs(cx.x * cy.y - cx.y * cy.x));
        int level = scale > 0 ? static_cast<int>(std::floor(std::log2(1.0 / scale))) : 0;
        level = std::clamp(level, 0, static_cast<int>(target.pyramid.size()) - 1);
        const double down = std::ldexp(1.0, level);
        const cv::Matx33d fromLevel = h * cv::Matx33d(down, 0, 0, 0, down, 0, 0, 0, 1);

        std::vector<cv::Point2f> quad(4);
        const double w = target.pyramid[0].cols, hh = target.pyramid[0].rows;
        const cv::Point2d corners[4] = {{0, 0}, {w, 0}, {w, hh}, {0, hh}};
        for (int i = 0; i < 4; ++i)
            quad[i] = Apply(h, corners[i]);
        cv::Rect box = cv::boundingRect(quad);
        // Room about the page for the coarse levels' windows.
        box.x -= 24, box.y -= 24, box.width += 48, box.height += 48;
        box &= cv::Rect(0, 0, frame.cols, frame.rows);
        if (box.width < 16 || box.height < 16) return false;

        const cv::Matx33d shift(1, 0, -box.x, 0, 1, -box.y, 0, 0, 1);
        cv::Mat warped;
        cv::warpPerspective(target.pyramid[level], warped, cv::Mat(shift * fromLevel), box.size(),
                            cv::INTER_LINEAR, cv::BORDER_CONSTANT, 0);
        const cv::Mat roi = frame(box);
        cv::Mat mask = cv::Mat::zeros(box.size(), CV_8UC1);
        std::vector<cv::Point> poly;
        for (const cv::Point2f& p : quad)
            poly.emplace_back(cvRound(p.x - box.x), cvRound(p.y - box.y));
        cv::fillConvexPoly(mask, poly, 255);
        cv::Scalar meanWarped, stdWarped, meanFrame, stdFrame;
        cv::meanStdDev(warped, meanWarped, stdWarped, mask);
        cv::meanStdDev(roi, meanFrame, stdFrame, mask);
        if (stdWarped[0] > 1.0 && stdFrame[0] > 1.0) {
            const double gain = stdFrame[0] / stdWarped[0];
            warped.convertTo(warped, CV_8U, gain, meanFrame[0] - gain * meanWarped[0]);
        }

        std::vector<cv::Point2f> from, to, model;
        from.reserve(target.points.size());
        for (const cv::Point2f& p : target.points) {
            const cv::Point2d q = Apply(shift * h, p);
            if (q.x < 12 || q.y < 12 || q.x >= box.width - 12 || q.y >= box.height - 12) continue;
            from.emplace_back(q);
            model.push_back(p);
        }
        if (static_cast<int>(from.size()) < kTrackerMinFollowInliers) return false;
        to = from;
        std::vector<unsigned char> status;
        std::vector<float> error;
        cv::calcOpticalFlowPyrLK(warped, roi, from, to, status, error, cv::Size(21, 21), maxLevel,
                                 cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 20, 0.01),
                                 cv::OPTFLOW_USE_INITIAL_FLOW);
        std::vector<cv::Point2f> good, goodModel;
        for (std::size_t i = 0; i < from.size(); ++i)
            if (status[i]) {
                good.emplace_back(to[i].x + box.x, to[i].y + box.y);
                goodModel.push_back(model[i]);
            }
        if (static_cast<int>(good.size()) < kTrackerMinFollowInliers) return false;
        std::vector<unsigned char> inlierMask;
        const cv::Mat fit =
            cv::findHomography(goodModel, good, cv::RANSAC, tolerance, inlierMask, 500, 0.995);
        if (fit.empty()) return false;
        // Least squares on the inliers alone, then their residual tells drift from a good lock.
        std::vector<cv::Point2f> in, inModel;
        for (std::size_t i = 0; i < good.size(); ++i)
            if (inlierMask[i]) in.push_back(good[i]), inModel.push_back(goodModel[i]);
        if (static_cast<int>(in.size()) < kTrackerMinFollowInliers) return false;
        const cv::Mat refined = cv::findHomography(inModel, in, 0);
        if (refined.empty()) return false;
        const cv::Matx33d next = cv::Matx33d(refined) * (1.0 / refined.at<double>(2, 2));
        double sum = 0;
        for (std::size_t i = 0; i < in.size(); ++i) {
            const cv::Point2d p = Apply(next, inModel[i]);
            sum += (p.x - in[i].x) * (p.x - in[i].x) + (p.y - in[i].y) * (p.y - in[i].y);
        }
        if (std::sqrt(sum / static_cast<double>(in.size())) > kTrackerMaxResidual * tolerance / 2.0)
            return false;
        inliers = static_cast<int>(in.size());
        share = static_cast<double>(in.size()) / static_cast<double>(from.size());
        h = next;
        return true;
    }

    // Which pages look alike, once after targets were added.
    void KnowAlike() const {
        if (alikeKnown) return;
        alikeKnown = true;
        const std::size_t n = groupTarget.size();
        alike.assign(n * n, false);
        std::vector<TwoNearest> nearest;
        for (std::size_t a = 0; a < n; ++a) {
            const cv::Mat& own = targets[static_cast<std::size_t>(groupTarget[a])].descriptors;
            TwoNearestMatches(own, allDescriptors, groupEnds, nearest);
            for (std::size_t b = 0; b < n; ++b) {
                int close = 0;
                for (int i = 0; i < own.rows; ++i)
                    close +=
                        nearest[static_cast<std::size_t>(i) * n + b].bestDistance <= kTrackerAlikeDistance;
                alike[a * n + b] = a == b || close >= kTrackerAlikeShare * own.rows;
            }
        }
    }

    // Aligns twice when the first pass moved the page by more than a fraction of a pixel.
    bool Refine(const Target& target, const cv::Mat& frame, cv::Matx33d& h, int& inliers,
                double& share) const {
        const cv::Matx33d start = h;
        if (!Align(target, frame, h, 2, 4.0, inliers, share)) return false;
        const double w = target.pyramid[0].cols, hh = target.pyramid[0].rows;
        double moved = 0;
        for (const cv::Point2d corner :
             {cv::Point2d(0, 0), cv::Point2d(w, 0), cv::Point2d(w, hh), cv::Point2d(0, hh)})
            moved = std::max(moved, cv::norm(Apply(h, corner) - Apply(start, corner)));
        if (moved > 0.25) return Align(target, frame, h, 1, 2.0, inliers, share);
        return true;
    }

    TrackedTarget Located(int t, const cv::Matx33d& h, int inliers) const {
        const Target& target = targets[static_cast<std::size_t>(t)];
        TrackedTarget out;
        out.target = t;
        out.seen = true;
        out.inliers = inliers;
        out.homography = FromMatx(h);
        const double w = target.pyramid[0].cols, hh = target.pyramid[0].rows;
        const cv::Point2d corners[4] = {{0, 0}, {w, 0}, {w, hh}, {0, hh}};
        std::vector<cv::Point2d> image(4);
        std::vector<cv::Point3d> page(4);
        // The image library counts pixel centres at whole numbers, the corners are told from the
        // pixels' edges: the picture's corner (0, 0) is its first pixel's centre less a half.
        const cv::Point2d half(0.5, 0.5);
        for (int i = 0; i < 4; ++i) {
            image[i] = Apply(h, corners[i] - half) + half;
            out.corners[static_cast<std::size_t>(i)] = intrinsics.Distorted({image[i].x, image[i].y});
            page[i] = {(corners[i].x / w - 0.5) * target.size.x, (corners[i].y / hh - 0.5) * target.size.y,
                       0.0};
        }
        const cv::Matx33d k(intrinsics.fx, 0, intrinsics.cx, 0, intrinsics.fy, intrinsics.cy, 0, 0, 1);
        cv::Vec3d rvec, tvec;
        if (cv::solvePnP(page, image, k, cv::noArray(), rvec, tvec, false, cv::SOLVEPNP_IPPE)) {
            cv::Matx33d r;
            cv::Rodrigues(rvec, r);
            out.rotation = FromMatx(r);
            out.translation = {tvec[0], tvec[1], tvec[2]};
        }
        return out;
    }

    // The frame as a pinhole camera would have taken it; the frame itself without distortion.
    cv::Mat Straightened(const cv::Mat& frame) {
        if (!intrinsics.distorted()) return frame;
        const CameraIntrinsics& k = intrinsics;
        const CameraIntrinsics& was = straightenedFor;
        if (straightenX.empty() || was.width != k.width || was.height != k.height || was.fx != k.fx ||
            was.fy != k.fy || was.cx != k.cx || was.cy != k.cy || was.distortion != k.distortion) {
            // The image library counts from pixel centres, the intrinsics from pixel edges.
            const cv::Matx33d camera(k.fx, 0, k.cx - 0.5, 0, k.fy, k.cy - 0.5, 0, 0, 1);
            cv::initUndistortRectifyMap(
                camera, cv::Mat(1, 5, CV_64F, const_cast<double*>(k.distortion.data())), cv::noArray(),
                camera, frame.size(), CV_16SC2, straightenX, straightenY);
            straightenedFor = k;
        }
        cv::Mat out;
        cv::remap(frame, out, straightenX, straightenY, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
        return out;
    }

    // Frames too dark or washed out to show the page's corners are stretched before detection.
    static cv::Mat Contrasted(const cv::Mat& frame) {
        cv::Scalar mean, dev;
        cv::Mat small;
        cv::resize(frame, small, cv::Size(), 0.125, 0.125, cv::INTER_NEAREST);
        cv::meanStdDev(small, mean, dev);
        if (dev[0] >= 40.0 || dev[0] < 1.0) return frame;
        const double gain = std::min(4.0, 50.0 / dev[0]);
        cv::Mat out;
        frame.convertTo(out, CV_8U, gain, 128.0 - gain * mean[0]);
        return out;
    }

    // Matches of every picture keypoint near where `h` puts it: a first homography from a few
    // ratio-tested matches (often from one part of the page) gathers those of the whole page.
    void Guided(const Target& target, const std::vector<cv::KeyPoint>& keypoints, const cv::Mat& descriptors,
                const std::vector<std::vector<int>>& cells, int cellsAcross, const cv::Matx33d& h,
                double radius, std::vector<cv::Point2f>& model, std::vector<cv::Point2f>& seen) const {
        model.clear();
        seen.clear();
        for (std::size_t k = 0; k < target.keypoints.size(); ++k) {
            const cv::Point2d p = Apply(h, target.keypoints[k].pt);
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
            const int cx = static_cast<int>(std::floor(p.x / kTrackerCell)),
                      cy = static_cast<int>(std::floor(p.y / kTrackerCell));
            int best = 1 << 30, second = 1 << 30, bestIndex = -1;
            const int reach = static_cast<int>(std::ceil(radius / kTrackerCell));
            for (int y = cy - reach; y <= cy + reach; ++y)
                for (int x = cx - reach; x <= cx + reach; ++x) {
                    if (x < 0 || y < 0 || x >= cellsAcross ||
                        y * cellsAcross + x >= static_cast<int>(cells.size()))
                        continue;
                    for (int i : cells[static_cast<std::size_t>(y * cellsAcross + x)]) {
                        const cv::Point2f& q = keypoints[static_cast<std::size_t>(i)].pt;
                        const double dx = q.x - p.x, dy = q.y - p.y;
                        if (dx * dx + dy * dy > radius * radius) continue;
                        const int d =
                            HammingDistance(target.descriptors.ptr(static_cast<int>(k)), descriptors.ptr(i));
                        if (d < best)
                            second = best, best = d, bestIndex = i;
                        else if (d < second)
                            second = d;
                    }
                }
            if (bestIndex >= 0 && best < 64 && best < 0.9 * second) {
                model.push_back(target.keypoints[k].pt);
                seen.push_back(keypoints[static_cast<std::size_t>(bestIndex)].pt);
            }
        }
    }

    // A page from its matches: a RANSAC homography, the page's matches gathered about it, checked
    // and aligned to the frame. False when they make no page.
    bool TryPage(const Target& target, const std::vector<cv::Point2f>& model,
                 const std::vector<cv::Point2f>& seen, const cv::Mat& frame,
                 const std::vector<cv::KeyPoint>& keypoints, const cv::Mat& descriptors,
                 const std::vector<std::vector<int>>& cells, int cellsAcross, cv::Matx33d& h, int& inliers,
                 double& share) const {
        if (static_cast<int>(model.size()) < kTrackerMinMatches) return false;
        std::vector<unsigned char> mask;
        const cv::Mat fit =
            cv::findHomography(model, seen, cv::RANSAC, 5.0, mask, kTrackerRansacRounds, 0.995);
        if (fit.empty()) return false;
        inliers = cv::countNonZero(mask);
        if (inliers < kTrackerMinInliers ||
            inliers < kTrackerMinInlierShare * static_cast<double>(model.size()))
            return false;
        std::vector<cv::Point2f> inModel, inSeen;
        for (std::size_t i = 0; i < model.size(); ++i)
            if (mask[i]) inModel.push_back(model[i]), inSeen.push_back(seen[i]);
        const cv::Rect2f first = cv::boundingRect(inModel);
        h = cv::Matx33d(fit) * (1.0 / fit.at<double>(2, 2));
        // Matches along one line of the picture (its title, mostly) fix a homography poorly
        // across the line: start then from the similarity they do fix, and gather wider.
        const bool narrow =
            first.width < 0.3f * target.pyramid[0].cols || first.height < 0.3f * target.pyramid[0].rows;
        if (narrow) {
            const cv::Mat similar =
                cv::estimateAffinePartial2D(inModel, inSeen, cv::noArray(), cv::RANSAC, 5.0);
            if (similar.empty()) return false;
            h = cv::Matx33d(similar.at<double>(0, 0), similar.at<double>(0, 1), similar.at<double>(0, 2),
                            similar.at<double>(1, 0), similar.at<double>(1, 1), similar.at<double>(1, 2), 0,
                            0, 1);
        }
        if (!Plausible(target, h, frame.size())) return false;
        // Gather the whole page's matches about the first fit, closer each time.
        bool gathered = true, wide = false;
        cv::Rect2f span;
        static constexpr double kClose[] = {24.0, 8.0}, kWide[] = {64.0, 24.0, 8.0};
        for (const double radius :
             narrow ? std::span<const double>(kWide) : std::span<const double>(kClose)) {
            std::vector<cv::Point2f> guidedModel, guidedSeen;
            Guided(target, keypoints, descriptors, cells, cellsAcross, h, radius, guidedModel, guidedSeen);
            if (static_cast<int>(guidedModel.size()) < kTrackerMinInliers) {
                gathered = false;
                break;
            }
            std::vector<unsigned char> guidedMask;
            const cv::Mat again =
                cv::findHomography(guidedModel, guidedSeen, cv::RANSAC, 3.0, guidedMask, 1000, 0.995);
            if (again.empty() || cv::countNonZero(guidedMask) < kTrackerMinInliers) {
                gathered = false;
                break;
            }
            std::vector<cv::Point2f> in;
            for (std::size_t i = 0; i < guidedModel.size(); ++i)
                if (guidedMask[i]) in.push_back(guidedModel[i]);
            const cv::Rect2f wider = cv::boundingRect(in);
            // A consensus that shrank to one line (a title's many corners agreeing more
            // closely than the coarse ones elsewhere) is worse than the fit it came from,
            // once that fit held the whole page.
            const bool line =
                wider.width < 0.3f * target.pyramid[0].cols || wider.height < 0.3f * target.pyramid[0].rows;
            if (line && (wide || !narrow)) break;
            wide = wide || !line;
            h = cv::Matx33d(again) * (1.0 / again.at<double>(2, 2));
            span = wider;
        }
        if (!narrow && span.empty()) span = first;
        // Inliers from one part of the picture (a shared mark, a title) are no page.
        if (!gathered || span.width < 0.3f * target.pyramid[0].cols ||
            span.height < 0.3f * target.pyramid[0].rows || !Plausible(target, h, frame.size()))
            return false;
        int aligned = 0;
        if (!Refine(target, frame, h, aligned, share) || share < kTrackerMinFollowShare ||
            !Plausible(target, h, frame.size()))
            return false;
        return true;
    }

    // A cold search over the targets `wanted` marks.
    std::vector<TrackedTarget> Search(const cv::Mat& frame, const std::vector<bool>& wanted) const {
        std::vector<TrackedTarget> found;
        std::vector<double> shares; // of each found page's corners that aligned
        if (allDescriptors.empty()) return found;
        std::vector<cv::KeyPoint> keypoints;
        cv::Mat descriptors;
        const cv::Mat contrasted = Contrasted(frame);
        frameOrb->detect(contrasted, keypoints);
        keypoints = SpreadOver(std::move(keypoints), frame.size(), kTrackerFrameKeypoints);
        frameOrb->compute(contrasted, keypoints, descriptors);
        if (descriptors.rows < kTrackerMinMatches) return found;
        KnowAlike();
        std::vector<TwoNearest> nearest;
        TwoNearestMatches(descriptors, allDescriptors, groupEnds, nearest);
        const int cellsAcross = frame.cols / kTrackerCell + 1;
        std::vector<std::vector<int>> cells(
            static_cast<std::size_t>(cellsAcross * (frame.rows / kTrackerCell + 1)));
        for (std::size_t i = 0; i < keypoints.size(); ++i) {
            const int x = std::clamp(static_cast<int>(keypoints[i].pt.x) / kTrackerCell, 0, cellsAcross - 1);
            const int y =
                std::clamp(static_cast<int>(keypoints[i].pt.y) / kTrackerCell, 0, frame.rows / kTrackerCell);
            cells[static_cast<std::size_t>(y * cellsAcross + x)].push_back(static_cast<int>(i));
        }
        std::vector<std::vector<cv::Point2f>> modelPts(targets.size()), framePts(targets.size());
        // Each page's matches pass the ratio test against its own second nearest. Which pages
        // are worth a homography is told by the stricter test, against the nearest of every page
        // not alike too: pages share their sky and border, and clutter matches every page a
        // little. An edition's look-alike pages stay in the running together.
        const std::size_t groups = groupEnds.size();
        std::vector<int> distinct(targets.size(), 0);
        std::vector<std::vector<cv::Point2f>> ownModel(targets.size()), ownSeen(targets.size());
        for (std::size_t q = 0; q < static_cast<std::size_t>(descriptors.rows); ++q) {
            const TwoNearest* row = &nearest[q * groups];
            for (std::size_t g = 0; g < groups; ++g) {
                const TwoNearest& pair = row[g];
                const auto t = static_cast<std::size_t>(groupTarget[g]);
                if (pair.best < 0 || pair.bestDistance >= kTrackerRatio * pair.secondDistance) continue;
                int rival = pair.secondDistance;
                for (std::size_t other = 0; other < groups && pair.bestDistance < kTrackerRatio * rival;
                     ++other)
                    if (!alike[g * groups + other]) rival = std::min(rival, row[other].bestDistance);
                const bool own = pair.bestDistance < kTrackerRatio * rival;
                // A page already followed still sets the bar the others must reach.
                distinct[t] += own;
                if (!wanted[t]) continue;
                const cv::Point2f at = targets[t]
                                           .keypoints[static_cast<std::size_t>(
                                               descriptorIndex[static_cast<std::size_t>(pair.best)])]
                                           .pt;
                modelPts[t].push_back(at);
                framePts[t].push_back(keypoints[q].pt);
                if (own) ownModel[t].push_back(at), ownSeen[t].push_back(keypoints[q].pt);
            }
        }
        const int most = *std::max_element(distinct.begin(), distinct.end());
        std::vector<std::size_t> candidates;
        for (std::size_t t = 0; t < targets.size(); ++t)
            if (wanted[t] &&
                distinct[t] >= std::max<double>(kTrackerMinDistinct, kTrackerDistinctShare * most) &&
                static_cast<int>(modelPts[t].size()) >= kTrackerMinMatches)
                candidates.push_back(t);
        std::stable_sort(candidates.begin(), candidates.end(),
                         [&](std::size_t a, std::size_t b) { return distinct[a] > distinct[b]; });
        if (static_cast<int>(candidates.size()) > settings.maxTargetsInView + kTrackerSpareCandidates)
            candidates.resize(static_cast<std::size_t>(settings.maxTargetsInView + kTrackerSpareCandidates));
        for (const std::size_t t : candidates) {
            // The page's own matches when there are enough, being the cleaner; else all that
            // passed its ratio test.
            const bool own = static_cast<int>(ownModel[t].size()) >= kTrackerMinMatches;
            cv::Matx33d h;
            int inliers = 0;
            double share = 0;
            if (!TryPage(targets[t], own ? ownModel[t] : modelPts[t], own ? ownSeen[t] : framePts[t], frame,
                         keypoints, descriptors, cells, cellsAcross, h, inliers, share))
                continue;
            found.push_back(Located(static_cast<int>(t), h, inliers));
            shares.push_back(share);
        }
        // Pages alike but for their detail (an edition's twin) can both pass on one printed page:
        // the one whose picture aligns best is it.
        std::vector<bool> dropped(found.size(), false);
        for (std::size_t a = 0; a < found.size(); ++a)
            for (std::size_t b = 0; b < found.size(); ++b)
                if (a != b && !dropped[a] && !dropped[b] && Overlap(found[a], found[b]) &&
                    (shares[b] < shares[a] || (shares[b] == shares[a] && b > a)))
                    dropped[b] = true;
        std::vector<TrackedTarget> kept;
        for (std::size_t i = 0; i < found.size(); ++i)
            if (!dropped[i]) kept.push_back(found[i]);
        return kept;
    }

    // One page's centre lies inside the other's outline.
    static bool Overlap(const TrackedTarget& a, const TrackedTarget& b) {
        auto inside = [](const TrackedTarget& outer, const TrackedTarget& inner) {
            std::vector<cv::Point2f> quad;
            glm::dvec2 centre(0.0);
            for (const glm::dvec2& c : outer.corners)
                quad.emplace_back(static_cast<float>(c.x), static_cast<float>(c.y));
            for (const glm::dvec2& c : inner.corners)
                centre += 0.25 * c;
            return cv::pointPolygonTest(
                       quad, cv::Point2f(static_cast<float>(centre.x), static_cast<float>(centre.y)),
                       false) >= 0;
        };
        return inside(a, b) || inside(b, a);
    }

    Follow* FollowOf(int t) {
        for (Follow& f : follows)
            if (f.state.target == t) return &f;
        return nullptr;
    }
};

ImageTracker::ImageTracker(ImageTrackerSettings settings) : impl_(std::make_unique<Impl>()) {
    impl_->settings = settings;
}

ImageTracker::~ImageTracker() = default;

int ImageTracker::AddTarget(std::string name, const GrayImage& picture, glm::dvec2 printedSize) {
    Impl::Target target;
    target.name = std::move(name);
    target.size = printedSize;
    cv::Mat level = picture.empty() ? cv::Mat(1, 1, CV_8UC1, cv::Scalar(0)) : AsMat(picture).clone();
    target.pyramid.push_back(level);
    for (int i = 1; i < kTrackerPyramidLevels && level.cols >= 32 && level.rows >= 32; ++i) {
        cv::pyrDown(level, level);
        target.pyramid.push_back(level);
    }
    if (!picture.empty()) {
        std::vector<cv::KeyPoint> all;
        impl_->pictureOrb->detect(target.pyramid[0], all);
        auto cellOf = [&](const cv::KeyPoint& k) {
            const int gx =
                std::clamp(static_cast<int>(k.pt.x * kTrackerGrid / picture.width), 0, kTrackerGrid - 1);
            const int gy =
                std::clamp(static_cast<int>(k.pt.y * kTrackerGrid / picture.height), 0, kTrackerGrid - 1);
            return static_cast<std::size_t>(gy * kTrackerGrid + gx);
        };
        std::vector<int> cells(kTrackerGrid * kTrackerGrid, 0);
        for (const cv::KeyPoint& k : all)
            ++cells[cellOf(k)];
        target.texture.keypoints = static_cast<int>(all.size());
        target.texture.spread =
            static_cast<double>(std::count_if(cells.begin(), cells.end(), [](int n) { return n >= 3; })) /
            static_cast<double>(cells.size());
        // The strongest of each cell first, so a page half covered by a hand still has matches.
        std::stable_sort(all.begin(), all.end(), [](const cv::KeyPoint& a, const cv::KeyPoint& b) {
            return a.response > b.response;
        });
        const int perCell = kTrackerPictureKeypoints / (2 * kTrackerGrid * kTrackerGrid);
        std::vector<int> taken(cells.size(), 0);
        std::vector<cv::KeyPoint> rest;
        for (const cv::KeyPoint& k : all)
            if (taken[cellOf(k)] < perCell)
                ++taken[cellOf(k)], target.keypoints.push_back(k);
            else
                rest.push_back(k);
        for (std::size_t i = 0; i < rest.size() && target.keypoints.size() < kTrackerPictureKeypoints; ++i)
            target.keypoints.push_back(rest[i]);
        impl_->pictureOrb->compute(target.pyramid[0], target.keypoints, target.descriptors);
        // Corners to follow, away from the picture's edge where the frame shows what lies around it.
        cv::Mat mask = cv::Mat::zeros(target.pyramid[0].size(), CV_8UC1);
        const int margin = std::max(8, std::min(picture.width, picture.height) / 30);
        if (picture.width > 2 * margin && picture.height > 2 * margin)
            mask(cv::Rect(margin, margin, picture.width - 2 * margin, picture.height - 2 * margin))
                .setTo(255);
        cv::goodFeaturesToTrack(target.pyramid[0], target.points, kTrackerPicturePoints, 0.01,
                                std::min(picture.width, picture.height) / 24.0, mask, 5);
    }
    impl_->targets.push_back(std::move(target));
    impl_->RebuildIndex();
    return static_cast<int>(impl_->targets.size()) - 1;
}

int ImageTracker::targetCount() const {
    return static_cast<int>(impl_->targets.size());
}

const std::string& ImageTracker::targetName(int target) const {
    return impl_->targets.at(static_cast<std::size_t>(target)).name;
}

TargetTexture ImageTracker::texture(int target) const {
    return impl_->targets.at(static_cast<std::size_t>(target)).texture;
}

void ImageTracker::SetIntrinsics(const CameraIntrinsics& intrinsics) {
    impl_->intrinsics = intrinsics;
}

const CameraIntrinsics& ImageTracker::intrinsics() const {
    return impl_->intrinsics;
}

std::vector<TrackedTarget> ImageTracker::Detect(const GrayImage& frame) {
    if (frame.empty()) return {};
    Impl& m = *impl_;
    if (m.intrinsics.width != frame.width || m.intrinsics.height != frame.height)
        m.intrinsics = m.intrinsics.ScaledTo(frame.width, frame.height);
    return m.Search(m.Straightened(AsMat(frame)), std::vector<bool>(m.targets.size(), true));
}

std::vector<TrackerEvent> ImageTracker::Process(const GrayImage& frame) {
    Impl& m = *impl_;
    std::vector<TrackerEvent> events;
    for (int t : m.pendingLost)
        events.push_back({t, false});
    m.pendingLost.clear();
    ++m.frameCount;
    const bool usable = !frame.empty();
    if (usable && (m.intrinsics.width != frame.width || m.intrinsics.height != frame.height))
        m.intrinsics = m.intrinsics.ScaledTo(frame.width, frame.height);
    const cv::Mat image = usable ? m.Straightened(AsMat(frame)) : cv::Mat();

    // Follow the pages held from the last frame.
    bool anyMissed = false;
    for (Impl::Follow& f : m.follows) {
        f.state.seen = false;
        if (!usable) continue;
        const Impl::Target& target = m.targets[static_cast<std::size_t>(f.state.target)];
        const cv::Matx33d last = ToMatx(f.state.homography);
        // Constant motion: the page moves on as it moved between the last two frames.
        cv::Matx33d h = last;
        if (f.hasPrevious && f.misses == 0) {
            const cv::Matx33d predicted = (last * f.previous.inv()) * last;
            if (m.Plausible(target, predicted, image.size())) h = predicted;
        }
        int inliers = 0;
        double share = 0;
        if (m.Refine(target, image, h, inliers, share) && share >= kTrackerMinFollowShare &&
            m.Plausible(target, h, image.size())) {
            f.previous = last;
            f.hasPrevious = f.misses == 0;
            const bool wasFound = f.state.found;
            f.state = m.Located(f.state.target, h, inliers);
            f.state.found = wasFound;
        } else {
            anyMissed = true;
        }
    }

    // Look for pages not held: every frame while none is seen, else now and then.
    int seen = 0;
    for (const Impl::Follow& f : m.follows)
        seen += f.state.seen;
    if (usable &&
        (seen == 0 || anyMissed ||
         (m.settings.searchEvery > 0 && m.frameCount % m.settings.searchEvery == 0)) &&
        seen < m.settings.maxTargetsInView) {
        std::vector<bool> wanted(m.targets.size(), true);
        for (const Impl::Follow& f : m.follows)
            if (f.state.seen) wanted[static_cast<std::size_t>(f.state.target)] = false;
        for (TrackedTarget& hit : m.Search(image, wanted)) {
            // A look-alike of a page followed there is that page.
            if (std::any_of(m.follows.begin(), m.follows.end(), [&](const Impl::Follow& f) {
                    return f.state.seen && Impl::Overlap(f.state, hit);
                }))
                continue;
            Impl::Follow* f = m.FollowOf(hit.target);
            if (!f) {
                m.follows.push_back({});
                f = &m.follows.back();
                f->misses = 0;
            }
            const bool wasFound = f->state.found;
            f->state = hit;
            f->state.found = wasFound;
            f->hasPrevious = false;
        }
    }

    // Hysteresis, then the report.
    for (Impl::Follow& f : m.follows) {
        if (f.state.seen) {
            ++f.hits;
            f.misses = 0;
            if (!f.state.found && f.hits >= m.settings.framesToFind) {
                f.state.found = true;
                events.push_back({f.state.target, true});
            }
        } else {
            f.hits = 0;
            ++f.misses;
            if (f.state.found && f.misses >= m.settings.framesToLose) {
                f.state.found = false;
                events.push_back({f.state.target, false});
            }
        }
    }
    std::erase_if(m.follows, [&](const Impl::Follow& f) { return !f.state.found && !f.state.seen; });
    std::sort(events.begin(), events.end(),
              [](const TrackerEvent& a, const TrackerEvent& b) { return a.target < b.target; });
    m.reported.clear();
    for (const Impl::Follow& f : m.follows)
        m.reported.push_back(f.state);
    std::sort(m.reported.begin(), m.reported.end(),
              [](const TrackedTarget& a, const TrackedTarget& b) { return a.target < b.target; });
    return events;
}

const std::vector<TrackedTarget>& ImageTracker::targets() const {
    return impl_->reported;
}

const TrackedTarget* ImageTracker::Find(int target) const {
    for (const TrackedTarget& t : impl_->reported)
        if (t.target == target) return &t;
    return nullptr;
}

void ImageTracker::Reset() {
    Impl& m = *impl_;
    for (const Impl::Follow& f : m.follows)
        if (f.state.found) m.pendingLost.push_back(f.state.target);
    m.follows.clear();
    m.reported.clear();
}

} // namespace engine
