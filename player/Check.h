#pragma once
// `storybook check [--assets DIR]`: checks a whole build without playing it, for the person who
// edits its content. Every problem is one line naming its file and place.

#include <ostream>
#include <string>

namespace player {

// 0 when the build has no problem, 1 when it has some, 2 when it cannot be read at all.
int RunCheck(const std::string& assets, std::ostream& out, std::ostream& err);

} // namespace player
