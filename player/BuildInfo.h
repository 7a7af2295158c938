#pragma once
// What `storybook --version` prints: the version and how this build was configured.

#include <string>

namespace player {

// "storybook VERSION" and one "name: value" line for each choice the build made (no newline at
// the end).
std::string VersionText();

} // namespace player
