#include "engine/platform/Platform.h"

#include "engine/core/Log.h"
#include "engine/platform/Permissions.h"
#include "engine/platform/Preferences.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace engine {
namespace fs = std::filesystem;

namespace {

struct PlatformState {
    PlatformKind kind = PlatformKind::Desktop;
    fs::path streamingAssets;
    fs::path persistentData;
    int dataLock = -1; // the persistent-data folder, held with flock while this process uses it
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

// Takes the folder for this process: true when no other process holds it. Held until the next
// Configure or the process ends, so a crashed app never keeps it.
bool HoldDataFolder(PlatformState& state) {
    state.dataLock = ::open(state.persistentData.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (state.dataLock < 0) return true; // nothing to share it through: saves go as they would
    if (::flock(state.dataLock, LOCK_EX | LOCK_NB) == 0) return true;
    ::close(std::exchange(state.dataLock, -1));
    return false;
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

    if (state.dataLock >= 0) ::close(std::exchange(state.dataLock, -1));
    bool ok = true;
    if (!state.persistentData.empty()) {
        std::error_code ec;
        fs::create_directories(state.persistentData, ec);
        if (ec || !fs::is_directory(state.persistentData)) {
            Log::Error("Persistent data folder " + state.persistentData.string() + " could not be created" +
                       (ec ? ": " + ec.message() : std::string()));
            ok = false;
        }
    }
    if (state.persistentData.empty() || !ok) {
        Preferences::SetCurrent(Preferences());
        return ok;
    }
    // Two instances saving one folder would each overwrite the other's progress: the second reads
    // it but leaves it as the first saves it.
    const bool held = HoldDataFolder(state);
    Preferences prefs = Preferences::Open(state.persistentData / Preferences::kFileName);
    if (!held) {
        Log::Warning("Another storybook is using " + state.persistentData.string() +
                     "; this one runs without saving its progress");
        prefs.StopSaving();
    }
    Preferences::SetCurrent(std::move(prefs));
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
