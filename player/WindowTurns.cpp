#include "player/WindowTurns.h"

#include <cstdio>
#include <string>

namespace player {
namespace {

std::string TurnNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", value);
    return text;
}

} // namespace

void TurnRecording::Begin(double now) {
    since_ = now;
}

void TurnRecording::Move(double now, float pitch, float yaw, Recording& recorder) {
    if (now - since_ >= kStretchSeconds) WriteStretch(now, pitch, yaw, recorder);
}

void TurnRecording::End(double now, float pitch, float yaw, Recording& recorder) {
    WriteStretch(now, pitch, yaw, recorder);
}

void TurnRecording::WriteStretch(double now, float pitch, float yaw, Recording& recorder) {
    // A stretch too short to be a frame turns at once.
    if (now - since_ < 1e-3)
        recorder.Line(now, {"look", TurnNumber(pitch), TurnNumber(yaw)});
    else
        recorder.Line(since_, {"look", TurnNumber(pitch), TurnNumber(yaw), TurnNumber(now - since_)});
    since_ = now;
}

} // namespace player
