#pragma once
// Shows that a gaze target is being looked at, before it reacts. As the gaze comes near the
// target (within `nearDegrees` of the point the gaze pointer aims at on it) its renderers warm
// towards `color` and a halo grows behind it; while the gaze is on it, fully. A child
// sweeping the view sees each character answer the look, and learns that looking is what makes
// things happen.
//
// While `busyWhileHolding` holds an active child (a character's firework still in the air), the
// target cannot act on a look: it does not warm and its halo is grey, so a second look that
// does nothing says so; it warms again once it can.
//
// Put it on the object that takes the gaze (the one with the collider or the event trigger).
// A target whose turn has not come (or is over) is `waiting`: shown as busy, so a look at it
// that does nothing says so. `Beckon(seconds)` makes a target call the eye for a while: its halo
// pulses, warm, wherever the gaze is, so a child told who comes next can find them.
//
// The colours it changed are put back when it is disabled.

#include "engine/core/Component.h"
#include "engine/math/Types.h"

#include <vector>

namespace engine {

class Renderer;

class GazeHighlight final : public Behaviour {
public:
    Color color{1.0f, 0.85f, 0.3f, 1.0f};
    float strength = 0.5f;     // how far the renderers move towards `color` at full light
    float nearDegrees = 20.0f; // the light starts this far from the gaze
    float ringRadius = 1.2f;   // the halo behind the target, in world units; 0 for none
    Ref<SceneObject> busyWhileHolding;
    bool waiting = false; // cannot act on a look yet, or any more: shown as busy

    // 0..1: how much the target shows that it is looked at now (0 while busy).
    float level() const { return level_; }
    // 0..1: how near the gaze is, busy or not; the light at the feet shows it.
    float nearness() const { return nearness_; }
    // The gaze is on the target (not only near it).
    bool gazedAt() const { return gazedAt_; }
    bool busy() const;
    // For `seconds` (unscaled) the halo pulses to draw the eye; 0 stops it.
    void Beckon(float seconds);
    bool beckoning() const;

    void Start() override;
    void LateUpdate() override;
    void OnDisable() override;

private:
    struct Painted {
        Ref<Renderer> renderer;
        std::vector<Color> original;
    };
    // The level the gaze asks for this frame.
    float Wanted();
    void Paint(bool isBusy);
    void MakeRing();
    void PlaceHalo(SceneObject& halo) const;

    std::vector<Painted> painted_;
    Ref<SceneObject> ring_;
    Vector3 ringScale_{1.0f};
    float nearness_ = 0.0f;
    float level_ = 0.0f;
    float shownNearness_ = -1.0f;
    bool shownBusy_ = false;
    bool gazedAt_ = false;
    float beckonUntil_ = 0.0f;
    float beckon_ = 0.0f; // the pulse now, 0..1
};

} // namespace engine
