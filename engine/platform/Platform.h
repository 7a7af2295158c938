#pragma once
// What the app asks of the device it runs on: its kind, its folders, quitting and opening links.

#include "engine/platform/UrlOpener.h"

#include <filesystem>
#include <string_view>

namespace engine {

enum class PlatformKind { Desktop, Android };

struct PlatformConfig {
    std::filesystem::path assetsRoot; // the packaged build; its StreamingAssets folder is read-only
    std::filesystem::path dataDir;    // the writable persistent-data folder, created when missing
    PlatformKind kind = PlatformKind::Desktop;
    bool cameraGranted = false; // the camera permission's state at start-up
    UrlOpenMode urlMode = UrlOpenMode::Headless;
};

class Platform {
public:
    // Sets the folders and the kind, and replaces the current services: the preferences opened from
    // the persistent-data folder, a fresh permission device and URL opener, a cleared quit request.
    // An empty dataDir gives preferences that live only in memory. False (and logged) when the
    // persistent-data folder cannot be created.
    static bool Configure(const PlatformConfig& config);

    static PlatformKind kind();
    static bool IsAndroid() { return kind() == PlatformKind::Android; }

    // Empty until configured.
    static const std::filesystem::path& streamingAssetsPath();
    static const std::filesystem::path& persistentDataPath();
};

class Application {
public:
    // Only records the request: the frame loop ends the run.
    static void Quit();
    static bool quitRequested();
    static void ResetQuit();

    // Through the current URL opener.
    static bool OpenURL(std::string_view url);
};

} // namespace engine
