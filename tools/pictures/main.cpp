// Writes the app's character pictures (player/PictureStudio.h) into the build's assets folder:
//   storybook_pictures [OUT_DIR]   (the pictures land in OUT_DIR/pictures; default the assets folder)
// The unit tests render them again and compare them with the shipped files.

#include "player/PictureStudio.h"

#include "engine/scene/Assets.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    engine::Assets::SetRoot(STORYBOOK_ASSETS);
    const std::string out = argc > 1 ? argv[1] : STORYBOOK_ASSETS;
    const std::string error = player::WritePictures(out, player::kPortraitSize);
    if (!error.empty()) {
        std::fprintf(stderr, "storybook_pictures: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s/pictures written\n", out.c_str());
    return 0;
}
