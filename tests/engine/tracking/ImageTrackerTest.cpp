// The image tracker on clips drawn from known camera paths over the build's own pages: how often
// a page is found, how close its corners land, that clutter is never a page, that a page at the
// edge of the view does not flicker and that a page that leaves is lost once. The difficulties
// are drawn by the project's renderer (the AR view's page plane); clutter by SyntheticCamera's
// table. Small clips; the long accuracy runs are the benchmarks'.

#include "engine/tracking/ImageTracker.h"
#include "engine/platform/Platform.h"
#include "engine/render/PageShots.h"
#include "engine/tracking/SyntheticCamera.h"
#include "engine/tracking/TrackingImages.h"
#include "tests/engine/tracking/TrackingTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

namespace engine::test {
namespace {

constexpr int kVolleyball = 9; // its index in the build's dataset
constexpr int kDolphin = 10;
constexpr int kBramble = 3; // a booklet page

struct BookPages {
    TrackerDataset dataset;
    std::vector<GrayImage> pictures;

    BookPages() {
        std::string error;
        dataset = *LoadTrackerDataset(BuildDatasetFolder(), kBuildDataset, error);
        for (const ImageTargetInfo& target : dataset.targets)
            pictures.push_back(TrackingPicture(target.name));
    }
    TablePage Page(int index, glm::dvec2 centre = {0, 0}, double turn = 0) const {
        const ImageTargetInfo& t = dataset.targets[static_cast<std::size_t>(index)];
        return {&pictures[static_cast<std::size_t>(index)], {t.size.x, t.size.y}, centre, turn, t.name};
    }
};

const BookPages& Book() {
    static const BookPages book;
    return book;
}

// A camera `distance` metres from the page's centre, tilted `tilt` degrees from straight above
// towards the viewer, turned `roll` degrees about its axis, looking `offset` (metres) beside it.
CameraShot Looking(double distance, double tilt, double roll = 0, glm::dvec2 offset = {0, 0}) {
    const double a = tilt * std::numbers::pi / 180.0;
    CameraShot shot;
    shot.lookAt = {offset.x, offset.y, 0.0};
    shot.position = {offset.x, offset.y + distance * std::sin(a), -distance * std::cos(a)};
    shot.rollDegrees = roll;
    return shot;
}

struct ClipFrame {
    CameraShot shot;
    ShotLook look;
    std::vector<TablePage> pages;
    double tilt = 0;
};

struct ClipScore {
    int frames = 0;
    int promised = 0;       // frames with a page covering ≥ 10 % of the view at ≤ 60° of tilt
    int seen = 0;           // promised frames where the tracker located the page
    int falseFinds = 0;     // a target located that is not in the frame
    double cornerError = 0; // mean over the located corners, pixels
    std::vector<TrackerEvent> events;
};

struct ImageTrackerClips : ::testing::Test {
    static ImageTracker& Tracker() {
        static ImageTracker* tracker = [] {
            auto* t = new ImageTracker();
            AddDatasetTargets(*t, {Book().dataset});
            return t;
        }();
        return *tracker;
    }
    CameraIntrinsics camera = CameraIntrinsics::FromFieldOfView(640, 480);

    static void SetUpTestSuite() {
        // The renderer's pages are found from the build's dataset.
        PlatformConfig platform;
        platform.assetsRoot = STORYBOOK_ASSETS;
        ASSERT_TRUE(Platform::Configure(platform));
    }
    static void TearDownTestSuite() { Platform::Configure(PlatformConfig{}); }

    void SetUp() override {
        Tracker().Reset();
        Tracker().Process(GrayImage{}); // the reset's lost reports, from an earlier test
        Tracker().SetIntrinsics(camera);
    }

    // Frames drawn by the project's renderer, else by SyntheticCamera's warp over a busy table.
    enum class DrawnBy { Renderer, Warp };

    Shot Draw(const ClipFrame& frame, DrawnBy by) {
        if (by == DrawnBy::Warp || frame.pages.empty())
            return RenderShot(camera, frame.shot, frame.pages, frame.look);
        std::string error;
        Shot shot = RenderPageShot(camera, frame.shot, frame.pages, frame.look, error);
        EXPECT_EQ(error, "");
        return shot;
    }

    ClipScore Play(const std::vector<ClipFrame>& clip, const std::vector<int>& targets,
                   DrawnBy by = DrawnBy::Warp) {
        ClipScore score;
        double errorSum = 0;
        int corners = 0;
        for (const ClipFrame& frame : clip) {
            const Shot shot = Draw(frame, by);
            if (shot.frame.empty()) break;
            for (const TrackerEvent& e : Tracker().Process(shot.frame))
                score.events.push_back(e);
            ++score.frames;
            for (const TrackedTarget& t : Tracker().targets()) {
                const auto at = std::find(targets.begin(), targets.end(), t.target);
                if (at == targets.end() ||
                    shot.coverage[static_cast<std::size_t>(at - targets.begin())] <= 0.0) {
                    score.falseFinds += t.seen;
                    continue;
                }
            }
            for (std::size_t p = 0; p < targets.size(); ++p) {
                const bool promised = shot.coverage[p] >= 0.10 && frame.tilt <= 60.0;
                const TrackedTarget* t = Tracker().Find(targets[p]);
                if (promised) ++score.promised;
                if (!t || !t->seen) continue;
                if (promised) ++score.seen;
                for (int c = 0; c < 4; ++c, ++corners)
                    errorSum += glm::length(t->corners[static_cast<std::size_t>(c)] -
                                            shot.corners[p][static_cast<std::size_t>(c)]);
            }
        }
        score.cornerError = corners ? errorSum / corners : 0.0;
        return score;
    }
};

// One clip per difficulty, each over the volleyball page.
struct ClipCase {
    const char* name;
    std::function<ClipFrame(int frame, int frames)> make;
    double minFoundShare;
    int page = kVolleyball;
};

ClipFrame Plain(double distance, double tilt, double roll = 0) {
    ClipFrame f;
    f.shot = Looking(distance, tilt, roll);
    f.tilt = tilt;
    f.pages = {Book().Page(kVolleyball)};
    return f;
}

const std::vector<ClipCase>& Cases() {
    static const std::vector<ClipCase> cases = {
        {"approach from far", [](int i, int n) { return Plain(1.1 - 0.75 * i / (n - 1), 15); }, 0.95},
        {"tilt to sixty degrees", [](int i, int n) { return Plain(0.5, 60.0 * i / (n - 1)); }, 0.95},
        {"roll", [](int i, int n) { return Plain(0.5, 20, 90.0 * i / (n - 1)); }, 0.95},
        {"a hand over the page",
         [](int i, int n) {
             ClipFrame f = Plain(0.5, 10);
             f.look.hand = glm::dvec3(120 + 400.0 * i / (n - 1), 260, 70);
             return f;
         },
         0.95},
        {"motion blur",
         [](int i, int) {
             ClipFrame f = Plain(0.5, 20, 2.0 * i);
             f.look.blurPixels = 5;
             return f;
         },
         0.95},
        {"dim light",
         [](int i, int) {
             ClipFrame f = Plain(0.5, 20, 2.0 * i);
             f.look.gain = 0.35;
             f.look.noise = 2;
             return f;
         },
         0.95},
        {"bright light",
         [](int i, int) {
             ClipFrame f = Plain(0.5, 20, 2.0 * i);
             f.look.gain = 1.3;
             return f;
         },
         0.9},
        {"sensor noise",
         [](int i, int) {
             ClipFrame f = Plain(0.5, 20, 2.0 * i);
             f.look.noise = 8;
             f.look.seed = static_cast<std::uint32_t>(i + 1);
             return f;
         },
         0.95},
        {"a booklet page, printed at A5",
         [](int i, int) {
             ClipFrame f = Plain(0.36, 20, 2.0 * i);
             f.pages = {Book().Page(kBramble)};
             return f;
         },
         0.95, kBramble},
    };
    return cases;
}

TEST_F(ImageTrackerClips, EachDifficultyIsFoundWithCornersWithinHalfAPixelAndNothingElse) {
    for (const ClipCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        SetUp();
        std::vector<ClipFrame> clip;
        for (int i = 0; i < 24; ++i)
            clip.push_back(c.make(i, 24));
        const ClipScore score = Play(clip, {c.page}, DrawnBy::Renderer);
        ASSERT_GT(score.promised, 0);
        EXPECT_GE(static_cast<double>(score.seen) / score.promised, c.minFoundShare);
        EXPECT_LE(score.cornerError, 0.5);
        EXPECT_EQ(score.falseFinds, 0);
    }
}

// The corners are the printed picture's edges as the renderer draws them, not its outermost
// pixels' centres (half a picture pixel in, a quarter of a frame pixel at these distances).
TEST_F(ImageTrackerClips, TheCornersAreThePicturesEdgesAsDrawn) {
    const CameraShot views[] = {Looking(0.45, 0), Looking(0.6, 25, 40), Looking(0.35, 10, 200)};
    for (const CameraShot& view : views) {
        std::string error;
        const Shot shot = RenderPageShot(camera, view, {Book().Page(kVolleyball)}, {}, error);
        ASSERT_EQ(error, "");
        const auto hits = Tracker().Detect(shot.frame);
        ASSERT_EQ(hits.size(), 1u);
        glm::dvec2 mean(0.0);
        for (std::size_t c = 0; c < 4; ++c)
            mean += 0.25 * (hits[0].corners[c] - shot.corners[0][c]);
        EXPECT_LT(glm::length(mean), 0.2) << "the corners are off together by " << mean.x << ", " << mean.y;
    }
}

// A webcam whose lens bends the picture (barrel distortion, tens of pixels at the edges): told
// the distortion, the tracker finds the corners where they are in the bent frame.
TEST_F(ImageTrackerClips, ALensDistortionTheCameraFileGivesIsStraightenedOut) {
    CameraIntrinsics bent = camera;
    bent.distortion = {-0.28, 0.09, 0.001, -0.0015, 0.0};
    Tracker().SetIntrinsics(bent);
    double errorSum = 0;
    int corners = 0, seen = 0;
    const int frames = 8;
    for (int i = 0; i < frames; ++i) {
        std::string error;
        const Shot pinhole =
            RenderPageShot(camera, Looking(0.42, 15 + 2 * i, 3 * i), {Book().Page(kVolleyball)}, {}, error);
        ASSERT_EQ(error, "");
        Tracker().Process(ThroughTheLens(pinhole.frame, bent));
        const TrackedTarget* t = Tracker().Find(kVolleyball);
        if (!t || !t->seen) continue;
        ++seen;
        for (std::size_t c = 0; c < 4; ++c, ++corners)
            errorSum += glm::length(t->corners[c] - bent.Distorted(pinhole.corners[0][c]));
    }
    EXPECT_GE(seen, frames - 1);
    ASSERT_GT(corners, 0);
    EXPECT_LE(errorSum / corners, 0.5);
}

TEST_F(ImageTrackerClips, TwoPagesSideBySideAreBothFollowed) {
    std::vector<ClipFrame> clip;
    for (int i = 0; i < 16; ++i) {
        ClipFrame f;
        f.shot = Looking(0.6, 15, 0, {0.12, 0.0});
        f.pages = {Book().Page(kVolleyball, {0.0, 0.0}), Book().Page(kDolphin, {0.24, 0.0}, 3.0 * i)};
        clip.push_back(f);
    }
    const ClipScore score = Play(clip, {kVolleyball, kDolphin}, DrawnBy::Renderer);
    EXPECT_GE(score.seen, score.promised - 2);
    EXPECT_LE(score.cornerError, 0.5);
    EXPECT_EQ(score.falseFinds, 0);
    ASSERT_NE(Tracker().Find(kVolleyball), nullptr);
    ASSERT_NE(Tracker().Find(kDolphin), nullptr);
    EXPECT_TRUE(Tracker().Find(kVolleyball)->found);
    EXPECT_TRUE(Tracker().Find(kDolphin)->found);
}

TEST_F(ImageTrackerClips, ClutterWithoutAPageIsNeverAPage) {
    std::vector<ClipFrame> clip;
    for (int i = 0; i < 60; ++i) {
        ClipFrame f;
        f.shot = Looking(0.5, 5.0 * (i % 9), 7.0 * i);
        f.look.seed = static_cast<std::uint32_t>(100 + i);
        f.look.noise = i % 3 ? 0 : 4;
        clip.push_back(f);
    }
    const ClipScore score = Play(clip, {});
    EXPECT_EQ(score.falseFinds, 0);
    EXPECT_TRUE(score.events.empty());
}

TEST_F(ImageTrackerClips, APageHalfOutOfViewDoesNotFlickerAndIsLostOnceWhenItLeaves) {
    std::vector<ClipFrame> clip;
    // In view, then rocking across the view's edge with a part always showing, then gone.
    for (int i = 0; i < 8; ++i)
        clip.push_back(Plain(0.55, 10));
    for (int i = 0; i < 30; ++i) {
        ClipFrame f = Plain(0.55, 10);
        f.shot = Looking(0.55, 10, 0, {0.17 + 0.03 * std::sin(i * 0.7), 0.0});
        clip.push_back(f);
    }
    for (int i = 0; i < 12; ++i) {
        ClipFrame f = Plain(0.55, 10);
        f.shot = Looking(0.55, 10, 0, {0.6, 0.0});
        clip.push_back(f);
    }
    const ClipScore score = Play(clip, {kVolleyball});
    ASSERT_EQ(score.events.size(), 2u);
    EXPECT_TRUE(score.events[0].found);
    EXPECT_FALSE(score.events[1].found);
    EXPECT_EQ(score.falseFinds, 0);
    EXPECT_EQ(Tracker().Find(kVolleyball), nullptr);
}

TEST_F(ImageTrackerClips, ThePoseGivesTheCameraWhereItWas) {
    const CameraShot shot = Looking(0.5, 35, 20);
    const Shot frame = RenderShot(camera, shot, {Book().Page(kVolleyball)}, {});
    Tracker().Process(frame.frame);
    Tracker().Process(frame.frame);
    const TrackedTarget* t = Tracker().Find(kVolleyball);
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->found);
    // Camera position in the page's axes, -Rᵀt; the table's axes are the page's here.
    const auto& r = t->rotation;
    const glm::dvec3 c(-(r[0] * t->translation.x + r[3] * t->translation.y + r[6] * t->translation.z),
                       -(r[1] * t->translation.x + r[4] * t->translation.y + r[7] * t->translation.z),
                       -(r[2] * t->translation.x + r[5] * t->translation.y + r[8] * t->translation.z));
    EXPECT_LT(glm::length(c - shot.position), 0.003) << c.x << " " << c.y << " " << c.z;
}

TEST_F(ImageTrackerClips, ABlankOrEmptyFrameFindsNothingAndLosesWhatWasFound) {
    const Shot frame = RenderShot(camera, Looking(0.5, 10), {Book().Page(kVolleyball)}, {});
    Tracker().Process(frame.frame);
    Tracker().Process(frame.frame);
    ASSERT_NE(Tracker().Find(kVolleyball), nullptr);
    GrayImage blank{640, 480, std::vector<std::uint8_t>(640 * 480, 128)};
    std::vector<TrackerEvent> events;
    for (int i = 0; i < 10; ++i)
        for (const TrackerEvent& e : Tracker().Process(i % 2 ? blank : GrayImage{}))
            events.push_back(e);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_FALSE(events[0].found);
    EXPECT_TRUE(Tracker().Detect(blank).empty());
}

// One frame, searched from nothing: every page of both editions, with the booklet's and the full
// book's alike but for their detail, and a title that draws most of a frame's keypoints.
TEST_F(ImageTrackerClips, AColdSearchFindsEachPageFromOneFrameAndNoOther) {
    struct View {
        double distance, tilt, roll, gain, noise;
    };
    const View views[] = {{0.42, 10, 0, 1.0, 2}, {0.5, 35, 150, 0.8, 4}, {0.45, 50, 260, 1.1, 3}};
    int located = 0, wrong = 0, tried = 0;
    double worst = 0;
    for (int page = 0; page < Tracker().targetCount(); ++page)
        for (const View& v : views) {
            SCOPED_TRACE(Tracker().targetName(page) + " at " + std::to_string(v.tilt));
            // A booklet page is seen from nearer, so each fills the view alike.
            const double scale = Book().dataset.targets[static_cast<std::size_t>(page)].size.y / 0.297;
            ShotLook look;
            look.gain = v.gain;
            look.noise = v.noise;
            look.seed = static_cast<std::uint32_t>(page * 3 + tried % 3 + 1);
            const Shot shot =
                RenderShot(camera, Looking(v.distance * scale, v.tilt, v.roll), {Book().Page(page)}, look);
            ++tried;
            for (const TrackedTarget& t : Tracker().Detect(shot.frame)) {
                if (t.target != page) {
                    ++wrong;
                    ADD_FAILURE() << "found " << Tracker().targetName(t.target);
                    continue;
                }
                ++located;
                for (int c = 0; c < 4; ++c)
                    worst = std::max(worst, glm::length(t.corners[static_cast<std::size_t>(c)] -
                                                        shot.corners[0][static_cast<std::size_t>(c)]));
            }
        }
    EXPECT_GE(located, tried - 2) << "of " << tried;
    EXPECT_EQ(wrong, 0);
    EXPECT_LT(worst, 1.0);
}

TEST(ImageTrackerTexture, EveryBookPageHasTextureEnoughAndPlainPicturesDoNot) {
    ImageTracker tracker;
    AddDatasetTargets(tracker, {Book().dataset});
    for (int i = 0; i < tracker.targetCount(); ++i) {
        SCOPED_TRACE(tracker.targetName(i));
        EXPECT_TRUE(TextureEnough(tracker.texture(i)))
            << tracker.texture(i).keypoints << " keypoints, spread " << tracker.texture(i).spread;
    }
    // A blank page, and one whose only detail is a title in one corner.
    GrayImage blank{420, 594, std::vector<std::uint8_t>(420 * 594, 240)};
    GrayImage corner = blank;
    for (int y = 20; y < 140; ++y)
        for (int x = 20; x < 140; ++x)
            corner.pixels[static_cast<std::size_t>(y * 420 + x)] = ((x / 6 + y / 6) % 2) ? 20 : 230;
    EXPECT_FALSE(TextureEnough(tracker.texture(tracker.AddTarget("blank", blank, {0.21, 0.297}))));
    EXPECT_FALSE(TextureEnough(tracker.texture(tracker.AddTarget("corner", corner, {0.21, 0.297}))));
}

} // namespace
} // namespace engine::test
