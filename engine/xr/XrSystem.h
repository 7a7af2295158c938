#pragma once
// The XR layer of a world: the loaded device, the stereo flag, the head pose and the gaze
// pointers. Settings persist across scene loads, as a platform's do.
//
// Devices: "None" (no viewer) and "cardboard" (the phone in a stereo viewer: two eye views, head
// tracked); "" is nothing loaded, as at start-up. A load takes effect at the start of the next
// frame (the last request of a frame wins). Stereo rendering (`enabled`) can only be on while a
// stereo device is loaded: turning it on without one does nothing, and loading a device that
// cannot render turns it off. Loading a device leaves the flag as it was otherwise.
//
// At the start of every frame (after input): a pending load completes, a head turn moves on,
// in stereo the main camera's local rotation becomes the head's (rotation only: a phone viewer
// tracks no position), and the first enabled gaze pointer casts its ray and sends its events.
// Once the frame's scene loads are done, a stereo camera they brought is turned as well.

#include "engine/core/World.h"
#include "engine/xr/HeadPose.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class GazePointer;

struct XrDevice {
    std::string name;
    bool stereo = false;     // renders two eye views
    bool tracksHead = false; // reports the head pose
};

class XrSystem final : public WorldSystem {
public:
    XrSystem();
    void OnFrameBegin() override;
    // A camera loaded this frame is on the head from its first frame.
    void OnLoadsComplete() override;

    const std::string& loadedDeviceName() const { return loaded_.name; }
    // Asks for a device; it is loaded at the start of the next frame. An unknown name is refused
    // with one log line and changes nothing.
    bool LoadDeviceByName(std::string_view name);
    std::optional<std::string> pendingDevice() const { return pending_; }
    std::vector<std::string> supportedDevices() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Two eye views, the camera on the head.
    bool stereo() const { return enabled_ && loaded_.stereo; }
    // The loaded device reports the head, whether or not stereo rendering is on.
    bool tracking() const { return loaded_.tracksHead; }

    HeadPose& head() { return head_; }
    const HeadPose& head() const { return head_; }

    // The gaze pointer that casts: the first enabled one, in the order they were enabled.
    GazePointer* activePointer() const;

private:
    friend class GazePointer;
    void Add(GazePointer& pointer);
    void Remove(GazePointer& pointer);
    const XrDevice* Find(std::string_view name) const;

    std::vector<XrDevice> devices_;
    XrDevice loaded_;
    std::optional<std::string> pending_;
    bool enabled_ = false;
    HeadPose head_;
    std::vector<Ref<GazePointer>> pointers_;
};

} // namespace engine
