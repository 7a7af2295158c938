#pragma once
// Runs first in the build: makes sure the camera permission was asked for, copies the image
// tracker's dataset out of the package (Android), then loads the next scene by build order.

#include "engine/core/Component.h"

#include <string>
#include <vector>

class AndroidPermissionsOnStartup : public engine::Behaviour {
public:
    // The folder of the tracker's dataset, under the streaming assets and the persistent data.
    static constexpr const char* kDatasetFolder = "ImageTargets";
    static constexpr const char* kCameraPermission = "android.permission.CAMERA";

    bool shutDownApp = false;
    // Each entry already names the dataset folder; the copy keeps the same relative path on both
    // sides so the files land where the tracker loads them.
    std::vector<std::string> paths{std::string(kDatasetFolder) + "/ZV4_Booklet_R14.dat",
                                   std::string(kDatasetFolder) + "/ZV4_Booklet_R14.xml"};

    void Start() override;
    void Update() override;

private:
    engine::Sequence CopyDatasetFiles();
};
