#pragma once
// XR settings and head tracking of the current world, as the app reads them (see XrSystem.h for
// how devices load and what stereo rendering does).

#include "engine/math/Types.h"

#include <string>
#include <string_view>
#include <vector>

namespace engine {

class XrSystem;

class XRSettings {
public:
    static std::string loadedDeviceName();
    // Takes effect at the start of the next frame.
    static void LoadDeviceByName(std::string_view name);
    static bool enabled();
    static void SetEnabled(bool enabled);
    // Stereo rendering is on.
    static bool isDeviceActive();
    static std::vector<std::string> supportedDevices();
    static XrSystem& system();
};

enum class XRNode { LeftEye, RightEye, CenterEye, Head };

// Poses of the tracked nodes relative to the tracking origin. They follow the head while a
// tracking device is loaded (stereo rendering on or off); without one they are at rest.
class InputTracking {
public:
    static constexpr float kEyeSeparation = 0.064f; // world units between the eyes

    static Quaternion GetLocalRotation(XRNode node);
    static Vector3 GetLocalPosition(XRNode node);
};

} // namespace engine
