/*
 * Keeps a target's status and passes its changes to the registered handlers. TrackerSystem, which
 * the target joins while enabled, is the friend class that can call ChangeStatus and
 * TellNewHandlers; both go through Report. Report walks a copy of the handler list, so handlers
 * may be added or removed during the walk.
 */
#include "engine/tracking/ImageTargetBehaviour.h"

#include "engine/scene/Registry.h"
#include "engine/tracking/TrackerRuntime.h"

#include <algorithm>
#include <utility>

namespace engine {

void ImageTargetBehaviour::RegisterStatusHandler(const Object& owner, TargetStatusHandler handler) {
    if (!handler) return;
    handlers_.push_back(std::make_shared<Handler>(Handler{owner.anchor(), std::move(handler)}));
    untoldHandlers_ = true;
}

void ImageTargetBehaviour::UnregisterStatusHandlers(const Object& owner) {
    std::erase_if(handlers_, [&](const std::shared_ptr<Handler>& h) {
        if (h->owner != owner.anchor()) return false;
        h->removed = true; // a report under way holds its own copy of the list
        return true;
    });
}

void ImageTargetBehaviour::OnEnable() {
    World::Current().System<TrackerSystem>().Add(*this);
}

void ImageTargetBehaviour::OnDisable() {
    // FindSystem can return null, and then there is no tracker to leave.
    if (auto* system = World::Current().FindSystem<TrackerSystem>()) system->Remove(*this);
    status_ = TargetStatus::NoPose;
    foundSerial_ = 0;
}

void ImageTargetBehaviour::ChangeStatus(TargetStatus next, std::uint64_t foundSerial) {
    const TargetStatus previous = status_;
    status_ = next;
    foundSerial_ = foundSerial;
    // Cleared before Report, so that a handler registered from inside a handler sets it again and
    // is told at the next TellNewHandlers.
    untoldHandlers_ = false; // every handler hears this change
    Report(previous, next, false);
}

void ImageTargetBehaviour::TellNewHandlers() {
    if (std::exchange(untoldHandlers_, false)) Report(status_, status_, true);
}

void ImageTargetBehaviour::Report(TargetStatus previous, TargetStatus next, bool onlyNew) {
    std::erase_if(handlers_, [](const std::shared_ptr<Handler>& h) { return !h->owner->target; });
    // A handler may register or unregister others, or take this target down with it.
    const Ref<ImageTargetBehaviour> self(this);
    // The copy shares its entries with handlers_, so a removed or told flag set through one list
    // is seen through the other.
    const std::vector<std::shared_ptr<Handler>> handlers = handlers_;
    for (const std::shared_ptr<Handler>& handler : handlers) {
        if (!self) return;
        if (onlyNew && handler->told) continue;
        handler->told = true;
        if (!handler->removed && handler->owner->target) handler->function(previous, next);
    }
}

} // namespace engine

REGISTER_TYPE_NAMED(engine::TargetStatus, "TargetStatus") {
    // The numbers must match the enum values in the header, where 3 is Tracked.
    type.Enum({{"NoPose", 0}, {"Limited", 1}, {"Detected", 2}, {"Tracked", 3}, {"ExtendedTracked", 4}});
}

REGISTER_TYPE_NAMED(engine::ImageTargetBehaviour, "ImageTargetBehaviour") {
    using engine::ImageTargetBehaviour;
    type.Field("targetName", &ImageTargetBehaviour::targetName);
    type.Property("status", [](const ImageTargetBehaviour& target) { return target.status(); });
}
