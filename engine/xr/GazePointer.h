#pragma once
// The gaze pointer of a viewer: each frame a ray from the main camera's position along its
// forward meets the nearest gaze target, and the pointer events of engine/ui/PointerEvents.h go
// to what it meets. Gaze targets are colliders that are not triggers (Physics::Raycast) and the
// graphics of world-space canvases that catch the pointer, seen from the front
// (PointerEventSystem::RaycastWorld); a canvas in a collider's plane wins over it.
//
// Events go out as the screen pointer sends them (engine/ui/PointerEvents.h): enter and exit to
// the objects the hovered chain gains and loses, so moving between parts of one button sends
// nothing to the button. A press is the viewer's trigger: with `clickOnTap` a screen tap while
// gazing sends down when the pointer goes down and up when it goes up, then a click when the gaze
// is still on the same click handler; `Click()` does all three at once from code. Put one on the
// main camera (or anywhere in the view's scene): the first enabled pointer casts, at the start of
// every frame after the head pose is applied (see XrSystem.h).
//
// What comes under a resting gaze is not entered: a target that appears under the reticle (a
// button coming in where the last one was, a character walking into the ray) is not gazed at
// until the gaze has left it and come back. So a dwell that lingers on one screen cannot pick a
// button of the next. The gaze rests once it has stayed within a degree for 0.3 s (unscaled);
// a target came under it when last frame's ray, cast again now, meets it too. A target the gaze
// left at most two casts ago is not new: a button that shrinks away for a frame to be entered
// afresh is entered again.
//
// What a moving gaze passes over is not entered either: a target is entered once the gaze is on
// it and has turned less than 1.5 degrees over the last 0.05 s (unscaled), so a quick sweep across
// the view triggers nothing on the way, while a look that stops on a target enters it a twentieth of
// a second later (a slow pan counts as a look).

#include "engine/core/Component.h"
#include "engine/ui/PointerEvents.h"
#include "engine/xr/Camera.h"

#include <deque>

namespace engine {

struct GazeHit {
    Ref<SceneObject> object;
    Vector3 point{0.0f};
    float distance = 0.0f;
};

class GazePointer final : public Behaviour {
public:
    static constexpr int kPointerId = -1;

    bool clickOnTap = true;

    // What the gaze is on: what the last cast met, unless it came under the resting gaze (see
    // above); nullptr when nothing (or when it is gone).
    SceneObject* target() const { return withheld_ || settling_ ? nullptr : hit_.object.get(); }
    // What the last cast met, withheld or not.
    const GazeHit& lastHit() const { return hit_; }
    // The last cast met something that came under the resting gaze; it waits for the gaze to
    // leave and come back.
    bool withholding() const { return static_cast<bool>(withheld_); }
    // The last cast met a target the gaze is still sweeping over; it is entered once the gaze
    // settles on it.
    bool settling() const { return settling_; }
    // Down, up and click on the current target, at once.
    void Click();

    static GazePointer* current();
    // The nearest gaze target along the ray within maxDistance.
    static bool Raycast(const Ray& ray, float maxDistance, GazeHit& hit);
    // Where to look to gaze at object: its collider's centre, its rectangle's centre (where it is
    // drawn, on a bent canvas), or else its position.
    static Vector3 AimPoint(const SceneObject& object);

    // Casts from the main camera and sends what changed; the XR system calls it once a frame.
    void Cast();

    void OnEnable() override;
    void OnDisable() override; // forgets the target without sending exit
    void OnDestroy() override;

private:
    PointerEventData EventData() const;
    // Works out what the gaze is on after a cast that met `hit` along `ray`.
    void Follow(SceneObject* hit, float maxDistance, bool steady);
    void Forget();
    // Restarts the rest when the ray has moved.
    void TrackRest(const Ray& ray);
    // Keeps the last moment of gaze directions; true when they all lie near the newest.
    bool TrackSettle(const Vector3& direction);

    GazeHit hit_;
    PointerState pointer_;
    Ray lastRay_;
    bool hasLastRay_ = false;
    Ref<SceneObject> focus_;    // the hit's nearest enter handler, or the hit itself
    Ref<SceneObject> withheld_; // a focus that came under the resting gaze
    bool settling_ = false;     // the focus waits for the gaze to settle on it
    struct Heading {
        float time;
        Vector3 direction;
    };
    std::deque<Heading> recent_; // the directions of the last moment, oldest first
    Ref<SceneObject> left_;      // the focus the gaze left last
    int castsSinceLeft_ = 0;
    Ray restRay_;
    float restSince_ = 0.0f;
};

} // namespace engine
