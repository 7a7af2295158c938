#pragma once
// What a person does in the window, written as a session script that `storybook play` replays.

#include "player/Session.h"

#include "engine/platform/AtomicFile.h"

#include <string>
#include <string_view>
#include <vector>

namespace player {

// `word` as a script line reads it back: quoted when it holds a blank or a '#', or is empty.
// Empty when no script can hold it (a double quote cannot be written inside a word).
std::string ScriptWord(std::string_view word);

class Recording {
public:
    // Starts the script with the flags that shape the session; false with why in `error`.
    bool Open(const std::string& file, const Options& options, std::string& error);
    bool on() const { return out_.isOpen(); }
    // One line at `time`. Lines never go back in time (a tap is written at its press, which may
    // come before a key written meanwhile), and stop at the longest session a script may hold.
    void Line(double time, const std::vector<std::string>& words);
    // Ends the script with a wait until `time`, so the replay runs as long, and puts the file in
    // place; "" when all of it was written, else why not.
    std::string Close(double time);

private:
    void Write(double time, std::string_view text);

    engine::AtomicFile out_;
    double last_ = 0.0;
    bool full_ = false; // the longest session is reached: later lines are dropped
};

} // namespace player
