#pragma once
// The window's viewing-mode key: flat, then 360, then stereo, then flat again, each as an
// activity scene runs in it. Flat loads no viewer and leaves the camera where the scene put it
// (turning the head changes nothing on screen); 360 loads the viewer without stereo and turns
// the scene's view with the head, as the app's viewing-mode set-up does when the 360 flag is
// set; stereo draws the two eyes. The running scene's 360 set-up follows; the app's own 360 flag
// (the mode the child chose) does not, so the next scene starts as the app starts it.

#include "engine/core/World.h"

#include <string>

namespace player {

// Switches to the next mode; returns its name ("flat", "360" or "stereo").
std::string NextViewingMode(engine::World& world);

} // namespace player
