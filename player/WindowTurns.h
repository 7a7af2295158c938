#pragma once
// A head turn made with the mouse in the window, written as the path the head took: a `look`
// over each short stretch of it, so a replay sweeps across what the reticle swept across (a
// character a turn only passed over is looked at in the replay too).

#include "player/Recording.h"

namespace player {

class TurnRecording {
public:
    // How long a stretch of the path one `look` line covers.
    static constexpr double kStretchSeconds = 0.1;

    void Begin(double now);
    // The head's pose during the turn; the stretch since the last line is written once it is
    // long enough.
    void Move(double now, float pitch, float yaw, Recording& recorder);
    // The turn ends here: the rest of the path, ending at this pose.
    void End(double now, float pitch, float yaw, Recording& recorder);

private:
    void WriteStretch(double now, float pitch, float yaw, Recording& recorder);

    double since_ = 0.0; // the start of the stretch not yet written
};

} // namespace player
