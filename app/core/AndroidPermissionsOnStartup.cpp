/*
 * Asks for the camera permission if it is missing, copies the listed files one after another on
 * Android, and then moves on to the next scene. On other platforms the scene load follows at once.
 * The copy is a sequence, so frames go on while a file is being unpacked. A file that fails is
 * logged and passed over, and does not hold up the scene load.
 */
#include "app/core/AndroidPermissionsOnStartup.h"

#include "app/core/GameData.h"

#include "engine/core/Log.h"
#include "engine/platform/FileSystem.h"
#include "engine/platform/PackagedFile.h"
#include "engine/platform/Permissions.h"
#include "engine/platform/Platform.h"
#include "engine/scene/Registry.h"

void AndroidPermissionsOnStartup::Start() {
    if (engine::Permissions::IsGranted(kCameraPermission)) {
        engine::Log::Info("Camera permission granted; copying the dataset files now");
    } else {
        // The answer is not waited for: start-up goes on either way.
        engine::Permissions::Request({kCameraPermission},
                                     [](const std::vector<engine::PermissionResult>&) {});
        // Stops start-up only when the permission was missing. Update quits on the flag in either
        // case.
        if (shutDownApp) return;
    }
    if (engine::Platform::IsAndroid())
        StartSequence(CopyDatasetFiles());
    else
        GameData::LoadNextSceneByIndexNumber();
}

void AndroidPermissionsOnStartup::Update() {
    if (shutDownApp) engine::Application::Quit();
}

engine::Sequence AndroidPermissionsOnStartup::CopyDatasetFiles() {
    const engine::FileSystem files = engine::FileSystem::Current();
    for (const std::string& entry : paths) {
        // Used for the log text only; the request below takes the relative entry.
        const std::string source = (engine::Platform::streamingAssetsPath() / entry).string();
        const std::filesystem::path destination = engine::Platform::persistentDataPath() / entry;
        // The folder must exist before the write, and may be missing on a first run.
        if (!files.DirectoryExists(destination.parent_path()))
            files.CreateDirectory(destination.parent_path());

        engine::PackagedFileRequest request(entry);
        // The condition refers to `request` itself, which stays alive in the sequence until this
        // round of the loop ends.
        co_await engine::WaitUntil([&request] { return request.isDone(); });

        if (!request.error().empty()) {
            engine::Log::Info("Error unpacking:" + request.error() + " path: " + source);
        } else {
            // A failed write may leave an older copy in place, so the file being there proves nothing.
            if (!files.WriteFile(destination, request.bytes()))
                engine::Log::Info("Failure!! - File could not be saved at: " + destination.string());
            else if (files.FileExists(destination))
                engine::Log::Info("File successfully saved at: " + destination.string());
            else
                engine::Log::Info("Failure!! - File does not exist at: " + destination.string());
        }
        // Lets a frame finish between two files.
        co_await engine::EndOfFrame();
    }
    // Reached only after every entry has been tried, so the next scene does not start in the
    // middle of a copy.
    GameData::LoadNextSceneByIndexNumber();
}

REGISTER_TYPE(AndroidPermissionsOnStartup) {
    type.LoadsNextSceneInBuild();
    type.Field("shutDownApp", &AndroidPermissionsOnStartup::shutDownApp);
    type.Field("paths", &AndroidPermissionsOnStartup::paths);
}
