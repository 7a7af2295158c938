/*
 * Holds the process-wide platform state and sets up the services that depend on it. Configure is
 * the one place that sets the folders and the kind; the getters read the same state, and quitting
 * is just a flag in it. Calling Configure again replaces the permission device, URL opener and
 * preferences along with the folders.
 */
#include "engine/platform/Platform.h"

#include "engine/core/Log.h"
#include "engine/platform/Permissions.h"
#include "engine/platform/Preferences.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

struct PlatformState {
    PlatformKind kind = PlatformKind::Desktop;
    fs::path streamingAssets;
    fs::path persistentData;
    bool quitRequested = false;
};

PlatformState& State() {
    static PlatformState state;
    return state;
}

// Absolute and without "." or a trailing separator, so later checks compare like with like.
fs::path Clean(const fs::path& path) {
    // Empty must stay empty, since that is how a folder that was not given is recognised.
    if (path.empty()) return {};
    std::error_code ec;
    fs::path result = fs::absolute(path, ec).lexically_normal();
    // "/data/app/" has no file name after normalising, so its parent, "/data/app", is taken; the
    // root "/" is left as it is.
    if (!result.has_filename() && result != result.root_path()) result = result.parent_path();
    return result;
}

} // namespace

bool Platform::Configure(const PlatformConfig& config) {
    auto& state = State();
    state.kind = config.kind;
    state.streamingAssets =
        config.assetsRoot.empty() ? fs::path() : Clean(config.assetsRoot / "StreamingAssets");
    state.persistentData = Clean(config.dataDir);
    state.quitRequested = false;
    PermissionDevice::SetCurrent(PermissionDevice(config.cameraGranted));
    UrlOpener::SetCurrent(UrlOpener(config.urlMode));

    bool ok = true;
    // With no data folder there is nothing to create, and that counts as success.
    if (!state.persistentData.empty()) {
        std::error_code ec;
        fs::create_directories(state.persistentData, ec);
        if (ec || !fs::is_directory(state.persistentData)) {
            Log::Error("Persistent data folder " + state.persistentData.string() + " could not be created" +
                       (ec ? ": " + ec.message() : std::string()));
            ok = false;
        }
    }
    // Comes after the folder is created, because the store's file lives in it. If that failed, the
    // app still gets a working store, but one without a file.
    Preferences::SetCurrent(state.persistentData.empty() || !ok
                                ? Preferences()
                                : Preferences::Open(state.persistentData / Preferences::kFileName));
    return ok;
}

PlatformKind Platform::kind() {
    return State().kind;
}
const fs::path& Platform::streamingAssetsPath() {
    return State().streamingAssets;
}
const fs::path& Platform::persistentDataPath() {
    return State().persistentData;
}

void Application::Quit() {
    State().quitRequested = true;
    Log::Info("Application quit requested");
}

bool Application::quitRequested() {
    return State().quitRequested;
}
void Application::ResetQuit() {
    State().quitRequested = false;
}

bool Application::OpenURL(std::string_view url) {
    return UrlOpener::Current().Open(url);
}

} // namespace engine
