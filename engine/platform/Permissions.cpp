/*
 * Plays the system's permission dialogs with a queue of requests and at most one dialog shown.
 * Request fills in what is already granted and queues the rest; Answer fills the gaps in every
 * waiting request, runs the callbacks of those now complete, then moves on to the next unanswered
 * name. Callbacks run on the caller's stack, so the state is updated before they are called.
 */
#include "engine/platform/Permissions.h"

#include "engine/core/Log.h"

#include <algorithm>

namespace engine {

PermissionDevice::PermissionDevice(bool cameraGranted) {
    granted_[std::string(kCameraPermission)] = cameraGranted;
}

PermissionDevice& PermissionDevice::Current() {
    static PermissionDevice current;
    return current;
}

void PermissionDevice::SetCurrent(PermissionDevice device) {
    Current() = std::move(device);
}

// A name that was never set or answered counts as not granted.
bool PermissionDevice::IsGranted(std::string_view name) const {
    auto it = granted_.find(name);
    return it != granted_.end() && it->second;
}

// An earlier denial shows only in a denied result; once granted, the rationale flag is false
// again.
PermissionResult PermissionDevice::ResultFor(const std::string& name, PermissionStatus status) const {
    auto denied = deniedBefore_.find(name);
    return {name, status,
            status == PermissionStatus::Denied && denied != deniedBefore_.end() && denied->second};
}

// Reads every answer without a check, so each must be filled in before this is called.
std::vector<PermissionResult> PermissionDevice::ResultsOf(const Pending& request) const {
    std::vector<PermissionResult> results;
    for (std::size_t i = 0; i < request.names.size(); ++i)
        results.push_back(ResultFor(request.names[i], *request.answers[i]));
    return results;
}

void PermissionDevice::Request(std::vector<std::string> names, PermissionCallback callback) {
    Pending request{std::move(names), {}, std::move(callback)};
    // An empty list of names keeps this true, so its callback runs at once with no results.
    bool allGranted = true;
    for (const auto& name : request.names) {
        const bool granted = IsGranted(name);
        request.answers.push_back(granted ? std::optional(PermissionStatus::Granted) : std::nullopt);
        allGranted = allGranted && granted;
    }
    if (allGranted) {
        if (request.callback) request.callback(ResultsOf(request));
        return;
    }
    pending_.push_back(std::move(request));
    if (!dialog_) ShowNextDialog();
}

void PermissionDevice::Answer(std::string_view name, bool grant) {
    granted_[std::string(name)] = grant;
    if (!grant) deniedBefore_[std::string(name)] = true;
    if (!dialog_) return;

    const PermissionStatus status = grant ? PermissionStatus::Granted : PermissionStatus::Denied;
    // One answer serves the whole queue: granting the camera completes a request for it alone,
    // while one that also wants another permission keeps waiting for that.
    for (auto& request : pending_)
        for (std::size_t i = 0; i < request.names.size(); ++i)
            if (request.names[i] == name && !request.answers[i]) request.answers[i] = status;
    // An answer for some other name leaves the shown dialog up.
    if (*dialog_ == name) dialog_.reset();
    CompleteAnswered();
    // Checked again because a callback may have requested more and so opened a dialog already.
    if (!dialog_) ShowNextDialog();
}

void PermissionDevice::CompleteAnswered() {
    // A callback may request again, which appends to the queue; take each finished request out
    // before calling it.
    for (;;) {
        auto done = std::find_if(pending_.begin(), pending_.end(), [](const Pending& request) {
            return std::all_of(request.answers.begin(), request.answers.end(),
                               [](const auto& answer) { return answer.has_value(); });
        });
        if (done == pending_.end()) return;
        Pending request = std::move(*done);
        pending_.erase(done);
        if (request.callback) request.callback(ResultsOf(request));
    }
}

// Takes the oldest request's first unanswered name; with none left, no dialog is shown.
void PermissionDevice::ShowNextDialog() {
    for (const auto& request : pending_) {
        for (std::size_t i = 0; i < request.names.size(); ++i) {
            if (!request.answers[i]) {
                dialog_ = request.names[i];
                Log::Info("Permission dialog: " + *dialog_);
                return;
            }
        }
    }
}

} // namespace engine
