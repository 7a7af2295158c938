#pragma once
// The scene `--start` names: a scene of the build by name (or path), or a value of the app's
// scene catalogue (`--start ZV4_LetsGetCruising`), which stands for its scene file.

#include "engine/scene/SceneManager.h"

#include <string>

namespace player {

// The build index, or -1 with `error` saying why there is none.
int FindStartScene(const engine::SceneManager& scenes, const std::string& name, std::string& error);

} // namespace player
