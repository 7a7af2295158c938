/*
 * Drives a PermissionDevice through requests and answers and checks when the callbacks run. A
 * request whose permissions are all granted is answered inside the Request call; otherwise a
 * dialog opens, with one log line, and the callback waits until Answer has settled each permission
 * still open. Recorder keeps what the callbacks received, so a test can tell "not yet called" from
 * "called with a denial". The last test goes through the static Permissions calls, which share one
 * current device.
 */
#include "engine/core/Log.h"
#include "engine/platform/Permissions.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

const std::string kCamera(kCameraPermission);
const std::string kMicrophone = "android.permission.RECORD_AUDIO";

// Every callback's results, in the order the callbacks ran.
struct Recorder {
    std::vector<std::vector<PermissionResult>> calls;
    // The callback holds a pointer to this recorder, so the recorder must outlive any request
    // still waiting on the device. The results are copied, as they arrive by reference.
    PermissionCallback Callback() {
        return [this](const std::vector<PermissionResult>& results) { calls.push_back(results); };
    }
};

// In these tests the rationale flag goes with the status: true after a denial, false when granted.
void ExpectResult(const PermissionResult& result, const std::string& name, PermissionStatus status,
                  bool rationale) {
    EXPECT_EQ(result.name, name);
    EXPECT_EQ(result.status, status);
    EXPECT_EQ(result.shouldShowRationale, rationale);
}

TEST(PermissionDevice, GrantedAtStartAnswersAtOnceWithoutADialog) {
    PermissionDevice device(/*cameraGranted=*/true);
    EXPECT_TRUE(device.IsGranted(kCamera));
    Recorder recorder;
    ScopedLogCapture log;
    // The callback runs before Request returns, so the recorder can be read on the next line.
    device.Request({kCamera}, recorder.Callback());
    ASSERT_EQ(recorder.calls.size(), 1u);
    ASSERT_EQ(recorder.calls[0].size(), 1u);
    ExpectResult(recorder.calls[0][0], kCamera, PermissionStatus::Granted, false);
    EXPECT_FALSE(log.Contains("Permission dialog"));
    EXPECT_FALSE(device.dialog());
}

// Both answers take the same path: the callback stays silent while the dialog is open and runs
// once when Answer is called.
TEST(PermissionDevice, DialogWaitsForTheAnswerThenDelivers) {
    for (bool grant : {true, false}) {
        SCOPED_TRACE(grant ? "grant" : "deny");
        PermissionDevice device;
        EXPECT_FALSE(device.IsGranted(kCamera));
        Recorder recorder;
        ScopedLogCapture log;
        device.Request({kCamera}, recorder.Callback());
        EXPECT_TRUE(recorder.calls.empty());
        EXPECT_EQ(log.Count("Permission dialog: android.permission.CAMERA"), 1u);
        EXPECT_EQ(device.dialog(), kCamera);

        device.Answer(kCamera, grant);
        ASSERT_EQ(recorder.calls.size(), 1u);
        ExpectResult(recorder.calls[0].at(0), kCamera,
                     grant ? PermissionStatus::Granted : PermissionStatus::Denied, !grant);
        EXPECT_EQ(device.IsGranted(kCamera), grant);
        EXPECT_FALSE(device.dialog());
        EXPECT_EQ(device.pendingRequests(), 0u);
    }
}

// A denial is not final. The second request opens a second dialog instead of repeating the stored
// answer, which is why the recorder still holds one call until the next Answer.
TEST(PermissionDevice, DeniedPermissionAsksAgainAndCanThenBeGranted) {
    PermissionDevice device;
    Recorder recorder;
    ScopedLogCapture log;
    device.Request({kCamera}, recorder.Callback());
    device.Answer(kCamera, false);
    device.Request({kCamera}, recorder.Callback());
    EXPECT_EQ(log.Count("Permission dialog"), 2u);
    ASSERT_EQ(recorder.calls.size(), 1u);
    device.Answer(kCamera, true);
    ASSERT_EQ(recorder.calls.size(), 2u);
    ExpectResult(recorder.calls[1].at(0), kCamera, PermissionStatus::Granted, false);
    EXPECT_TRUE(device.IsGranted(kCamera));
}

TEST(PermissionDevice, RequestsDuringADialogQueueAndOneAnswerServesThemInOrder) {
    PermissionDevice device;
    std::vector<int> order;
    ScopedLogCapture log;
    // The first request opens the dialog and the other two join it: 1 dialog, 3 pending. The
    // single denial then serves all three without asking again for the queued ones.
    for (int i = 0; i < 3; ++i)
        device.Request({kCamera}, [&order, i](const std::vector<PermissionResult>& results) {
            EXPECT_EQ(results.at(0).status, PermissionStatus::Denied);
            order.push_back(i);
        });
    EXPECT_EQ(log.Count("Permission dialog"), 1u);
    EXPECT_EQ(device.pendingRequests(), 3u);
    device.Answer(kCamera, false);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(device.pendingRequests(), 0u);
}

TEST(PermissionDevice, SeveralPermissionsGetADialogEachAndResultsInRequestOrder) {
    PermissionDevice device;
    // Answer also works for a permission that was never requested; it just sets the state.
    device.Answer("android.permission.INTERNET", true); // as if granted in the phone's settings
    Recorder recorder;
    ScopedLogCapture log;
    // The microphone is asked first, INTERNET is skipped as already granted, then the camera: two
    // dialogs for three permissions.
    device.Request({kMicrophone, "android.permission.INTERNET", kCamera}, recorder.Callback());
    EXPECT_EQ(device.dialog(), kMicrophone);
    device.Answer(kMicrophone, false);
    // Results are not delivered in parts; the microphone's denial is held until the camera is
    // answered too.
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(device.dialog(), kCamera);
    device.Answer(kCamera, true);
    ASSERT_EQ(recorder.calls.size(), 1u);
    const auto& results = recorder.calls[0];
    ASSERT_EQ(results.size(), 3u);
    ExpectResult(results[0], kMicrophone, PermissionStatus::Denied, true);
    ExpectResult(results[1], "android.permission.INTERNET", PermissionStatus::Granted, false);
    ExpectResult(results[2], kCamera, PermissionStatus::Granted, false);
    EXPECT_EQ(log.Count("Permission dialog"), 2u);
}

TEST(PermissionDevice, AnswerWithoutADialogOnlySetsTheState) {
    PermissionDevice device;
    ScopedLogCapture log;
    device.Answer(kCamera, true);
    EXPECT_TRUE(device.IsGranted(kCamera));
    Recorder recorder;
    // The state set beforehand is enough for an answer at once, without a dialog.
    device.Request({kCamera}, recorder.Callback());
    EXPECT_EQ(recorder.calls.size(), 1u);
    device.Answer(kCamera, false); // revoked later
    EXPECT_FALSE(device.IsGranted(kCamera));
    EXPECT_FALSE(log.Contains("Permission dialog"));
}

TEST(PermissionDevice, CallbackMayRequestAgain) {
    PermissionDevice device;
    Recorder later;
    int firstCalls = 0;
    ScopedLogCapture log;
    // Requests again from inside Answer, while the device is still delivering. The new request
    // must not be served by the denial being delivered, so it gets its own dialog.
    device.Request({kCamera}, [&](const std::vector<PermissionResult>& results) {
        ++firstCalls;
        if (results.at(0).status == PermissionStatus::Denied) device.Request({kCamera}, later.Callback());
    });
    device.Answer(kCamera, false);
    EXPECT_EQ(firstCalls, 1);
    EXPECT_TRUE(later.calls.empty());
    EXPECT_EQ(device.dialog(), kCamera);
    EXPECT_EQ(log.Count("Permission dialog"), 2u);
    device.Answer(kCamera, true);
    // The first request was finished by its denial, so the second answer must not reach its
    // callback again.
    EXPECT_EQ(firstCalls, 1);
    ASSERT_EQ(later.calls.size(), 1u);
    EXPECT_EQ(later.calls[0].at(0).status, PermissionStatus::Granted);
}

TEST(PermissionDevice, CurrentDeviceServesTheStaticCalls) {
    PermissionDevice::SetCurrent(PermissionDevice(false));
    Recorder recorder;
    Permissions::Request({kCamera}, recorder.Callback());
    // Current() has to give access to the shared device itself; an answer to a copy would leave
    // the static request waiting.
    PermissionDevice::Current().Answer(kCamera, true);
    EXPECT_EQ(recorder.calls.size(), 1u);
    EXPECT_TRUE(Permissions::IsGranted(kCamera));
    // A fresh device drops the grant, so it does not leak into later tests.
    PermissionDevice::SetCurrent(PermissionDevice());
    EXPECT_FALSE(Permissions::IsGranted(kCamera));
}

} // namespace
} // namespace engine
