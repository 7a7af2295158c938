#pragma once
// `storybook window`: the build in a desktop window, in real time. The mouse is the primary
// pointer (the left button touches the screen), keys go to the app by name ("space", letters),
// resizing the window resizes the screen, and closing it or Escape quits.

#include "player/Session.h"

#include <iosfwd>

namespace player {

// Runs the build from options (start scene, platform, camera, seed, 360 flag, data folder; the
// data folder defaults to $XDG_DATA_HOME/storybook) until the window closes or the app quits.
// `out` gets the log. The exit code is kExitPassed, or kExitBadInput when nothing could start.
int RunWindow(Options options, std::ostream& out, std::ostream& err);

} // namespace player
