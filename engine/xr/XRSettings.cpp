/*
 * Passes static calls on to the XrSystem of the current world and registers them by name for the
 * type registry. No state is kept here: every call looks the system up again, so the answers
 * follow whichever world is current.
 */
#include "engine/xr/XRSettings.h"

#include "engine/core/World.h"
#include "engine/scene/Registry.h"
#include "engine/xr/XrSystem.h"

#include <functional>

namespace engine {

XrSystem& XRSettings::system() {
    return World::Current().System<XrSystem>();
}

std::string XRSettings::loadedDeviceName() {
    return system().loadedDeviceName();
}

void XRSettings::LoadDeviceByName(std::string_view name) {
    // The result is dropped, so a caller learns of a refused name only from the log.
    system().LoadDeviceByName(name);
}

bool XRSettings::enabled() {
    return system().enabled();
}

void XRSettings::SetEnabled(bool enabled) {
    system().SetEnabled(enabled);
}

bool XRSettings::isDeviceActive() {
    // With a stereo device loaded but rendering switched off this is false.
    return system().stereo();
}

std::vector<std::string> XRSettings::supportedDevices() {
    return system().supportedDevices();
}

// The node is ignored: both eyes turn with the head.
Quaternion InputTracking::GetLocalRotation(XRNode) {
    const XrSystem& xr = XRSettings::system();
    return xr.tracking() ? xr.head().rotation() : math::Identity();
}

Vector3 InputTracking::GetLocalPosition(XRNode node) {
    if (!XRSettings::system().tracking()) return math::Zero;
    // The left eye sits at -0.5 * 0.064 = -0.032 along the head's right, the right eye at +0.032;
    // the other nodes stay at zero.
    const float side = node == XRNode::LeftEye ? -0.5f : node == XRNode::RightEye ? 0.5f : 0.0f;
    return GetLocalRotation(node) * (math::Right * (side * kEyeSeparation));
}

} // namespace engine

REGISTER_TYPE_NAMED(engine::XRSettings, "XRSettings") {
    using engine::XRSettings;
    type.ClassProperty("loadedDeviceName", &XRSettings::loadedDeviceName);
    type.ClassProperty("enabled", &XRSettings::enabled);
    type.ClassProperty("isDeviceActive", &XRSettings::isDeviceActive);
    type.Operation("LoadDeviceByName", &XRSettings::LoadDeviceByName);
    type.Operation("SetEnabled", &XRSettings::SetEnabled);
}

REGISTER_TYPE_NAMED(engine::InputTracking, "InputTracking") {
    using engine::InputTracking;
    type.ClassProperty("centerEyeRotation",
                       [] { return InputTracking::GetLocalRotation(engine::XRNode::CenterEye); });
}
