#include "player/CameraSetUp.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/tracking/CameraFile.h"
#include "engine/tracking/TrackerRuntime.h"

#include <system_error>

namespace player {

void SplitCameraOption(Options& options) {
    if (options.camera == "granted" || options.camera == "denied") return;
    options.cameraInput = options.camera;
    options.camera = "granted";
}

void AttachCameraInput(const Options& options, engine::World& world, const std::filesystem::path& dataDir) {
    if (options.cameraInput.empty()) return;
    engine::CameraIntrinsics intrinsics = engine::CameraIntrinsics::FromFieldOfView(640, 480);
    std::error_code ec;
    const std::filesystem::path file =
        !options.cameraFile.empty() ? std::filesystem::path(options.cameraFile) : dataDir / "camera.json";
    if (!options.cameraFile.empty() || std::filesystem::exists(file, ec)) {
        std::string error;
        if (auto read = engine::ReadCameraFile(file, error))
            intrinsics = *read;
        else
            engine::Log::Warning(
                "camera: " + error + "; the default field of view of " +
                std::to_string(static_cast<int>(engine::CameraIntrinsics::kDefaultHorizontalFov)) +
                "° is used");
    }
    std::string error;
    auto camera = engine::CameraInput::Open(options.cameraInput, error);
    if (!camera) {
        engine::Log::Warning(error + "; the pages go on by keys");
        return;
    }
    world.System<engine::TrackerSystem>().AttachCamera(std::move(camera), intrinsics);
}

} // namespace player
