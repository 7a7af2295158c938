#pragma once
// The viewer's head as the phone's orientation sensor reports it: pitch (positive looks down) and
// yaw (positive turns right) in degrees, no roll unless a window sets a full rotation. Fed by
// session scripts (`look`, `gaze`) or by the window; turns run on unscaled time, as a real head
// does not slow down with the game.

#include "engine/math/Types.h"

namespace engine {

class HeadPose {
public:
    // Turns at once.
    void Set(float pitch, float yaw);
    void SetRotation(const Quaternion& rotation);
    // The heading the head has now becomes yaw 0 (pitch and roll stay), as a viewer recentres
    // its tracking; a turn under way goes on by the same amount.
    void Recenter();
    // Turns evenly from the current pitch and yaw over `seconds`, yaw the short way round. The
    // frame that takes the turn shows the start; the frame `seconds` later shows the end. Zero
    // (or negative) seconds turns at once.
    void TurnTo(float pitch, float yaw, float seconds);

    Quaternion rotation() const { return rotation_; }
    float pitch() const { return pitch_; } // (-180, 180]
    float yaw() const { return yaw_; }     // (-180, 180]
    bool turning() const { return turning_; }
    // Where the head must turn for its forward to point along `direction` (in the head's
    // parent space); false for a zero direction.
    static bool AnglesToward(const Vector3& direction, float& pitch, float& yaw);

    // Moves a turn on by `seconds`; the XR system calls it at the start of every frame.
    void Advance(float seconds);

private:
    void Apply(float pitch, float yaw);

    Quaternion rotation_ = math::Identity();
    float pitch_ = 0.0f;
    float yaw_ = 0.0f;
    bool turning_ = false;
    bool turnStarted_ = false;
    float fromPitch_ = 0.0f, fromYaw_ = 0.0f;
    float toPitch_ = 0.0f, toYaw_ = 0.0f; // toYaw_ unwrapped: fromYaw_ + the short delta
    float turnSeconds_ = 0.0f, turnElapsed_ = 0.0f;
};

} // namespace engine
