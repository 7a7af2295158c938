#pragma once
// The image-target tracker: its runtime, its image tracker, the datasets it loaded, and the
// device model that says what the camera sees.
//
// At step 1 of every frame each enabled ImageTargetBehaviour is Tracked when the runtime is
// started, the image tracker runs, its target is in a loaded dataset and its page is in view (by
// the device model, or found by the image tracker in the camera's picture); otherwise NoPose.
// Changes are reported to the target's handlers right there. While a target is found, the object
// named "ARCamera" takes the camera's pose in the frame of the target found first: the pose the
// image tracker measured when it found that page, else the device's camera position looking at
// the target with the top of the page up.

#include "engine/core/World.h"
#include "engine/tracking/CameraInput.h"
#include "engine/tracking/ImageTargetBehaviour.h"
#include "engine/tracking/ImageTracker.h"
#include "engine/tracking/TrackerDataset.h"
#include "engine/tracking/TrackerDevice.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace engine {

class TrackerSystem final : public WorldSystem {
public:
    static constexpr const char* kCameraObjectName = "ARCamera";
    // The scale of the AR book: world units per metre of printed page.
    static constexpr float kWorldUnitsPerMetre = 14.3f;

    void OnFrameBegin() override;

    TrackerDevice& device() { return device_; }

    // Starts the runtime once: loads every dataset the build packages (from the persistent data
    // on Android, where start-up copies them, else from the streaming assets), logging one error
    // per dataset that cannot be used. Then, and on every later call, starts the image tracker.
    void StartRuntime();
    // Forgets the datasets; found targets are reported lost at the next frame.
    void StopRuntime();
    bool runtimeStarted() const { return runtime_; }

    // False (and nothing happens) while the runtime is not started.
    bool StartImageTracker();
    // Nothing is found while stopped: found targets are reported lost at the next frame, and
    // pages still in view are found again once it starts.
    void StopImageTracker();
    bool imageTrackerRunning() const { return imageTracker_; }

    const std::vector<TrackerDataset>& datasets() const { return datasets_; }
    // The first loaded target of that name.
    const ImageTargetInfo* FindTarget(std::string_view name) const;
    // Enabled image-target behaviours, in the order they were enabled.
    std::size_t targetCount() const { return targets_.size(); }

    // Pictures from a camera: while the image tracker runs, each new frame goes to the image
    // tracker, and the pages it finds are in view beside those the device model names. A camera
    // that stops is logged in one line and let go; the pages it found are then lost.
    void AttachCamera(std::unique_ptr<CameraInput> camera, const CameraIntrinsics& intrinsics);
    bool cameraAttached() const { return camera_ != nullptr; }
    // The last picture the camera gave (empty before the first); the AR view's background.
    const CameraFrame& cameraFrame() const { return frame_; }
    // Pages the camera's tracker has found, by dataset name.
    bool CameraSees(std::string_view target) const;
    // Seconds spent reading and tracking camera pictures since the camera was attached.
    double cameraSeconds() const { return cameraSeconds_; }

private:
    friend class ImageTargetBehaviour;
    void Add(ImageTargetBehaviour& target);
    void Remove(ImageTargetBehaviour& target);
    TargetStatus StatusFor(ImageTargetBehaviour& target);
    void PlaceCamera();
    void ReadCamera();
    void BuildImageTracker();

    TrackerDevice device_;
    std::vector<Ref<ImageTargetBehaviour>> targets_;
    std::vector<TrackerDataset> datasets_;
    bool datasetsComplete_ = false; // every packaged dataset loaded: a missing target is the scene's fault
    bool runtime_ = false;
    bool imageTracker_ = false;
    std::uint64_t runtimeStarts_ = 0;
    std::uint64_t foundCount_ = 0;

    std::unique_ptr<CameraInput> camera_;
    CameraIntrinsics intrinsics_;
    std::unique_ptr<ImageTracker> imageTrackerOf_; // built from the datasets when first needed
    std::vector<std::string> trackerNames_;        // its targets' names, by index
    CameraFrame frame_;
    double clipStart_ = -1.0; // when the clip began playing, moved on by its pauses (unscaled seconds)
    double clipLast_ = 0.0;   // when it was last played
    bool clipPaused_ = false; // the image tracker stopped since
    double cameraSeconds_ = 0.0;
};

// What app code calls: the tracker of the current world.
class TrackerRuntime {
public:
    static void Start() { System().StartRuntime(); }
    static void Stop() { System().StopRuntime(); }
    static bool started() { return System().runtimeStarted(); }
    static bool StartImageTracker() { return System().StartImageTracker(); }
    static void StopImageTracker() { System().StopImageTracker(); }
    static bool imageTrackerRunning() { return System().imageTrackerRunning(); }
    static TrackerDevice& device() { return System().device(); }
    static TrackerSystem& System() { return World::Current().System<TrackerSystem>(); }
};

} // namespace engine
