#pragma once
// A printed image the tracker looks for, and the status it last reported for it. App components
// register handlers to hear each change; what a found target shows is up to them.

#include "engine/core/Component.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// Detected, Tracked and ExtendedTracked (2, 3 and 4) count as found; the device model reports
// Tracked for a page in view and NoPose otherwise.
enum class TargetStatus : std::int32_t {
    NoPose = 0,
    Limited = 1,
    Detected = 2,
    Tracked = 3,
    ExtendedTracked = 4,
};

constexpr bool IsFound(TargetStatus status) {
    return status == TargetStatus::Detected || status == TargetStatus::Tracked ||
           status == TargetStatus::ExtendedTracked;
}

using TargetStatusHandler = std::function<void(TargetStatus previous, TargetStatus current)>;

class ImageTargetBehaviour final : public Behaviour {
public:
    std::string targetName; // the target's name in a loaded dataset

    TargetStatus status() const { return status_; }
    bool isFound() const { return IsFound(status_); }

    // `handler` hears every later change of status for as long as `owner` lives; changes are
    // reported at the start of a frame, never from inside a call. Handlers run in the order
    // they were registered. A new handler is first told the status as it stands (previous and
    // current alike) at the next frame's start, so content of a target never found is hidden
    // from the first frame on, as that of a lost one is.
    void RegisterStatusHandler(const Object& owner, TargetStatusHandler handler);
    void UnregisterStatusHandlers(const Object& owner);

    void OnEnable() override;
    // The target is no longer looked for and its status goes back to NoPose without a report:
    // its handlers may be going away with it. Enabled again, it is reported found anew.
    void OnDisable() override;

private:
    friend class TrackerSystem;

    struct Handler {
        std::shared_ptr<Anchor> owner;
        TargetStatusHandler function;
        bool removed = false;
        bool told = false; // has heard the status once
    };

    void ChangeStatus(TargetStatus next, std::uint64_t foundSerial);
    // Tells the handlers registered since the last report, if any (called every frame).
    void TellNewHandlers();
    void Report(TargetStatus previous, TargetStatus next, bool onlyNew);

    std::vector<std::shared_ptr<Handler>> handlers_;
    bool untoldHandlers_ = false; // handlers registered since the last report
    TargetStatus status_ = TargetStatus::NoPose;
    std::uint64_t foundSerial_ = 0;     // order in which found targets were found
    std::uint64_t reportedRuntime_ = 0; // the runtime start that logged this target missing
};

} // namespace engine
