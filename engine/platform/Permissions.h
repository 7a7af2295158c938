#pragma once
// Runtime permissions, answered by a device model: the session script or the window plays the user
// who taps "allow" or "deny" in the system dialog.

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

inline constexpr std::string_view kCameraPermission = "android.permission.CAMERA";

enum class PermissionStatus { Granted, Denied };

struct PermissionResult {
    std::string name;
    PermissionStatus status = PermissionStatus::Denied;
    // True once the user has denied it: the app should explain why it asks before asking again.
    bool shouldShowRationale = false;
};

// One result per requested permission, in the order requested.
using PermissionCallback = std::function<void(const std::vector<PermissionResult>&)>;

// The phone's permission state and its one system dialog. A request for permissions that are all
// granted answers at once; otherwise it waits for Answer(), queued behind any dialog already shown.
// Callbacks run inside Request() or Answer() and may themselves request again.
class PermissionDevice {
public:
    explicit PermissionDevice(bool cameraGranted = false);

    static PermissionDevice& Current();
    static void SetCurrent(PermissionDevice device);

    bool IsGranted(std::string_view name) const;
    void Request(std::vector<std::string> names, PermissionCallback callback);

    // The user's answer for `name`: sets its state and completes every waiting request that asked
    // for it. With no dialog shown it only changes the state (as from the phone's settings).
    void Answer(std::string_view name, bool grant);

    // The permission whose dialog is shown, if any.
    const std::optional<std::string>& dialog() const { return dialog_; }
    std::size_t pendingRequests() const { return pending_.size(); }

private:
    struct Pending {
        std::vector<std::string> names;
        std::vector<std::optional<PermissionStatus>> answers;
        PermissionCallback callback;
    };

    PermissionResult ResultFor(const std::string& name, PermissionStatus status) const;
    std::vector<PermissionResult> ResultsOf(const Pending& request) const;
    void CompleteAnswered();
    void ShowNextDialog();

    std::map<std::string, bool, std::less<>> granted_;
    std::map<std::string, bool, std::less<>> deniedBefore_;
    std::deque<Pending> pending_;
    std::optional<std::string> dialog_;
};

// What app code calls; forwards to the current device.
struct Permissions {
    static bool IsGranted(std::string_view name) { return PermissionDevice::Current().IsGranted(name); }
    static void Request(std::vector<std::string> names, PermissionCallback callback) {
        PermissionDevice::Current().Request(std::move(names), std::move(callback));
    }
};

} // namespace engine
