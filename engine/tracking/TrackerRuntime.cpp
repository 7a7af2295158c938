#include "engine/tracking/TrackerRuntime.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/math/Math.h"
#include "engine/platform/Platform.h"
#include "engine/tracking/TrackingImages.h"
#include "engine/xr/Camera.h"

#include <glm/gtx/norm.hpp>

#include <algorithm>
#include <chrono>

namespace engine {
namespace {

// The frame clock is single precision: a frame due on the dot may come a hair early.
constexpr double kClipFrameSlack = 1e-3;

} // namespace

void TrackerSystem::OnFrameBegin() {
    ReadCamera();
    // Handlers may enable, disable or destroy targets: walk a copy and skip the ones gone since.
    const std::vector<Ref<ImageTargetBehaviour>> targets = targets_;
    for (const Ref<ImageTargetBehaviour>& ref : targets) {
        ImageTargetBehaviour* target = ref.get();
        if (!target || std::find(targets_.begin(), targets_.end(), ref) == targets_.end()) continue;
        const TargetStatus next = StatusFor(*target);
        if (next != target->status())
            target->ChangeStatus(next, IsFound(next) ? ++foundCount_ : 0);
        else
            target->TellNewHandlers();
    }
    PlaceCamera();
}

TargetStatus TrackerSystem::StatusFor(ImageTargetBehaviour& target) {
    if (!runtime_ || !imageTracker_) return TargetStatus::NoPose;
    if (!FindTarget(target.targetName)) {
        // Only worth a line when the datasets are whole: otherwise their error already says why.
        if (datasetsComplete_ && target.reportedRuntime_ != runtimeStarts_) {
            target.reportedRuntime_ = runtimeStarts_;
            Log::Error("tracker: image target '" + target.targetName + "' of '" +
                       target.sceneObject().path() + "' is in no loaded dataset");
        }
        return TargetStatus::NoPose;
    }
    return device_.PageInView(target.targetName) || CameraSees(target.targetName) ? TargetStatus::Tracked
                                                                                  : TargetStatus::NoPose;
}

void TrackerSystem::AttachCamera(std::unique_ptr<CameraInput> camera, const CameraIntrinsics& intrinsics) {
    camera_ = std::move(camera);
    intrinsics_ = intrinsics;
    frame_ = {};
    clipStart_ = -1.0;
    clipPaused_ = false;
    cameraSeconds_ = 0.0;
    if (imageTrackerOf_) imageTrackerOf_->SetIntrinsics(intrinsics_);
}

void TrackerSystem::BuildImageTracker() {
    imageTrackerOf_ = std::make_unique<ImageTracker>();
    imageTrackerOf_->SetIntrinsics(intrinsics_);
    trackerNames_.clear();
    for (const TrackerDataset& dataset : datasets_)
        for (const ImageTargetInfo& target : dataset.targets)
            if (std::find(trackerNames_.begin(), trackerNames_.end(), target.name) == trackerNames_.end())
                trackerNames_.push_back(target.name);
    for (const std::string& name : trackerNames_) {
        const ImageTargetInfo* info = FindTarget(name);
        imageTrackerOf_->AddTarget(name, TrackingPicture(name), glm::dvec2(info->size.x, info->size.y));
    }
}

// A clip plays by the unscaled clock while the image tracker looks at it, so a session sees the
// frame of its moment whatever its frame rate; stopped, the clip waits where it was. A live camera
// gives what it has.
void TrackerSystem::ReadCamera() {
    if (!camera_ || !runtime_ || !imageTracker_) {
        clipPaused_ = clipStart_ >= 0;
        return;
    }
    if (!imageTrackerOf_) BuildImageTracker();
    // A live camera's next picture is never waited for: until it comes the last one stays.
    if (camera_->live() && !camera_->Ready()) return;
    const auto began = std::chrono::steady_clock::now();
    struct Clock {
        std::chrono::steady_clock::time_point began;
        double& seconds;
        ~Clock() {
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        }
    } clock{began, cameraSeconds_};
    const double now = Time::unscaledTime();
    if (clipStart_ < 0) clipStart_ = now;
    // Back from a pause: the clip goes on from the moment it was last played.
    if (clipPaused_) clipStart_ += now - clipLast_;
    clipPaused_ = false;
    clipLast_ = now;
    const long due =
        camera_->live()
            ? frame_.index + 1
            : static_cast<long>(std::floor((now - clipStart_) * camera_->fps() + kClipFrameSlack));
    bool fresh = false;
    while (frame_.index < due) {
        std::string error, skipped;
        const bool read = camera_->Read(frame_, error, skipped);
        if (!skipped.empty()) Log::Warning(skipped);
        if (!read) {
            // One line, and the book goes on with the page keys.
            Log::Warning(error + "; the pages go on by keys");
            camera_.reset();
            frame_ = {};
            imageTrackerOf_->Reset();
            return;
        }
        fresh = true;
    }
    if (fresh) imageTrackerOf_->Process(frame_.gray);
}

bool TrackerSystem::CameraSees(std::string_view target) const {
    if (!imageTrackerOf_) return false;
    for (const TrackedTarget& t : imageTrackerOf_->targets())
        if (t.found && trackerNames_[static_cast<std::size_t>(t.target)] == target) return true;
    return false;
}

void TrackerSystem::PlaceCamera() {
    ImageTargetBehaviour* first = nullptr;
    for (const Ref<ImageTargetBehaviour>& ref : targets_)
        if (ImageTargetBehaviour* t = ref.get();
            t && t->isFound() && (!first || t->foundSerial_ < first->foundSerial_))
            first = t;
    if (!first) return;
    const TrackedTarget* measured = nullptr;
    if (imageTrackerOf_)
        for (const TrackedTarget& t : imageTrackerOf_->targets())
            if (t.found && trackerNames_[static_cast<std::size_t>(t.target)] == first->targetName)
                measured = &t;
    if (!measured && !device_.cameraPosition()) return;
    SceneObject* camera = World::Current().FindObject(kCameraObjectName);
    // A camera above the target in the hierarchy would carry the target along with it.
    if (!camera || first->sceneObject().IsChildOf(camera)) return;

    const Transform& page = first->transform();
    if (measured) {
        // The tracker's page axes are x right, y down the picture, z into the paper; the target's
        // are x right, y out of the paper, z up the picture. Its camera looks along +z with y down.
        const auto& r = measured->rotation;
        const glm::dvec3 t = measured->translation;
        const glm::dvec3 position(-(r[0] * t.x + r[3] * t.y + r[6] * t.z),
                                  -(r[1] * t.x + r[4] * t.y + r[7] * t.z),
                                  -(r[2] * t.x + r[5] * t.y + r[8] * t.z));
        auto toTarget = [](const glm::dvec3& v) { return glm::vec3(glm::dvec3(v.x, -v.z, -v.y)); };
        const glm::vec3 forward = toTarget({r[6], r[7], r[8]});
        const glm::vec3 up = toTarget({-r[3], -r[4], -r[5]});
        camera->transform().SetPosition(page.position() +
                                        page.rotation() * (toTarget(position) * kWorldUnitsPerMetre));
        camera->transform().SetRotation(math::LookRotation(page.rotation() * forward, page.rotation() * up));
        if (Camera* lens = camera->GetComponent<Camera>())
            lens->fieldOfView = static_cast<float>(imageTrackerOf_->intrinsics().verticalFovDegrees());
        return;
    }
    const glm::vec3 offset = page.rotation() * *device_.cameraPosition();
    camera->transform().SetPosition(page.position() + offset);
    if (glm::length2(offset) > 1e-12f)
        camera->transform().SetRotation(math::LookRotation(-offset, page.rotation() * math::Forward));
}

void TrackerSystem::StartRuntime() {
    if (!runtime_) {
        runtime_ = true;
        ++runtimeStarts_;
        const auto& streaming = Platform::streamingAssetsPath();
        TrackerDatasetLoad load = LoadTrackerDatasets(
            streaming, Platform::IsAndroid() ? Platform::persistentDataPath() : streaming);
        for (const std::string& error : load.errors)
            Log::Error("tracker: " + error);
        datasets_ = std::move(load.datasets);
        datasetsComplete_ = load.errors.empty();
        // Compares each dataset with those before it: a name in datasets 0 and 2 is reported for
        // 2, while FindTarget, searching in the same order, returns the one from 0.
        for (std::size_t i = 0; i < datasets_.size(); ++i)
            for (const ImageTargetInfo& target : datasets_[i].targets)
                for (std::size_t j = 0; j < i; ++j)
                    if (datasets_[j].Find(target.name))
                        Log::Error("tracker: target '" + target.name + "' of " +
                                   datasets_[i].xmlFile.string() + " is also in " +
                                   datasets_[j].xmlFile.string() + ", which is used");
    }
    imageTracker_ = true;
}

void TrackerSystem::StopRuntime() {
    runtime_ = false;
    imageTracker_ = false;
    datasets_.clear();
    datasetsComplete_ = false;
    imageTrackerOf_.reset(); // built again from the datasets the next start loads
}

void TrackerSystem::StopImageTracker() {
    imageTracker_ = false;
    // What the camera's tracker held is stale by the time it starts again.
    if (imageTrackerOf_) imageTrackerOf_->Reset();
}

bool TrackerSystem::StartImageTracker() {
    if (!runtime_) return false;
    imageTracker_ = true;
    return true;
}

const ImageTargetInfo* TrackerSystem::FindTarget(std::string_view name) const {
    for (const TrackerDataset& dataset : datasets_)
        if (const ImageTargetInfo* target = dataset.Find(name)) return target;
    return nullptr;
}

void TrackerSystem::Add(ImageTargetBehaviour& target) {
    if (std::find(targets_.begin(), targets_.end(), &target) == targets_.end())
        targets_.emplace_back(&target);
}

void TrackerSystem::Remove(ImageTargetBehaviour& target) {
    // References that have gone null are dropped on the same pass; until then the frame loop and
    // PlaceCamera step over them.
    std::erase_if(targets_, [&](const Ref<ImageTargetBehaviour>& t) { return !t || t == &target; });
}

} // namespace engine
