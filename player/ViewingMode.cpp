#include "player/ViewingMode.h"

#include "app/vr/SetVRModeAtStart.h"

#include "engine/scene/Registry.h"
#include "engine/xr/XrSystem.h"

namespace player {
namespace {

// The running scene's set-up only: the app's 360 flag is the child's choice, which the next
// scene starts in.
void SetSceneViewing360(engine::World& world, bool on) {
    for (engine::Component* component : world.FindComponents(engine::TypeOf<SetVRModeAtStart>(), true))
        static_cast<SetVRModeAtStart*>(component)->VR360Mode = on;
}

} // namespace

std::string NextViewingMode(engine::World& world) {
    engine::XrSystem& xr = world.System<engine::XrSystem>();
    if (xr.enabled()) {
        xr.LoadDeviceByName("None");
        SetSceneViewing360(world, false);
        return "flat";
    }
    if (xr.loadedDeviceName() == "cardboard") {
        xr.SetEnabled(true);
        SetSceneViewing360(world, false);
        return "stereo";
    }
    xr.LoadDeviceByName("cardboard");
    SetSceneViewing360(world, true);
    return "360";
}

} // namespace player
