// Writes the camera clip the AR sessions on a clip play, drawn by the renderer as the AR view
// draws the page: the table for a second, the full book's volleyball page coming into view and
// held for two seconds, then the table again.
// Usage: page_clip OUT.avi

#include "engine/platform/Platform.h"
#include "engine/render/PageShots.h"
#include "engine/tracking/TrackingImages.h"

#include <cmath>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: page_clip OUT.avi\n");
        return 2;
    }
    using namespace engine;
    PlatformConfig platform; // the page is found from the build's dataset
    platform.assetsRoot = STORYBOOK_ASSETS;
    Platform::Configure(platform);
    const GrayImage page = TrackingPicture("ZV4_VolleyballBook");
    const CameraIntrinsics camera = CameraIntrinsics::FromFieldOfView(640, 480);
    constexpr double kFps = 30.0;
    std::vector<GrayImage> frames;
    for (int i = 0; i < 120; ++i) {
        const double t = i / kFps;
        // The camera pans from beside the page onto it and away again, 0.45 m above, tilted 20°.
        double x = 0.0;
        if (t < 1.0)
            x = 0.7;
        else if (t < 1.4)
            x = 0.7 * (1.4 - t) / 0.4;
        else if (t < 3.0)
            x = 0.01 * std::sin(t * 3);
        else
            x = -0.7 * std::min(1.0, (t - 3.0) / 0.3);
        CameraShot shot;
        shot.lookAt = {x, 0.0, 0.0};
        shot.position = {x, 0.45 * std::sin(0.35), -0.45 * std::cos(0.35)};
        ShotLook look;
        look.noise = 2;
        look.seed = 5;
        std::string error;
        frames.push_back(RenderPageShot(camera, shot,
                                        {{&page, {0.21, 0.297}, {0, 0}, 0, "ZV4_VolleyballBook"}}, look,
                                        error)
                             .frame);
        if (!error.empty()) {
            std::fprintf(stderr, "page_clip: %s\n", error.c_str());
            return 1;
        }
    }
    const std::string error = WriteClip(argv[1], frames, kFps);
    if (!error.empty()) {
        std::fprintf(stderr, "page_clip: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
