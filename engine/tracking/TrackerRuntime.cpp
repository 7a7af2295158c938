/*
 * Decides once per frame which image targets count as found and moves the camera object to match.
 * OnFrameBegin asks StatusFor about each enabled target, hands a change to the target itself, then
 * lets PlaceCamera work from the settled statuses. StatusFor draws on the two run flags, the
 * loaded datasets and the device's page list, so a start, a stop or a shown page takes effect when
 * it is next asked, not at the call.
 */
#include "engine/tracking/TrackerRuntime.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Math.h"
#include "engine/platform/Platform.h"

#include <glm/gtx/norm.hpp>

#include <algorithm>

namespace engine {

void TrackerSystem::OnFrameBegin() {
    // Handlers may enable, disable or destroy targets: walk a copy and skip the ones gone since.
    const std::vector<Ref<ImageTargetBehaviour>> targets = targets_;
    for (const Ref<ImageTargetBehaviour>& ref : targets) {
        ImageTargetBehaviour* target = ref.get();
        if (!target || std::find(targets_.begin(), targets_.end(), ref) == targets_.end()) continue;
        const TargetStatus next = StatusFor(*target);
        // Finds are numbered 1, 2, 3 and so on across all targets, and a loss passes 0.
        // PlaceCamera uses these serials to pick the earliest find.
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
            // Remembers the start this was reported for, so a missing target is logged once per
            // runtime start and not every frame.
            target.reportedRuntime_ = runtimeStarts_;
            Log::Error("tracker: image target '" + target.targetName + "' of '" +
                       target.sceneObject().path() + "' is in no loaded dataset");
        }
        return TargetStatus::NoPose;
    }
    return device_.PageInView(target.targetName) ? TargetStatus::Tracked : TargetStatus::NoPose;
}

void TrackerSystem::PlaceCamera() {
    if (!device_.cameraPosition()) return;
    ImageTargetBehaviour* first = nullptr;
    for (const Ref<ImageTargetBehaviour>& ref : targets_)
        if (ImageTargetBehaviour* t = ref.get();
            t && t->isFound() && (!first || t->foundSerial_ < first->foundSerial_))
            first = t;
    if (!first) return;
    SceneObject* camera = World::Current().FindObject(kCameraObjectName);
    // A camera above the target in the hierarchy would carry the target along with it.
    if (!camera || first->sceneObject().IsChildOf(camera)) return;

    const Transform& page = first->transform();
    // Only the page's rotation is applied, not its scale, because the device position is already
    // in world units.
    const glm::vec3 offset = page.rotation() * *device_.cameraPosition();
    camera->transform().SetPosition(page.position() + offset);
    // At the page's own position there is no direction to look in, so within a distance of 1e-6
    // (1e-12 squared) the camera keeps its rotation.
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
