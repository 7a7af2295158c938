/*
 * Holds the device, stereo flag, head pose and list of gaze pointers, and brings them up to date
 * at the start of a frame. Requests wait in pending_ until OnFrameBegin, whose order matters: the
 * device settles whether the view is stereo, the head then turns the camera, and the pointer casts
 * last so that its ray uses this frame's pose.
 */
#include "engine/xr/XrSystem.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/xr/Camera.h"
#include "engine/xr/GazePointer.h"

#include <algorithm>

namespace engine {

XrSystem::XrSystem() : devices_{{"None", false, false}, {"cardboard", true, true}} {}

const XrDevice* XrSystem::Find(std::string_view name) const {
    for (const XrDevice& device : devices_)
        if (device.name == name) return &device;
    return nullptr;
}

std::vector<std::string> XrSystem::supportedDevices() const {
    std::vector<std::string> names;
    for (const XrDevice& device : devices_)
        names.push_back(device.name);
    return names;
}

bool XrSystem::LoadDeviceByName(std::string_view name) {
    // An empty name passes although Find knows no such device; OnFrameBegin turns it into a
    // default XrDevice, which is nothing loaded.
    if (!name.empty() && !Find(name)) {
        std::string known;
        for (const XrDevice& device : devices_)
            known += (known.empty() ? "" : ", ") + device.name;
        Log::Warning("XR device '" + std::string(name) + "' is not supported (supported: " + known + ")");
        return false;
    }
    pending_ = std::string(name);
    return true;
}

void XrSystem::SetEnabled(bool enabled) {
    // Tests the loaded device, not the pending one: asking for "cardboard" at start-up and
    // enabling in the same frame leaves stereo off.
    enabled_ = enabled && loaded_.stereo;
}

GazePointer* XrSystem::activePointer() const {
    for (const Ref<GazePointer>& pointer : pointers_)
        if (pointer && pointer->isActiveAndEnabled()) return pointer.get();
    return nullptr;
}

void XrSystem::Add(GazePointer& pointer) {
    if (std::find(pointers_.begin(), pointers_.end(), Ref<GazePointer>(&pointer)) == pointers_.end())
        pointers_.emplace_back(&pointer);
}

void XrSystem::Remove(GazePointer& pointer) {
    // Entries whose pointer is gone are dropped along the way.
    std::erase_if(pointers_, [&](const Ref<GazePointer>& p) { return !p || p == &pointer; });
}

void XrSystem::OnFrameBegin() {
    if (pending_) {
        const XrDevice* device = Find(*pending_);
        loaded_ = device ? *device : XrDevice{};
        pending_.reset();
        if (!loaded_.stereo) enabled_ = false;
    }
    head_.Advance(Time::unscaledDeltaTime());
    if (stereo())
        if (Camera* camera = Camera::main()) camera->transform().SetLocalRotation(head_.rotation());
    if (GazePointer* pointer = activePointer()) pointer->Cast();
}

void XrSystem::OnLoadsComplete() {
    // The head is not advanced again here, or a turn would count this frame's time twice.
    if (stereo())
        if (Camera* camera = Camera::main()) camera->transform().SetLocalRotation(head_.rotation());
}

} // namespace engine
