// The tracker over a world: runtime and image tracker, where the dataset is read from, status
// reports to handlers, and the camera's pose over the target.

#include "engine/tracking/TrackerRuntime.h"

#include "engine/tracking/SyntheticCamera.h"
#include "engine/tracking/TrackingImages.h"
#include "engine/xr/Camera.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Math.h"
#include "engine/platform/Platform.h"
#include "engine/scene/Registry.h"
#include "tests/engine/tracking/TrackingTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace engine::test {
namespace {
namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Stands for an app component that registers a handler.
class Listener final : public Behaviour {};

// The tests share one pattern: the device is told which pages are in view, Frame() steps the
// world, handlers append their lines to reports_, and TakeReports() hands those lines over for
// comparison. Assets and data are separate folders below one temporary root, so a test can tell
// from which of the two a dataset was read.
class Tracker : public ::testing::Test {
protected:
    void SetUp() override { Start(PlatformKind::Desktop); }
    void TearDown() override {
        // The handlers write to reports_ through the captured fixture, and reports_ is destroyed
        // before world_. Dropping the world here means that no handler can run once its target
        // vector is gone. The platform is then set back to a default configuration, so the
        // temporary paths do not reach the next test.
        world_.reset();
        Platform::Configure(PlatformConfig{});
    }

    void Start(PlatformKind kind) {
        // The old world goes before the platform changes under it. A test may call Start again to
        // switch platform or to get rid of the objects it made so far.
        world_.reset();
        ASSERT_TRUE(Platform::Configure(PlatformConfig{root_ / "assets", root_ / "data", kind}));
        world_ = std::make_unique<World>();
    }
    fs::path packaged() const { return root_ / "assets" / "StreamingAssets" / kTrackerDatasetFolder; }
    fs::path copied() const { return root_ / "data" / kTrackerDatasetFolder; }

    // A target object whose listener records every report as "NAME Previous>Current".
    ImageTargetBehaviour* AddTarget(const std::string& name, const std::string& objectName = "") {
        // The object's name can differ from the target's name, which a test needs to see both of
        // them in an error message.
        SceneObject* object = SceneObject::Create(objectName.empty() ? name : objectName);
        auto* target = object->AddComponent<ImageTargetBehaviour>();
        target->targetName = name;
        // The Listener on the same object is the owner, so this handler's life is tied to the
        // object's own.
        Listen(*target, *object->AddComponent<Listener>(), name);
        return target;
    }
    void Listen(ImageTargetBehaviour& target, const Object& owner, const std::string& label) {
        // The label is captured by value because the handler outlives this call and its arguments.
        target.RegisterStatusHandler(owner, [this, label](TargetStatus previous, TargetStatus current) {
            reports_.push_back(label + " " + EnumName(previous) + ">" + EnumName(current));
        });
    }
    // Taking the reports also empties the list, so a comparison covers just what came in since the
    // last one.
    Lines TakeReports() { return std::exchange(reports_, {}); }
    void Frame() { world_->Step(1.0f / 60.0f); }
    TrackerDevice& device() { return TrackerRuntime::device(); }
    // The log is not cleared by reading it, so the result grows over a test. An unchanged count
    // after a later step means that the step added no error.
    Lines Errors() {
        Lines errors;
        for (const LogLine& line : log_.sink().lines())
            if (line.level == LogLevel::Error) errors.push_back(line.text);
        return errors;
    }

    // Declared first and so destroyed last: the folder outlives the other members.
    TempDir root_;
    ScopedLogCapture log_;
    std::unique_ptr<World> world_;
    Lines reports_;
};

// Reports are delivered by frames and not by calls to the device. Of the first two frames, one
// brings the opening report to both handlers and the next brings nothing, which separates "heard
// once" from "heard every frame".
TEST_F(Tracker, APageInViewIsReportedTrackedAndLostWhenItLeaves) {
    CopyBuildDataset(packaged());
    ImageTargetBehaviour* cover = AddTarget("ZV4_Cover");
    ImageTargetBehaviour* ship = AddTarget("ZV4_Ship");
    TrackerRuntime::Start();
    Frame();
    EXPECT_EQ(TakeReports(), (Lines{"ZV4_Cover NoPose>NoPose", "ZV4_Ship NoPose>NoPose"}))
        << "a new handler first hears the status as it stands";
    Frame();
    EXPECT_EQ(TakeReports(), Lines{}) << "and then only changes";

    device().ShowPage("ZV4_Cover");
    EXPECT_EQ(TakeReports(), Lines{}) << "reports come with the next frame";
    Frame();
    EXPECT_EQ(TakeReports(), Lines{"ZV4_Cover NoPose>Tracked"});
    EXPECT_EQ(cover->status(), TargetStatus::Tracked);
    EXPECT_TRUE(cover->isFound());
    EXPECT_FALSE(ship->isFound());
    std::string text, error;
    // The same status is read again as text through its object, component and field name, so the
    // field must be reachable by that path and show the enum's name.
    EXPECT_TRUE(ReadFieldText("ZV4_Cover:ImageTargetBehaviour.status", text, error)) << error;
    EXPECT_EQ(text, "Tracked");
    Frame();
    EXPECT_EQ(TakeReports(), Lines{}) << "a page held still is no news";

    // Ship is shown before Cover is hidden, yet Cover's report comes first: the order of reports
    // does not follow the order of the calls to the device.
    device().ShowPage("ZV4_Ship");
    device().HidePage("ZV4_Cover");
    Frame();
    EXPECT_EQ(TakeReports(), (Lines{"ZV4_Cover Tracked>NoPose", "ZV4_Ship NoPose>Tracked"}));
    EXPECT_EQ(Errors(), Lines{});
}

TEST_F(Tracker, FoundMeansDetectedTrackedOrExtendedTracked) {
    const std::pair<TargetStatus, bool> scale[] = {{TargetStatus::NoPose, false},
                                                   {TargetStatus::Limited, false},
                                                   {TargetStatus::Detected, true},
                                                   {TargetStatus::Tracked, true},
                                                   {TargetStatus::ExtendedTracked, true}};
    // The second check ties three things together: the enum's value in C++, its name, and the
    // value registered under that name.
    for (const auto& [status, found] : scale) {
        EXPECT_EQ(IsFound(status), found) << EnumName(status);
        EXPECT_EQ(static_cast<int>(status), TypeOf<TargetStatus>().FindEnum(EnumName(status))->value);
    }
    // These fix the numbers themselves, so adding or moving a status in a way that shifts them
    // fails here, even if the names still match.
    EXPECT_EQ(static_cast<int>(TargetStatus::Detected), 2);
    EXPECT_EQ(static_cast<int>(TargetStatus::ExtendedTracked), 4);
}

TEST_F(Tracker, NothingIsFoundUntilTheRuntimeStarts) {
    CopyBuildDataset(packaged());
    AddTarget("ZV4_Cover");
    device().ShowPage("ZV4_Cover");
    // The refused call must not start the runtime by the back door, which the check of started()
    // further down confirms.
    EXPECT_FALSE(TrackerRuntime::StartImageTracker()) << "no image tracker before the runtime";
    Frame();
    Frame();
    EXPECT_EQ(TakeReports(), Lines{"ZV4_Cover NoPose>NoPose"});
    EXPECT_FALSE(TrackerRuntime::started());

    // Starting the runtime starts the image tracker with it, so no separate StartImageTracker call
    // is needed. The page was shown before this and is still in view for the next frame.
    TrackerRuntime::Start();
    EXPECT_TRUE(TrackerRuntime::started());
    EXPECT_TRUE(TrackerRuntime::imageTrackerRunning());
    Frame();
    EXPECT_EQ(TakeReports(), Lines{"ZV4_Cover NoPose>Tracked"}) << "a page already in view is found";
}

TEST_F(Tracker, StoppingTheImageTrackerLosesWhatItFound) {
    CopyBuildDataset(packaged());
    AddTarget("ZV4_Cover");
    AddTarget("ZV4_Ship");
    TrackerRuntime::Start();
    device().ShowPage("ZV4_Cover");
    Frame();
    // The first finds are thrown away here, so the comparisons below begin with the loss.
    TakeReports();

    TrackerRuntime::StopImageTracker();
    EXPECT_FALSE(TrackerRuntime::imageTrackerRunning());
    Frame();
    EXPECT_EQ(TakeReports(), Lines{"ZV4_Cover Tracked>NoPose"});
    // The device keeps this page although nothing looks for it yet. That is why both pages are
    // found in the first frame after the restart.
    device().ShowPage("ZV4_Ship");
    Frame();
    EXPECT_EQ(TakeReports(), Lines{}) << "nothing is found while stopped";

    EXPECT_TRUE(TrackerRuntime::StartImageTracker());
    Frame();
    EXPECT_EQ(TakeReports(), (Lines{"ZV4_Cover NoPose>Tracked", "ZV4_Ship NoPose>Tracked"}));

    // Starting the runtime again (a scene that starts it on entry) restarts a stopped tracker.
    TrackerRuntime::StopImageTracker();
    // This frame delivers the losses and the next line drops them, so the check after the restart
    // sees just the new finds.
    Frame();
    TakeReports();
    TrackerRuntime::Start();
    Frame();
    EXPECT_EQ(TakeReports(), (Lines{"ZV4_Cover NoPose>Tracked", "ZV4_Ship NoPose>Tracked"}));

    // Stopping the runtime forgets the dataset; starting it again reads it anew.
    TrackerRuntime::Stop();
    // The dataset is gone as soon as Stop returns, but the handlers hear of the loss with the next
    // frame.
    EXPECT_TRUE(TrackerRuntime::System().datasets().empty());
    Frame();
    EXPECT_EQ(TakeReports(), (Lines{"ZV4_Cover Tracked>NoPose", "ZV4_Ship Tracked>NoPose"}));
    TrackerRuntime::Start();
    // No frame has run since Start, so the dataset is read inside that call.
    EXPECT_EQ(TrackerRuntime::System().datasets().size(), 1u);
    EXPECT_EQ(Errors(), Lines{});
}

TEST_F(Tracker, OnAndroidTheDatasetIsReadFromTheCopyStartUpMade) {
    // This replaces the desktop world that SetUp made. The dataset is then written to the packaged
    // folder alone, so the error naming the copied folder proves where the runtime looked.
    Start(PlatformKind::Android);
    CopyBuildDataset(packaged());
    AddTarget("ZV4_Cover");
    device().ShowPage("ZV4_Cover");

    TrackerRuntime::Start();
    EXPECT_EQ(Errors(), Lines{"tracker: cannot read dataset " + (copied() / kBuildDataset).string() +
                              ": no such file"});
    Frame();
    EXPECT_EQ(TakeReports(), Lines{"ZV4_Cover NoPose>NoPose"}) << "no copy, nothing found";

    CopyBuildDataset(copied());
    // The runtime is stopped first, because stopping is what makes the following start read the
    // dataset anew and so pick up the copy.
    TrackerRuntime::Stop();
    TrackerRuntime::Start();
    Frame();
    EXPECT_EQ(TakeReports(), Lines{"ZV4_Cover NoPose>Tracked"});
    // The log still holds the error of the first start, so a count of one means that the second
    // start added none.
    EXPECT_EQ(Errors().size(), 1u);
    // The dataset keeps its file's path in resolved form. The expected path is resolved the same
    // way, since a temporary folder may itself be reached through a link.
    EXPECT_EQ(TrackerRuntime::System().datasets().at(0).xmlFile,
              fs::weakly_canonical(copied() / kBuildDataset));
}

TEST_F(Tracker, AMissingOrBrokenDatasetIsOneErrorNamingTheFileAndNothingIsFound) {
    struct Case {
        const char* name;
        void (*prepare)(const fs::path& folder);
        std::string file; // the file the error names, in the packaged folder ("" for the folder)
        const char* says;
    };
    // The error has to name the file at fault, not merely the dataset. A data file with 1 target
    // against an XML with 14 is reported under the data file's name, and a folder without XML
    // under the folder's own. The lambdas capture nothing, which lets them convert to the plain
    // function pointer in Case.
    const Case cases[] = {
        {"no dataset", [](const fs::path&) {}, "", "holds no .xml file"},
        {"malformed xml",
         [](const fs::path& f) {
             // A full valid dataset is copied before one file is spoiled, so the rest of the
             // folder cannot be what fails.
             CopyBuildDataset(f);
             WriteText(f / kBuildDataset, "<TrackerDataset version=\"1\" data=\"ZV4_Booklet_R14.dat\">\n"
                                          "  <ImageTarget id=\"1\" name=\"ZV4_Cover\" size=\"0.1 0.1\">\n");
         },
         kBuildDataset, ": line 2: <ImageTarget> is not closed"},
        {"missing data file",
         [](const fs::path& f) {
             CopyBuildDataset(f);
             fs::remove(f / "ZV4_Booklet_R14.dat");
         },
         "ZV4_Booklet_R14.dat", ": no such file"},
        {"data file of another dataset",
         [](const fs::path& f) {
             CopyBuildDataset(f);
             WriteText(f / "ZV4_Booklet_R14.dat", DataFile({{1, "ZV4_Cover"}}));
         },
         "ZV4_Booklet_R14.dat", ": holds 1 target, its XML lists 14"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One fixture serves all the cases, so a pass first removes what the last one left: its
        // files, then its world with the targets in it, then the log and the reports.
        fs::remove_all(packaged());
        c.prepare(packaged());
        Start(PlatformKind::Desktop);
        log_.sink().Clear();
        TakeReports();
        AddTarget("ZV4_Cover");
        device().ShowPage("ZV4_Cover");
        TrackerRuntime::Start();
        Frame();
        // The second frame would show an error or an opening report that repeats from frame to
        // frame.
        Frame();
        EXPECT_EQ(TakeReports(), Lines{"ZV4_Cover NoPose>NoPose"});
        const Lines errors = Errors();
        ASSERT_EQ(errors.size(), 1u) << "one line, not one per target";
        const fs::path named = c.file.empty() ? packaged() : packaged() / c.file;
        EXPECT_NE(errors[0].find(named.string()), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(c.says), std::string::npos) << errors[0];
    }
}

TEST_F(Tracker, ATargetInNoDatasetIsNeverFoundAndReportedOnce) {
    CopyBuildDataset(packaged());
    // The target's name is in no dataset, while its object is called "Cover"; the error has to
    // give both. The device is even told that this page is in view, and the target still stays at
    // NoPose.
    AddTarget("ZV4_Cvoer", "Cover");
    device().ShowPage("ZV4_Cvoer");
    TrackerRuntime::Start();
    Frame();
    Frame();
    EXPECT_EQ(TakeReports(), Lines{"ZV4_Cvoer NoPose>NoPose"});
    EXPECT_EQ(Errors(), Lines{"tracker: image target 'ZV4_Cvoer' of 'Cover' is in no loaded dataset"});
}

TEST_F(Tracker, HandlersHearReportsOnlyWhileTheirOwnerLives) {
    CopyBuildDataset(packaged());
    ImageTargetBehaviour* cover = AddTarget("ZV4_Cover");
    SceneObject* other = SceneObject::Create("Other");
    Listen(*cover, *other, "other");
    SceneObject* gone = SceneObject::Create("Gone");
    Listen(*cover, *gone, "gone");
    SceneObject::Destroy(gone);
    TrackerRuntime::Start();
    device().ShowPage("ZV4_Cover");
    Frame(); // the destroy happens at the end of this frame, after the report
    // The page was in view before the first frame, so the opening report and the change are one: a
    // handler hears NoPose>Tracked without a NoPose>NoPose before it. The three handlers are
    // called in the order they were registered.
    EXPECT_EQ(TakeReports(),
              (Lines{"ZV4_Cover NoPose>Tracked", "other NoPose>Tracked", "gone NoPose>Tracked"}));

    cover->UnregisterStatusHandlers(*other);
    device().HidePage("ZV4_Cover");
    Frame();
    // Two handlers have fallen silent for different reasons: "other" was unregistered, and the
    // owner of "gone" was destroyed at the end of the last frame.
    EXPECT_EQ(TakeReports(), Lines{"ZV4_Cover Tracked>NoPose"});

    // During a report a handler drops later ones and adds another, which hears only later reports.
    SceneObject* late = SceneObject::Create("Late");
    SceneObject* third = SceneObject::Create("Third");
    Listen(*cover, *other, "heard");
    // When this handler runs, "heard" has had its turn and "dropped" has not. Unregistering by
    // owner removes both, so "dropped" is skipped in the report under way. "added" joins the list
    // but is not called until a later report.
    cover->RegisterStatusHandler(*late, [&](TargetStatus, TargetStatus) {
        cover->UnregisterStatusHandlers(*other);
        Listen(*cover, *third, "added");
    });
    Listen(*cover, *other, "dropped");
    device().ShowPage("ZV4_Cover");
    Frame();
    EXPECT_EQ(TakeReports(), (Lines{"ZV4_Cover NoPose>Tracked", "heard NoPose>Tracked"}));
    // Without this, the late handler would run again in the next report and register "added" a
    // second time.
    cover->UnregisterStatusHandlers(*late);
    device().HidePage("ZV4_Cover");
    Frame();
    EXPECT_EQ(TakeReports(), (Lines{"ZV4_Cover Tracked>NoPose", "added Tracked>NoPose"}));
}

TEST_F(Tracker, ADisabledTargetIsNotLookedForAndIsFoundAnewWhenEnabled) {
    CopyBuildDataset(packaged());
    ImageTargetBehaviour* cover = AddTarget("ZV4_Cover");
    TrackerRuntime::Start();
    device().ShowPage("ZV4_Cover");
    Frame();
    TakeReports();

    cover->SetEnabled(false);
    // Both checks come before the next frame: disabling resets the status and takes the target out
    // of the system at once.
    EXPECT_EQ(cover->status(), TargetStatus::NoPose);
    EXPECT_EQ(TrackerRuntime::System().targetCount(), 0u);
    Frame();
    EXPECT_EQ(TakeReports(), Lines{}) << "no report: its handlers may be going away with it";

    cover->SetEnabled(true);
    Frame();
    // The old Tracked status is not resumed. The target starts over from NoPose, although the page
    // was in view all along.
    EXPECT_EQ(TakeReports(), Lines{"ZV4_Cover NoPose>Tracked"});

    // A target destroyed while found leaves the tracker without a report.
    SceneObject::Destroy(&cover->sceneObject());
    // The destroy is carried out at the end of the first frame; the second would bring to light a
    // report sent after it.
    Frame();
    Frame();
    EXPECT_EQ(TrackerRuntime::System().targetCount(), 0u);
    EXPECT_EQ(TakeReports(), Lines{});
}

TEST_F(Tracker, TheArCameraTakesItsPoseOverTheTargetFoundFirst) {
    CopyBuildDataset(packaged());
    ImageTargetBehaviour* cover = AddTarget("ZV4_Cover");
    ImageTargetBehaviour* ship = AddTarget("ZV4_Ship");
    cover->transform().SetPosition({1.0f, 0.0f, 2.0f});
    cover->transform().SetRotation(math::Euler(0.0f, 90.0f, 0.0f));
    ship->transform().SetPosition({-5.0f, 0.0f, 0.0f});
    // No component is added to this object, so its name is what sets it apart as the camera to
    // move. Renaming it would break the test.
    SceneObject* camera = SceneObject::Create("ARCamera");
    const glm::vec3 start{7.0f, 7.0f, 7.0f};
    camera->transform().SetPosition(start);
    TrackerRuntime::Start();

    auto near = [](glm::vec3 a, glm::vec3 b) { return glm::length(a - b) < 1e-5f; };
    device().ShowPage("ZV4_Cover");
    // This frame also makes the cover the target found first, one frame ahead of the ship. The
    // checks that follow depend on that order.
    Frame();
    EXPECT_TRUE(near(camera->transform().position(), start)) << "no camera position given yet";

    device().SetCameraPosition({0.0f, 0.3f, -0.4f});
    device().ShowPage("ZV4_Ship");
    Frame();
    // Turned 90 degrees about Up, the page's back (-Z) points to world -X.
    const glm::vec3 expected{1.0f - 0.4f, 0.3f, 2.0f};
    // The cover's turn takes the offset (0, 0.3, -0.4) to (-0.4, 0.3, 0). Added to the cover's
    // position (1, 0, 2), that gives (0.6, 0.3, 2). Over the ship the result would be close to
    // (-5, 0.3, -0.4) instead.
    EXPECT_TRUE(near(camera->transform().position(), expected)) << "relative to the cover, found first";
    EXPECT_TRUE(
        near(camera->transform().forward(), glm::normalize(cover->transform().position() - expected)));
    // Looking at the cover, the camera's forward is (0.8, -0.6, 0), and the top of the page points
    // along world +X. An up of (0.6, 0.8, 0) gives 0.6 here, while a camera rolled upside down
    // would give -0.6.
    EXPECT_GT(glm::dot(camera->transform().up(), cover->transform().forward()), 0.0f)
        << "the top of the page is up";

    device().HidePage("ZV4_Cover");
    Frame();
    // The ship is not turned, so the same offset is simply added to its position (-5, 0, 0).
    EXPECT_TRUE(near(camera->transform().position(), glm::vec3(-5.0f, 0.3f, -0.4f))) << "now over the ship";

    device().HidePage("ZV4_Ship");
    // Over the ship this new offset would give (-5, 1, 0), so a camera that still followed a lost
    // page would be seen to move.
    device().SetCameraPosition({0.0f, 1.0f, 0.0f});
    Frame();
    EXPECT_TRUE(near(camera->transform().position(), glm::vec3(-5.0f, 0.3f, -0.4f)))
        << "with nothing found the camera stays";

    // Right at the target there is no direction to look in: only the position follows.
    const glm::quat turned = camera->transform().rotation();
    device().SetCameraPosition({0.0f, 0.0f, 0.0f});
    device().ShowPage("ZV4_Ship");
    Frame();
    EXPECT_TRUE(near(camera->transform().position(), glm::vec3(-5.0f, 0.0f, 0.0f)));
    // The rotation is compared with the one saved before the offset became zero: the last valid
    // view has to be kept.
    EXPECT_LT(math::Angle(camera->transform().rotation(), turned), 1e-3f);
}

// Pictures of the full book's volleyball page from 0.45 m, tilted 20° (`page` false: the table
// alone), one per read, until `frames` run out.
class ScriptedCamera final : public CameraInput {
public:
    explicit ScriptedCamera(std::vector<bool> page) : script_(std::move(page)) {
        source_ = "scripted camera";
        picture_ = TrackingPicture("ZV4_VolleyballBook");
    }
    bool Read(CameraFrame& frame, std::string& error, std::string& skipped) override {
        skipped.clear();
        if (next_ >= script_.size()) return error = "camera: scripted camera stopped", false;
        CameraShot shot;
        shot.position = {0.0, 0.45 * std::sin(0.35), -0.45 * std::cos(0.35)};
        std::vector<TablePage> pages;
        if (script_[next_]) pages.push_back({&picture_, {0.21, 0.297}, {0, 0}, 0, "ZV4_VolleyballBook"});
        frame.gray = RenderShot(CameraIntrinsics::FromFieldOfView(640, 480), shot, pages, {}).frame;
        frame.width = frame.gray.width;
        frame.height = frame.gray.height;
        frame.rgba.assign(frame.gray.pixels.size() * 4, 255);
        frame.index = static_cast<long>(next_++);
        return true;
    }
    double fps() const override { return 60.0; } // one picture a test frame
    bool live() const override { return false; }

private:
    std::vector<bool> script_;
    GrayImage picture_;
    std::size_t next_ = 0;
};

TEST_F(Tracker, ACameraFindsThePageAndPosesTheArCameraUntilItStops) {
    CopyBuildDataset(packaged());
    ImageTargetBehaviour* page = AddTarget("ZV4_VolleyballBook");
    SceneObject* camera = SceneObject::Create("ARCamera");
    camera->AddComponent<Camera>();
    TrackerRuntime::Start();
    std::vector<bool> script(4, true);
    script.insert(script.end(), 12, false);
    script.insert(script.end(), 8, true);
    TrackerRuntime::System().AttachCamera(std::make_unique<ScriptedCamera>(script),
                                          CameraIntrinsics::FromFieldOfView(640, 480));
    for (int i = 0; i < 4; ++i)
        Frame();
    EXPECT_TRUE(page->isFound());
    // The picture's camera, in the page's frame: 0.42 m over it and 0.15 m before it (14.3 units a metre).
    const glm::vec3 expected = glm::vec3(0.0f, 0.45f * std::cos(0.35f), -0.45f * std::sin(0.35f)) * 14.3f;
    EXPECT_LT(glm::length(camera->transform().position() - expected), 0.05f);
    EXPECT_NEAR(camera->GetComponent<Camera>()->fieldOfView, 46.83f, 0.01f);
    EXPECT_GT(glm::dot(camera->transform().forward(), glm::normalize(-expected)), 0.999f);
    // Stopping the image tracker loses the page at once; started again, it is found anew.
    TrackerRuntime::StopImageTracker();
    Frame();
    EXPECT_FALSE(page->isFound());
    TakeReports();
    // The clip waits meanwhile, then plays on.
    TrackerRuntime::StartImageTracker();
    for (int i = 0; i < 8; ++i)
        Frame();
    EXPECT_FALSE(page->isFound()) << "the table alone";
    EXPECT_EQ(TakeReports(), Lines{}) << "nothing held from before the stop";
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_TRUE(page->isFound());
    // The camera stops: one line, the page is lost, and the page keys still work.
    log_.sink().Clear();
    for (int i = 0; i < 4; ++i)
        Frame();
    EXPECT_FALSE(page->isFound());
    EXPECT_EQ(std::count_if(log_.sink().lines().begin(), log_.sink().lines().end(),
                            [](const LogLine& l) { return l.text.find("camera:") != std::string::npos; }),
              1);
    EXPECT_FALSE(TrackerRuntime::System().cameraAttached());
    device().ShowPage("ZV4_VolleyballBook");
    Frame();
    EXPECT_TRUE(page->isFound());
    TakeReports();
}

// Plain grey pictures, each read counted; live, it has a new picture only when the test says so,
// and a read without one would wait (a failure here).
class CountedCamera final : public CameraInput {
public:
    explicit CountedCamera(bool live) : live_(live) { source_ = "counted camera"; }
    bool Read(CameraFrame& frame, std::string&, std::string& skipped) override {
        skipped.clear();
        if (live_ && !pictureReady) ADD_FAILURE() << "the frame waited for the camera's next picture";
        pictureReady = false;
        frame.gray = {64, 48, std::vector<std::uint8_t>(64 * 48, 128)};
        frame.width = 64;
        frame.height = 48;
        frame.rgba.assign(64 * 48 * 4, 255);
        frame.index = reads++;
        return true;
    }
    double fps() const override { return 60.0; }
    bool live() const override { return live_; }
    bool Ready() override { return !live_ || pictureReady; }

    bool pictureReady = false;
    long reads = 0;

private:
    bool live_;
};

TEST_F(Tracker, AClipWaitsWhereItWasWhileTheImageTrackerIsStopped) {
    CopyBuildDataset(packaged());
    TrackerRuntime::Start();
    auto clip = std::make_unique<CountedCamera>(false);
    TrackerRuntime::System().AttachCamera(std::move(clip), CameraIntrinsics::FromFieldOfView(64, 48));
    for (int i = 0; i < 10; ++i)
        Frame();
    const long before = TrackerRuntime::System().cameraFrame().index;
    EXPECT_EQ(before, 9) << "one picture a frame at the clip's rate";
    // Half a second elsewhere (the VR half), then back to the book.
    TrackerRuntime::StopImageTracker();
    for (int i = 0; i < 30; ++i)
        Frame();
    TrackerRuntime::StartImageTracker();
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_LE(TrackerRuntime::System().cameraFrame().index, before + 3) << "the clip went on while stopped";
    EXPECT_GE(TrackerRuntime::System().cameraFrame().index, before + 2) << "the clip plays on once started";
}

TEST_F(Tracker, ALiveCameraIsReadOnlyWhenItsNextPictureHasCome) {
    CopyBuildDataset(packaged());
    TrackerRuntime::Start();
    auto owned = std::make_unique<CountedCamera>(true);
    CountedCamera& camera = *owned;
    TrackerRuntime::System().AttachCamera(std::move(owned), CameraIntrinsics::FromFieldOfView(64, 48));
    // A picture every third frame, as a 30 Hz camera gives them to a 90 Hz window.
    for (int i = 0; i < 12; ++i) {
        camera.pictureReady = i % 3 == 0;
        Frame();
        EXPECT_EQ(TrackerRuntime::System().cameraFrame().index, i / 3) << "frame " << i;
    }
    EXPECT_EQ(camera.reads, 4);
    EXPECT_TRUE(TrackerRuntime::System().cameraAttached()) << "no picture yet is no stopped camera";
}

} // namespace
} // namespace engine::test
