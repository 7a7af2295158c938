// data_folder_holder <data folder>: the app's start on a data folder, held for ever, for a test to
// start a second instance beside it. Saves its pid as "holder", then writes 'R' to stdout.

#include "engine/platform/Platform.h"
#include "engine/platform/Preferences.h"

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: data_folder_holder <data folder>\n");
        return 2;
    }
    engine::PlatformConfig platform;
    platform.dataDir = argv[1];
    if (!engine::Platform::Configure(platform)) return 1;
    engine::Preferences::Current().SetInt("holder", static_cast<int>(::getpid()));
    if (!engine::Preferences::Current().Save()) return 1;
    if (::write(STDOUT_FILENO, "R", 1) != 1) return 1;
    for (;;)
        ::pause();
}
