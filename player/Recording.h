#pragma once
// What a person does in the window, written as a session script that `storybook play` replays.

#include "player/Session.h"

#include <string>
#include <string_view>
#include <vector>

namespace player {

// `word` as a script line reads it back: quoted when it holds a blank or a '#', or is empty.
// Empty when no script can hold it (a double quote cannot be written inside a word).
std::string ScriptWord(std::string_view word);

// The script is on disk, whole, from Open on: it is written again (atomically) at most every
// kSaveEvery seconds while lines come, so a window that crashes or is killed leaves what it
// recorded up to then, ending with a wait at the last save.
class Recording {
public:
    static constexpr double kSaveEvery = 2.0;

    // Writes the script's start with the flags that shape the session; false with why in `error`.
    bool Open(const std::string& file, const Options& options, std::string& error);
    bool on() const { return !file_.empty(); }
    // One line at `time`. Lines never go back in time (a tap is written at its press, which may
    // come before a key written meanwhile), and stop at the longest session a script may hold.
    void Line(double time, const std::vector<std::string>& words);
    // Called every frame: writes the script again once lines wait and kSaveEvery has passed.
    void Tick(double time);
    // Ends the script with a wait until `time`, so the replay runs as long; "" when all of it was
    // written, else the first failure (the file then holds the last whole script written).
    std::string Close(double time);

private:
    void Append(double time, std::string_view text);
    bool Save(double time, std::string& error);

    std::string file_;
    std::string text_;     // the script so far, without its closing wait
    std::string error_;    // the first save that failed
    double last_ = 0.0;    // the latest line's time
    double saved_ = 0.0;   // when the file was last written
    bool unsaved_ = false; // lines the file does not hold yet
    bool full_ = false;    // the longest session is reached: later lines are dropped
};

} // namespace player
