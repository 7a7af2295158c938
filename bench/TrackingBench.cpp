// The image tracker on 640×480 frames drawn from known camera paths over the build's fourteen
// pages, on one core:
//
// - Tracking/Follow: a page already found, followed as the camera drifts (no search for further
//   pages); Tracking/FollowAndLook the same with the tracker's periodic look for further pages.
// - Tracking/ColdSearch: a frame searched from nothing for all fourteen pages (the page found,
//   its corners aligned).
// - Tracking/OrbDetectMatch: the image library's plain per-frame pipeline on the same frames, the
//   baseline of the ratios: ORB's defaults on the frame, k-nearest matching against each page's
//   default ORB descriptors with the ratio test, a RANSAC homography per page with enough matches.
// - Tracking/Accuracy: one long run over the difficulties of the tests (approach, tilt to 60°,
//   roll, a hand, blur, dim and bright light, noise, a second page), drawn by the project's
//   renderer, and 1,000 frames of busy tables without a page, reporting the mean corner error,
//   the found share where a page covers ≥ 10 % of the view at ≤ 60° of tilt, and the false finds.

#include "BenchSupport.h"

#include "engine/platform/Platform.h"
#include "engine/render/PageShots.h"
#include "engine/tracking/ImageTracker.h"
#include "engine/tracking/SyntheticCamera.h"
#include "engine/tracking/TrackerDataset.h"
#include "engine/tracking/TrackingImages.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/features2d.hpp>

#include <cmath>
#include <numbers>

namespace {

constexpr int kBenchPage = 9; // the full book's volleyball page
constexpr int kBenchFrames = 48;

struct TrackingBook {
    engine::TrackerDataset dataset;
    std::vector<engine::GrayImage> pictures;
    engine::CameraIntrinsics camera = engine::CameraIntrinsics::FromFieldOfView(640, 480);

    TrackingBook() {
        std::string error;
        dataset = *engine::LoadTrackerDataset(std::string(STORYBOOK_ASSETS) + "/StreamingAssets/ImageTargets",
                                              "ZV4_Booklet_R14.xml", error);
        for (const engine::ImageTargetInfo& t : dataset.targets)
            pictures.push_back(engine::TrackingPicture(t.name));
    }
    engine::TablePage Page(int i, glm::dvec2 centre = {0, 0}, double turn = 0) const {
        const auto& t = dataset.targets[static_cast<std::size_t>(i)];
        return {&pictures[static_cast<std::size_t>(i)], {t.size.x, t.size.y}, centre, turn, t.name};
    }
};

const TrackingBook& Book() {
    static const TrackingBook book;
    return book;
}

engine::CameraShot Looking(double distance, double tilt, double roll = 0, glm::dvec2 offset = {0, 0}) {
    const double a = tilt * std::numbers::pi / 180.0;
    engine::CameraShot shot;
    shot.lookAt = {offset.x, offset.y, 0.0};
    shot.position = {offset.x, offset.y + distance * std::sin(a), -distance * std::cos(a)};
    shot.rollDegrees = roll;
    return shot;
}

// The camera drifting over the page, 0.5 m away: the frames every timing benchmark shares.
const std::vector<engine::GrayImage>& DriftFrames() {
    static const std::vector<engine::GrayImage> frames = [] {
        std::vector<engine::GrayImage> out;
        for (int i = 0; i < kBenchFrames; ++i) {
            const double t = i / static_cast<double>(kBenchFrames);
            engine::ShotLook look;
            look.noise = 2;
            look.seed = static_cast<std::uint32_t>(i + 1);
            out.push_back(
                engine::RenderShot(Book().camera,
                                   Looking(0.5 + 0.05 * std::sin(t * 6.28), 20 + 10 * std::sin(t * 3.14),
                                           8 * std::sin(t * 6.28), {0.02 * std::cos(t * 6.28), 0}),
                                   {Book().Page(kBenchPage)}, look)
                    .frame);
        }
        return out;
    }();
    return frames;
}

engine::ImageTracker& BookTracker(engine::ImageTrackerSettings settings) {
    static std::vector<std::unique_ptr<engine::ImageTracker>> trackers;
    auto tracker = std::make_unique<engine::ImageTracker>(settings);
    engine::AddDatasetTargets(*tracker, {Book().dataset});
    tracker->SetIntrinsics(Book().camera);
    trackers.push_back(std::move(tracker));
    return *trackers.back();
}

void Follow(benchmark::State& state, int searchEvery) {
    engine::ImageTrackerSettings settings;
    settings.searchEvery = searchEvery;
    engine::ImageTracker& tracker = BookTracker(settings);
    const auto& frames = DriftFrames();
    for (int i = 0; i < 4; ++i)
        tracker.Process(frames[static_cast<std::size_t>(i)]);
    if (!tracker.Find(kBenchPage) || !tracker.Find(kBenchPage)->found) {
        state.SkipWithError("the page was not found");
        return;
    }
    std::size_t i = 0, lost = 0;
    for (auto _ : state) {
        // Back and forth over the clip, so the camera never jumps.
        const std::size_t n = frames.size(), k = i++ % (2 * n - 2);
        tracker.Process(frames[k < n ? k : 2 * n - 2 - k]);
        const engine::TrackedTarget* t = tracker.Find(kBenchPage);
        lost += !t || !t->seen;
    }
    state.counters["missed_frames"] = static_cast<double>(lost);
    bench::ReportPerItem(state, 1);
}

void BM_TrackerFollow(benchmark::State& state) {
    Follow(state, 0);
}
BENCHMARK(BM_TrackerFollow)->Name("Tracking/Follow")->Unit(benchmark::kMillisecond);

void BM_TrackerFollowAndLook(benchmark::State& state) {
    Follow(state, engine::ImageTrackerSettings{}.searchEvery);
}
BENCHMARK(BM_TrackerFollowAndLook)->Name("Tracking/FollowAndLook")->Unit(benchmark::kMillisecond);

void BM_TrackerColdSearch(benchmark::State& state) {
    engine::ImageTracker& tracker = BookTracker({});
    const auto& frames = DriftFrames();
    std::size_t i = 0, found = 0;
    for (auto _ : state) {
        const auto hits = tracker.Detect(frames[i++ % frames.size()]);
        found += !hits.empty();
    }
    state.counters["found_share"] =
        static_cast<double>(found) / static_cast<double>(std::max<std::size_t>(i, 1));
    bench::ReportPerItem(state, 1);
}
BENCHMARK(BM_TrackerColdSearch)->Name("Tracking/ColdSearch")->Unit(benchmark::kMillisecond);

// The baseline: the image library's textbook pipeline, with its defaults, every frame.
void BM_OrbDetectMatch(benchmark::State& state) {
    cv::setNumThreads(0);
    cv::Ptr<cv::ORB> orb = cv::ORB::create();
    std::vector<std::vector<cv::KeyPoint>> pageKeys(Book().pictures.size());
    std::vector<cv::Mat> pageDescriptors(Book().pictures.size());
    for (std::size_t p = 0; p < Book().pictures.size(); ++p) {
        const engine::GrayImage& pic = Book().pictures[p];
        const cv::Mat m(pic.height, pic.width, CV_8UC1, const_cast<std::uint8_t*>(pic.pixels.data()));
        orb->detectAndCompute(m, cv::noArray(), pageKeys[p], pageDescriptors[p]);
    }
    cv::BFMatcher matcher(cv::NORM_HAMMING);
    const auto& frames = DriftFrames();
    std::size_t i = 0, found = 0;
    for (auto _ : state) {
        const engine::GrayImage& f = frames[i++ % frames.size()];
        const cv::Mat frame(f.height, f.width, CV_8UC1, const_cast<std::uint8_t*>(f.pixels.data()));
        std::vector<cv::KeyPoint> keys;
        cv::Mat descriptors;
        orb->detectAndCompute(frame, cv::noArray(), keys, descriptors);
        for (std::size_t p = 0; p < pageDescriptors.size() && !descriptors.empty(); ++p) {
            std::vector<std::vector<cv::DMatch>> knn;
            matcher.knnMatch(descriptors, pageDescriptors[p], knn, 2);
            std::vector<cv::Point2f> from, to;
            for (const auto& m : knn)
                if (m.size() == 2 && m[0].distance < 0.8f * m[1].distance) {
                    from.push_back(pageKeys[p][static_cast<std::size_t>(m[0].trainIdx)].pt);
                    to.push_back(keys[static_cast<std::size_t>(m[0].queryIdx)].pt);
                }
            if (from.size() < 10) continue;
            const cv::Mat h = cv::findHomography(from, to, cv::RANSAC, 5.0);
            found += !h.empty() && p == kBenchPage;
        }
    }
    state.counters["found_share"] =
        static_cast<double>(found) / static_cast<double>(std::max<std::size_t>(i, 1));
    bench::ReportPerItem(state, 1);
}
BENCHMARK(BM_OrbDetectMatch)->Name("Tracking/OrbDetectMatch")->Unit(benchmark::kMillisecond);

struct AccuracyFrame {
    engine::CameraShot shot;
    engine::ShotLook look;
    std::vector<engine::TablePage> pages;
    std::vector<int> targets;
    double tilt = 0;
};

// Every difficulty of the tests, longer; clips are played one after another through one tracker.
std::vector<std::vector<AccuracyFrame>> AccuracyClips() {
    std::vector<std::vector<AccuracyFrame>> clips;
    auto plain = [](double distance, double tilt, double roll = 0) {
        AccuracyFrame f;
        f.shot = Looking(distance, tilt, roll);
        f.tilt = tilt;
        f.pages = {Book().Page(kBenchPage)};
        f.targets = {kBenchPage};
        return f;
    };
    const int n = 90;
    std::vector<AccuracyFrame> clip;
    for (int i = 0; i < n; ++i)
        clip.push_back(plain(1.2 - 0.85 * i / (n - 1), 15));
    clips.push_back(clip), clip.clear();
    for (int i = 0; i < n; ++i)
        clip.push_back(plain(0.5, 65.0 * i / (n - 1)));
    clips.push_back(clip), clip.clear();
    for (int i = 0; i < n; ++i)
        clip.push_back(plain(0.5, 20, 180.0 * i / (n - 1)));
    clips.push_back(clip), clip.clear();
    for (int i = 0; i < n; ++i) {
        AccuracyFrame f = plain(0.5, 10);
        f.look.hand = glm::dvec3(60 + 520.0 * i / (n - 1), 240, 80);
        clip.push_back(f);
    }
    clips.push_back(clip), clip.clear();
    for (const double blur : {3.0, 6.0})
        for (int i = 0; i < n / 2; ++i) {
            AccuracyFrame f = plain(0.5, 20, i);
            f.look.blurPixels = blur;
            clip.push_back(f);
        }
    clips.push_back(clip), clip.clear();
    for (const double gain : {0.3, 0.5, 1.2, 1.3})
        for (int i = 0; i < n / 3; ++i) {
            AccuracyFrame f = plain(0.5, 25, i);
            f.look.gain = gain;
            f.look.noise = gain < 1 ? 2 : 0;
            clip.push_back(f);
        }
    clips.push_back(clip), clip.clear();
    for (int i = 0; i < n; ++i) {
        AccuracyFrame f = plain(0.5, 20, i * 0.5);
        f.look.noise = 6;
        f.look.seed = static_cast<std::uint32_t>(i + 1);
        clip.push_back(f);
    }
    clips.push_back(clip), clip.clear();
    for (int i = 0; i < n; ++i) {
        AccuracyFrame f;
        f.shot = Looking(0.6, 15, 0, {0.12, 0.0});
        f.tilt = 15;
        f.pages = {Book().Page(kBenchPage), Book().Page(10, {0.24, 0.0}, 2.0 * i)};
        f.targets = {kBenchPage, 10};
        clip.push_back(f);
    }
    clips.push_back(clip), clip.clear();
    for (int i = 0; i < 1000; ++i) {
        AccuracyFrame f;
        f.shot = Looking(0.3 + 0.6 * ((i * 37) % 100) / 100.0, (i * 13) % 70, (i * 7) % 360,
                         {0.3 * std::sin(i), 0});
        f.look.seed = static_cast<std::uint32_t>(1000 + i / 25); // a new table every 25 frames
        f.look.noise = (i % 3) * 3.0;
        f.look.gain = 0.6 + 0.2 * (i % 4);
        clip.push_back(f);
    }
    clips.push_back(clip);
    return clips;
}

void BM_TrackerAccuracy(benchmark::State& state) {
    // The renderer's pages are found from the build's dataset.
    engine::PlatformConfig platform;
    platform.assetsRoot = STORYBOOK_ASSETS;
    engine::Platform::Configure(platform);
    const auto clips = AccuracyClips();
    for (auto _ : state) {
        double errorSum = 0;
        long corners = 0, promised = 0, seen = 0, falseFinds = 0, pageless = 0;
        for (const auto& clip : clips) {
            engine::ImageTracker& tracker = BookTracker({});
            for (const AccuracyFrame& f : clip) {
                // Pages as the renderer draws them; the page-less frames over the warp's busy tables.
                std::string error;
                const engine::Shot shot =
                    f.pages.empty() ? engine::RenderShot(Book().camera, f.shot, f.pages, f.look)
                                    : engine::RenderPageShot(Book().camera, f.shot, f.pages, f.look, error);
                if (!error.empty()) {
                    state.SkipWithError(("the renderer drew no frame: " + error).c_str());
                    return;
                }
                tracker.Process(shot.frame);
                pageless += f.pages.empty();
                for (const engine::TrackedTarget& t : tracker.targets()) {
                    const auto at = std::find(f.targets.begin(), f.targets.end(), t.target);
                    if (t.seen && (at == f.targets.end() ||
                                   shot.coverage[static_cast<std::size_t>(at - f.targets.begin())] <= 0))
                        ++falseFinds;
                }
                for (std::size_t p = 0; p < f.targets.size(); ++p) {
                    const bool promise = shot.coverage[p] >= 0.10 && f.tilt <= 60.0;
                    const engine::TrackedTarget* t = tracker.Find(f.targets[p]);
                    promised += promise;
                    if (!t || !t->seen) continue;
                    seen += promise;
                    for (std::size_t c = 0; c < 4; ++c, ++corners)
                        errorSum += glm::length(t->corners[c] - shot.corners[p][c]);
                }
            }
        }
        state.counters["mean_corner_px"] = corners ? errorSum / static_cast<double>(corners) : 0.0;
        state.counters["found_share"] =
            promised ? static_cast<double>(seen) / static_cast<double>(promised) : 0.0;
        state.counters["promised_frames"] = static_cast<double>(promised);
        state.counters["false_finds"] = static_cast<double>(falseFinds);
        state.counters["pageless_frames"] = static_cast<double>(pageless);
    }
}
BENCHMARK(BM_TrackerAccuracy)->Name("Tracking/Accuracy")->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
