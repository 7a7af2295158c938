#pragma once
// The camera a play or window run reads pictures from: `--camera` names either the camera
// permission (granted, denied) or a source (a device, a video file, a folder of frames), and
// `--camera-file` the intrinsics.

#include "player/Session.h"

#include <filesystem>

namespace engine {
class World;
}

namespace player {

// A `--camera` value that is no permission is a source, and the permission is granted.
void SplitCameraOption(Options& options);

// Gives the world's tracker the camera the options name. The intrinsics are the camera file's:
// `--camera-file`, else `camera.json` in the data folder when there is one, else the default
// field of view. A camera that cannot be opened, or a camera file that cannot be read, is one
// log line; the run goes on (with the page keys, or the default intrinsics).
void AttachCameraInput(const Options& options, engine::World& world, const std::filesystem::path& dataDir);

} // namespace player
