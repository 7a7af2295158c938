#include "player/BuildInfo.h"

#include "engine/audio/Fft.h"

#include <cairo.h>

#include <sstream>

// The build system names the configuration (CMakeLists.txt); a build without it says so.
#ifndef STORYBOOK_VERSION
#define STORYBOOK_VERSION "unknown"
#endif
#ifndef STORYBOOK_SANITIZERS
#define STORYBOOK_SANITIZERS "unknown"
#endif
#ifndef STORYBOOK_BUILD_TYPE
#define STORYBOOK_BUILD_TYPE "unknown"
#endif

namespace player {

std::string VersionText() {
    std::ostringstream text;
    text << "storybook " << STORYBOOK_VERSION << '\n'
         << "spectrum backend: " << engine::FftBackendName(engine::DefaultFftBackend()) << '\n'
         << "renderer: OpenGL ES 3 through EGL; canvases by cairo " << cairo_version_string() << '\n'
#if STORYBOOK_WINDOW
         << "window: SDL2\n"
#else
         << "window: none (built without SDL2)\n"
#endif
         << "sanitizers: " << STORYBOOK_SANITIZERS << '\n'
         << "build type: " << STORYBOOK_BUILD_TYPE;
    return text.str();
}

} // namespace player
