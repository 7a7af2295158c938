#pragma once
// `storybook beats FILE`: the DJ battle's whole-clip beat analysis of one sound file, for
// choosing songs: one line per peak, then the count and how long the analysis took. The file is
// read and analysed a block at a time, so a song of any length takes the memory of one block
// and its spectra's results.

#include <ostream>
#include <string>

namespace player {

// Exit codes as the player's: 0 done, 2 a file that does not decode.
int RunBeats(const std::string& file, std::ostream& out, std::ostream& err);

} // namespace player
